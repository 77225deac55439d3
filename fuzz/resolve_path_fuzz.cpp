// Fuzz target for the DOS path resolver on a scratch tree with names in mixed case, two entries
// that differ only in case, a blank in a name and a symbolic link. The resolved path may differ
// from the DOS path only in letter case (after "\" became "/", empty components went and a drive
// letter that names nothing was dropped), and a path that exists as written stays as written.
// An input that starts with a separator is taken below the scratch tree.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "lintel/files.h"

namespace lintel::fuzz {
namespace {

void MakeTree() {
  static bool made = false;
  if (made) return;
  made = true;
  ClearScratchDir();
  WriteScratchFile("Door/DOOR.SYS", "x");
  WriteScratchFile("Door/door.sys", "x");
  WriteScratchFile("NODE1/Dorinfo1.Def", "x");
  WriteScratchFile("node1/CHAIN.TXT", "x");
  WriteScratchFile("Bbs Files/Shunner.Lst", "x");
  WriteScratchFile("C:/drive.txt", "x");
  std::filesystem::create_directory_symlink("Door", "Link");
}

bool NameExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool SameIgnoringCase(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const std::string& x, const std::string& y) {
           return UpperCase(x) == UpperCase(y);
         });
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  InScratchDir here;
  MakeTree();
  std::string dosPath(Bytes(data, size));
  if (!dosPath.empty() && (dosPath[0] == '/' || dosPath[0] == '\\'))
    dosPath = std::filesystem::current_path().string() + dosPath;
  std::string resolved = lintel::ResolvePath(dosPath);

  std::string expected = dosPath;
  std::replace(expected.begin(), expected.end(), '\\', '/');
  bool drive = expected.size() >= 2 && expected[1] == ':' && (expected[0] | 0x20) >= 'a' &&
               (expected[0] | 0x20) <= 'z';
  if (drive && !NameExists(expected)) expected.erase(0, 2);
  std::vector<std::string> want = Components(expected);
  std::vector<std::string> got = Components(resolved);
  std::string_view input = Bytes(data, size);
  if (!SameIgnoringCase(got, want))
    PropertyBroken("resolved to \"" + resolved + "\", not only the case changed", input);
  if (NameExists(expected) && got != want)
    PropertyBroken("an existing path was changed to \"" + resolved + "\"", input);
  if (expected.starts_with('/') != resolved.starts_with('/') ||
      (expected.ends_with('/') && !resolved.ends_with('/')))
    PropertyBroken("leading or trailing separator lost in \"" + resolved + "\"", input);
  return 0;
}
