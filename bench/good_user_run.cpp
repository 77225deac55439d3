// Benchmark of the door's whole good-user run: the built shunner started as BBS software starts
// it (fork and exec, the caller on a socket, no sysop console) against /bin/true started the same
// way, with the median time ratio and the peak resident memory; then a list of a million names
// against one plain read of that list, to show that the lookup is linear.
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
constexpr int kLongRuns = 5;

struct RunFigures {
  double seconds = 0;
  long maxRssKb = 0;
};

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A DOOR.SYS for a remote caller who is on no list.
std::string DoorSys() {
  std::string text;
  const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "N", "N", "N", "N", "Good Caller"};
  for (const char* line : lines) text += std::string(line) + "\r\n";
  for (int i = 11; i <= 52; ++i)
    text += (i == 19 ? "60" : i == 44 ? "13:00" : "") + std::string("\r\n");
  return text;
}

void WriteList(const fs::path& path, int names) {
  std::string text;
  text.reserve(static_cast<std::size_t>(names) * 20);
  // Names of 8 to 27 characters, so that some have the caller's length and are compared.
  for (int i = 0; i < names; ++i)
    text += "Unwanted" + std::string(static_cast<std::size_t>(i % 20), 'x') +
            std::to_string(i % 10) + "\r\n";
  WriteFile(path, text);
}

fs::path MakeSession(int names) {
  std::string pattern = (fs::temp_directory_path() / "shunner-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  fs::path dir = pattern;
  WriteFile(dir / "door.cfg", "DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n");
  WriteFile(dir / "DOOR.SYS", DoorSys());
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

void LongListRuns(const std::string& door) {
  fs::path dir = MakeSession(1000000);
  std::vector<double> doorTimes, readTimes;
  long peakKb = 0;
  for (int i = 0; i < kLongRuns; ++i) {
    RunFigures d = RunOnce(dir, {door, "door.cfg"});
    doorTimes.push_back(d.seconds);
    peakKb = std::max(peakKb, d.maxRssKb);
    readTimes.push_back(RunOnce(dir, {"/bin/cat", "shunner.lst"}).seconds);
  }
  double size = static_cast<double>(fs::file_size(dir / "shunner.lst"));
  std::printf("good-user run, 1,000,000 names (%.1f MB), %d runs:\n", size / 1e6, kLongRuns);
  std::printf("  shunner               median %8.1f ms\n", Median(doorTimes) * 1e3);
  std::printf("  cat shunner.lst once  median %8.1f ms\n", Median(readTimes) * 1e3);
  std::printf("  ratio: %.2f; peak resident memory of shunner: %ld KB\n",
              Median(doorTimes) / Median(readTimes), peakKb);
  fs::remove_all(dir);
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
  } catch (const std::exception& e) {
    std::fprintf(stderr, "good_user_run: %s\n", e.what());
    return 1;
  }
  return 0;
}
