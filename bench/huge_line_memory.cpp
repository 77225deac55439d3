// Benchmark of the door's memory with files that are one huge line: a sysop.cfg (read by the
// item reader), a DOOR.SYS (read by the drop-file reader) whose caller's name is the line, and a
// file shown in Shunner's mode "C" (ShowFile, which sends it to the caller), each one line of
// 1 GiB. Each run of the door on such a file is followed by the same run on the file at its
// usual size, the reference; the door's peak resident memory in both, and what the huge line
// adds to it, the median and range over the runs.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "door_launch.h"
#include "statistics.h"

namespace {

namespace fs = bench::fs;

constexpr std::size_t kHugeLineBytes = std::size_t{1} << 30;

// Appends `bytes` letters a piece at a time, so that the benchmark itself stays small.
void AppendLetters(std::ofstream& out, std::size_t bytes) {
  const std::string chunk(1 << 20, 'x');
  for (std::size_t left = bytes; left > 0 && out; left -= std::min(left, chunk.size()))
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(left, chunk.size())));
}

// A file of `head`, `bytes` letters and `tail`.
void WriteFileAround(const fs::path& path, const std::string& head, std::size_t bytes,
                     const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  AppendLetters(out, bytes);
  out << tail;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The lines of a DOOR.SYS for a remote caller with 60 minutes left, the caller's name (line 10)
// left out: those before it and those after it.
std::string DoorSysBeforeName() {
  return "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nN\r\nN\r\nN\r\nN\r\n";
}
std::string DoorSysAfterName() {
  std::string text = "\r\n";
  for (int i = 11; i <= 52; ++i)
    text += (i == 19 ? "60" : i == 44 ? "13:00" : "") + std::string("\r\n");
  return text;
}

// One kind of file: the session directory with the huge file and the same session with the
// file at its usual size, and how a run on either goes.
struct Case {
  const char* title;
  fs::path huge;
  fs::path reference;
  // The file that the door rewrites or that is to be put back before each run: it is a hard link
  // to `keep`, so that a rewrite leaves the 1 GiB where it was.
  const char* relinked = nullptr;
  bool showsFile = false;
};

// Makes `dir`/`name` a hard link to `dir`/`keep` again, as it was before the door rewrote it.
void Relink(const fs::path& dir, const char* name, const char* keep) {
  fs::remove(dir / name);
  fs::create_hard_link(dir / keep, dir / name);
}

// One run of the door in dir; its peak resident memory in KB. A shown file is read by the
// caller to its end (the NUL after its last line) before the caller presses Enter at the prompt.
long RunOnce(const std::string& door, const Case& c, const fs::path& dir) {
  if (c.relinked) Relink(dir, c.relinked, "kept");
  bench::Child child = bench::Start(dir, {door, "door.cfg"});
  if (c.showsFile) {
    bench::CallerSide caller(child.caller);
    caller.ReadBlock(std::chrono::seconds(300));
    caller.WaitFor(bench::kPressEnterEnd);
    caller.Type("\r");
  }
  return bench::Reap(child).ru_maxrss;
}

void RunCase(const std::string& door, const Case& c, int runs) {
  std::vector<double> hugeKb, referenceKb, addedKb;
  for (int i = 0; i < runs; ++i) {
    const long huge = RunOnce(door, c, c.huge);
    const long reference = RunOnce(door, c, c.reference);
    hugeKb.push_back(static_cast<double>(huge));
    referenceKb.push_back(static_cast<double>(reference));
    addedKb.push_back(static_cast<double>(huge - reference));
  }
  std::printf("%s, %d runs:\n", c.title, runs);
  bench::PrintSpread("peak, one line of 1 GiB", hugeKb, 1.0 / 1024, "MB");
  bench::PrintSpread("peak, reference", referenceKb, 1.0 / 1024, "MB");
  bench::PrintSpread("added by the huge line", addedKb, 1.0 / 1024, "MB (goal: a few MB at most)");
}

// A session for a caller who is not on the door's list.
fs::path MakeGoodUserSession(const std::string& settings) {
  fs::path dir = bench::MakeSessionDir("Good Caller", settings);
  bench::WriteFile(dir / "shunner.lst", "Unwanted Caller\r\n");
  return dir;
}

// sysop.cfg of one line: the door reads its items and lets the caller, who is on no list, in.
void SysopCfgCase(const std::string& door, int runs) {
  const fs::path huge = MakeGoodUserSession("");
  const bench::RemovedAtEnd removeHuge(huge);
  WriteFileAround(huge / "sysop.cfg", "", kHugeLineBytes, "");
  const fs::path reference = MakeGoodUserSession("S\r\n");
  const bench::RemovedAtEnd removeReference(reference);
  RunCase(door, {"sysop.cfg of one line", huge, reference}, runs);
}

// DOOR.SYS whose caller's name is the huge line: read, and written back at the end.
void DoorSysCase(const std::string& door, int runs) {
  const fs::path huge = MakeGoodUserSession("S\r\n");
  const bench::RemovedAtEnd removeHuge(huge);
  WriteFileAround(huge / "kept", DoorSysBeforeName(), kHugeLineBytes, DoorSysAfterName());
  const fs::path reference = MakeGoodUserSession("S\r\n");
  const bench::RemovedAtEnd removeReference(reference);
  WriteFileAround(reference / "kept", DoorSysBeforeName() + "Good Caller", 0, DoorSysAfterName());
  RunCase(door, {"DOOR.SYS with a caller's name of one line", huge, reference, "DOOR.SYS"}, runs);
}

// A shown file of one line, for a caller on the list (mode "C"), against a file of one letter.
void ShowFileCase(const std::string& door, int runs) {
  const fs::path huge = bench::MakeShowFileSession("");
  const bench::RemovedAtEnd removeHuge(huge);
  WriteFileAround(huge / "show.txt", "", kHugeLineBytes, "");
  const fs::path reference = bench::MakeShowFileSession("x");
  const bench::RemovedAtEnd removeReference(reference);
  RunCase(door, {"ShowFile of a file of one line", huge, reference, nullptr, true}, runs);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// for one run of each kind.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  const int runs = options.shortRuns ? 1 : 5;
  try {
    SysopCfgCase(options.door, runs);
    DoorSysCase(options.door, runs);
    ShowFileCase(options.door, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "huge_line_memory: %s\n", e.what());
    return 1;
  }
  return 0;
}
