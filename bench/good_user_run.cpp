// Benchmark of the door's whole good-user run: the built shunner started as BBS software starts
// it (fork and exec, the caller on a socket, no sysop console) against /bin/true started the same
// way, with the median and range of the times and of their ratio and the peak resident memory;
// then a list of a million names, and a list of one line of 1 GiB, each against one plain read
// of that list (cat) run after run, with the median and range of the times and of their ratio,
// and the door's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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

struct RunFigures {
  double seconds = 0;
  long maxRssKb = 0;
};

struct RunCounts {
  int shortRuns = 200;
  int longRuns = 9;
  int hugeLineRuns = 3;
};

constexpr std::size_t kHugeLineBytes = std::size_t{1} << 30;

// Written a piece at a time, so that the benchmark itself stays small: a child forked from it
// starts with its resident memory.
void WriteList(const fs::path& path, int names) {
  std::ofstream out(path, std::ios::binary);
  // Names of 8 to 27 characters, so that some have the caller's length and are compared.
  for (int i = 0; i < names; ++i)
    out << "Unwanted" << std::string(static_cast<std::size_t>(i % 20), 'x') << i % 10 << "\r\n";
}

// One line of `bytes` letters, without a line end.
void WriteHugeLine(const fs::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string chunk(1 << 20, 'x');
  for (std::size_t left = bytes; left > 0 && out; left -= std::min(left, chunk.size()))
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(left, chunk.size())));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A session directory for a caller who is on no list (the list's lines all start with the
// letter of "Unwanted Caller", none with the letter of "Good Caller").
fs::path MakeSession(int names, const std::string& caller = "Good Caller") {
  fs::path dir = bench::MakeSessionDir(caller, "S\r\n");
  WriteList(dir / "shunner.lst", names);
  return dir;
}

// Runs a program in dir as BBS software runs the door; the time from fork to reaping, and the
// child's peak resident memory.
RunFigures RunOnce(const fs::path& dir, const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  bench::Child child = bench::Start(dir, args);
  rusage usage = bench::Reap(child);
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

void ShortListRuns(const std::string& door, int runs) {
  const fs::path dir = MakeSession(1000);
  const bench::RemovedAtEnd removeDir(dir);
  std::vector<double> doorTimes, trueTimes, ratios;
  long peakKb = 0;
  for (int i = 0; i < runs; ++i) {
    RunFigures d = RunOnce(dir, {door, "door.cfg"});
    RunFigures t = RunOnce(dir, {"/bin/true"});
    doorTimes.push_back(d.seconds);
    trueTimes.push_back(t.seconds);
    ratios.push_back(d.seconds / t.seconds);
    peakKb = std::max(peakKb, d.maxRssKb);
  }
  std::printf("good-user run, 1,000 names, %d runs:\n", runs);
  bench::PrintSpread("shunner", doorTimes, 1e6, "us");
  bench::PrintSpread("/bin/true", trueTimes, 1e6, "us");
  bench::PrintSpread("ratio shunner / true", ratios, 1, "  (goal: 1.5 or less)");
  std::printf("  peak resident memory of shunner: %ld KB (goal: under 4096 KB)\n", peakKb);
}

// The door against one plain read of its list, alternately, with the ratio taken in each run.
void AgainstCat(const std::string& door, const fs::path& dir, int runs, const std::string& title) {
  std::vector<double> doorTimes, readTimes, ratios;
  long peakKb = 0;
  for (int i = 0; i < runs; ++i) {
    RunFigures d = RunOnce(dir, {door, "door.cfg"});
    RunFigures c = RunOnce(dir, {"/bin/cat", "shunner.lst"});
    doorTimes.push_back(d.seconds);
    readTimes.push_back(c.seconds);
    ratios.push_back(d.seconds / c.seconds);
    peakKb = std::max(peakKb, d.maxRssKb);
  }
  double size = static_cast<double>(fs::file_size(dir / "shunner.lst"));
  std::printf("%s (%.1f MB), %d runs:\n", title.c_str(), size / 1e6, runs);
  bench::PrintSpread("shunner", doorTimes, 1e3, "ms");
  bench::PrintSpread("cat shunner.lst", readTimes, 1e3, "ms");
  bench::PrintSpread("ratio shunner / cat", ratios, 1, "  (goal: 2 or less)");
  std::printf("  peak resident memory of shunner: %ld KB\n", peakKb);
}

void LongListRuns(const std::string& door, int runs) {
  for (const char* caller : {"Good Caller", "Unwanted Caller"}) {
    const fs::path dir = MakeSession(1000000, caller);
    const bench::RemovedAtEnd removeDir(dir);
    AgainstCat(door, dir, runs, "good-user run, 1,000,000 names, caller " + std::string(caller));
  }
}

void HugeLineRuns(const std::string& door, int runs) {
  const fs::path dir = MakeSession(0);
  const bench::RemovedAtEnd removeDir(dir);
  WriteHugeLine(dir / "shunner.lst", kHugeLineBytes);
  AgainstCat(door, dir, runs, "good-user run, a list of one line of 1 GiB");
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// for one run of each long kind and 20 short ones.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  const RunCounts runs = options.shortRuns ? RunCounts{20, 1, 1} : RunCounts{};
  try {
    ShortListRuns(options.door, runs.shortRuns);
    LongListRuns(options.door, runs.longRuns);
    HugeLineRuns(options.door, runs.hugeLineRuns);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "good_user_run: %s\n", e.what());
    return 1;
  }
  return 0;
}
