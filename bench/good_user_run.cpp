// Benchmark of the door's whole good-user run: the built shunner started as BBS software starts
// it (fork and exec, the caller on a socket, no sysop console) against /bin/true started the same
// way, with the median time ratio and the peak resident memory; then a list of a million names,
// and a list of one line of 1 GiB, each against one plain read of that list (cat) run after run,
// with the median and range of the times and of their ratio, and the door's peak memory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kShortRuns = 200;
constexpr int kLongRuns = 9;
constexpr int kHugeLineRuns = 3;
constexpr std::size_t kHugeLineBytes = std::size_t{1} << 30;

struct RunFigures {
  double seconds = 0;
  long maxRssKb = 0;
};

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A DOOR.SYS for a remote caller.
std::string DoorSys(const std::string& caller) {
  std::string text;
  const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "N", "N", "N", "N"};
  for (const char* line : lines) text += std::string(line) + "\r\n";
  text += caller + "\r\n";
  for (int i = 11; i <= 52; ++i)
    text += (i == 19 ? "60" : i == 44 ? "13:00" : "") + std::string("\r\n");
  return text;
}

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
  std::string pattern = (fs::temp_directory_path() / "shunner-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  fs::path dir = pattern;
  WriteFile(dir / "door.cfg", "DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n");
  WriteFile(dir / "DOOR.SYS", DoorSys(caller));
  WriteFile(dir / "sysop.cfg", "S\r\n");
  WriteList(dir / "shunner.lst", names);
  return dir;
}

// Runs a program in dir with the caller's socket as descriptor 3 and standard output to
// /dev/null; the time from fork to reaping, and the child's peak resident memory.
RunFigures RunOnce(const fs::path& dir, const std::vector<std::string>& args) {
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    dup2(pair[1], 3);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pair[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  close(pair[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " did not end with exit status 0");
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median and the range of a figure over the runs, in the unit `scale` gives.
void PrintSpread(const char* label, const std::vector<double>& values, double scale,
                 const char* unit) {
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("  %-22s median %8.2f %s, range %.2f to %.2f\n", label, Median(values) * scale, unit,
              *low * scale, *high * scale);
}

void ShortListRuns(const std::string& door) {
  fs::path dir = MakeSession(1000);
  std::vector<double> doorTimes, trueTimes, ratios;
  long peakKb = 0;
  for (int i = 0; i < kShortRuns; ++i) {
    RunFigures d = RunOnce(dir, {door, "door.cfg"});
    RunFigures t = RunOnce(dir, {"/bin/true"});
    doorTimes.push_back(d.seconds);
    trueTimes.push_back(t.seconds);
    ratios.push_back(d.seconds / t.seconds);
    peakKb = std::max(peakKb, d.maxRssKb);
  }
  std::printf("good-user run, 1,000 names, %d runs:\n", kShortRuns);
  std::printf("  shunner   median %8.1f us\n", Median(doorTimes) * 1e6);
  std::printf("  /bin/true median %8.1f us\n", Median(trueTimes) * 1e6);
  std::printf("  median ratio shunner / true: %.2f (goal: 2 or less)\n", Median(ratios));
  std::printf("  peak resident memory of shunner: %ld KB (goal: under 4096 KB)\n", peakKb);
  fs::remove_all(dir);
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
  PrintSpread("shunner", doorTimes, 1e3, "ms");
  PrintSpread("cat shunner.lst", readTimes, 1e3, "ms");
  PrintSpread("ratio shunner / cat", ratios, 1, "  (goal: 2 or less)");
  std::printf("  peak resident memory of shunner: %ld KB\n", peakKb);
  fs::remove_all(dir);
}

void LongListRuns(const std::string& door) {
  for (const char* caller : {"Good Caller", "Unwanted Caller"})
    AgainstCat(door, MakeSession(1000000, caller), kLongRuns,
               "good-user run, 1,000,000 names, caller " + std::string(caller));
}

void HugeLineRuns(const std::string& door) {
  fs::path dir = MakeSession(0);
  WriteHugeLine(dir / "shunner.lst", kHugeLineBytes);
  AgainstCat(door, dir, kHugeLineRuns, "good-user run, a list of one line of 1 GiB");
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line.
int main(int argc, char** argv) {
  setenv("LINTEL_LINK", "fd:3", 1);
  setenv("LINTEL_CONSOLE", "none", 1);
  const std::string door = argc > 1 ? argv[1] : SHUNNER_PATH;
  try {
    ShortListRuns(door);
    LongListRuns(door);
    HugeLineRuns(door);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "good_user_run: %s\n", e.what());
    return 1;
  }
  return 0;
}
