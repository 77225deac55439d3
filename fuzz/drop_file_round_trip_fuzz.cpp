// Fuzz target for the drop-file readers and writers, through the real start-up and session end:
// the first input byte picks one of the eleven formats, the rest holds its files separated by
// "\n=== next file ===\n" (the drop file, then a PCBoard user file, the PCBOARD.SYS beside a
// USERS.SYS or the DOOR.SYS beside a USERINFO.DAT). What the writer wrote must read back into
// the same session: writing again gives the same files, byte for byte. A run that ends through
// the error trap or the program's end before the first write-back is a fine outcome.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/error_trap.h"
#include "fuzz_harness.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/session.h"

namespace lintel::fuzz {
namespace {

constexpr std::string_view kNextFile = "\n=== next file ===\n";

// A format's drop file and the files it comes with, in the order the input holds them.
struct FormatFiles {
  const char* dropFile;
  std::vector<const char*> companions;
  bool written;  // CHAIN.TXT, GTUSER.BBS and DOOR32.SYS are only read
};

const FormatFiles kFormats[] = {
    {"DOOR.SYS", {}, true},
    {"PCBOARD.SYS", {"USERS"}, true},
    {"USERS.SYS", {"PCBOARD.SYS", "USERS"}, true},
    {"CALLINFO.BBS", {}, true},
    {"DORINFO1.DEF", {}, true},
    {"SFDOORS.DAT", {}, true},
    {"USERINFO.DAT", {"DOOR.SYS"}, true},
    {"TRIBBS.SYS", {}, true},
    {"CHAIN.TXT", {}, false},
    {"GTUSER.BBS", {}, false},
    {"DOOR32.SYS", {}, false},
};

// PCBOARD.DAT names the user file on line 29 and the caller log on line 30.
std::string PcboardDat() {
  std::string file;
  for (int n = 1; n <= 119; ++n)
    file += (n == 29 ? "USERS" : n == 30 ? "CALLER" : "line " + std::to_string(n)) + "\r\n";
  return file;
}

void WriteInputFiles(const FormatFiles& format, std::string_view files) {
  std::vector<const char*> names{format.dropFile};
  names.insert(names.end(), format.companions.begin(), format.companions.end());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t end = i + 1 < names.size() ? files.find(kNextFile) : std::string_view::npos;
    WriteScratchFile(names[i], files.substr(0, end));
    files =
        end == std::string_view::npos ? std::string_view{} : files.substr(end + kNextFile.size());
  }
  WriteScratchFile("PCBOARD.DAT", PcboardDat());
  WriteScratchFile("DOOR.CFG", JoinCrLf({format.dropFile, "Fuzz BBS", "Sam", "Sysop", "1", "1"}));
}

// Start-up reads the drop file and session end writes it back, as a door that does nothing
// else would (one that writes USERINFO.DAT too). True when both ran without a failure.
bool ReadAndWriteBack() {
  ResetFramework();
  Session.DoorName = "Fuzz";
  Session.CommandTail = "DOOR.CFG";
  bool started = false;
  try {
    WithErrorTrap([&started] {
      StartUp();
      CloseConfigFile();
      started = true;
    });
    Session.WriteUserInfo = 1;
    EndSession("N");
  } catch (const DoorExit&) {
  }
  return started && !FileExists("LINTEL.ERR");
}

using Snapshot = std::map<std::string, std::string>;

// Every file of the scratch directory but the configuration file.
Snapshot Files() {
  Snapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name == "DOOR.CFG") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// Line `number` (from 1) of a text file, in quotes, without its line end.
std::string LineNumbered(const std::string& bytes, std::size_t number) {
  std::size_t start = 0;
  for (std::size_t n = 1; n < number && start < bytes.size(); ++n) {
    std::size_t lf = bytes.find('\n', start);
    start = lf == std::string::npos ? bytes.size() : lf + 1;
  }
  if (start >= bytes.size()) return "(no such line)";
  std::string_view line = std::string_view(bytes).substr(start);
  line = line.substr(0, line.find_first_of("\r\n"));
  return "\"" + Printable(line) + "\"";
}

// Where two snapshots first differ: the file, the line number and the line in both.
std::string FirstDifference(const Snapshot& first, const Snapshot& second) {
  for (const auto& [name, bytes] : first) {
    auto other = second.find(name);
    if (other == second.end()) return name + " is gone after the second write";
    const std::string& again = other->second;
    if (again == bytes) continue;
    auto [diff, ignored] = std::mismatch(bytes.begin(), bytes.end(), again.begin(), again.end());
    std::size_t line = 1 + std::count(bytes.begin(), diff, '\n');
    return name + " line " + std::to_string(line) + ": " + LineNumbered(bytes, line) +
           " written first, " + LineNumbered(again, line) + " after reading it back";
  }
  return "the second write made files the first did not";
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  if (size == 0) return 0;
  unsetenv("PCBDAT");
  const FormatFiles& format = kFormats[data[0] % std::size(kFormats)];
  std::string_view input = Bytes(data, size);
  InScratchDir here;
  ClearScratchDir();
  WriteInputFiles(format, input.substr(1));
  if (!ReadAndWriteBack() || !format.written) return 0;
  Snapshot first = Files();
  if (!ReadAndWriteBack())
    PropertyBroken(
        std::string("what the writer wrote for ") + format.dropFile + " does not read back", input);
  Snapshot second = Files();
  if (second != first)
    PropertyBroken(std::string(format.dropFile) + " round trip: " + FirstDifference(first, second),
                   input);
  return 0;
}
