// Starting the door as BBS software starts it, and the caller's end of its socket.
#include "door_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Reads errno when it runs, so it has to follow the failed call directly.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A DOOR.SYS for a remote caller with 60 minutes left and the sysop's screen display on (line
// 6), as BBS software writes it: the door keeps its local screen as in a real run.
std::string DoorSys(const std::string& caller) {
  std::string text;
  const char* lines[] = {"COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N"};
  for (const char* line : lines) text += std::string(line) + "\r\n";
  text += caller + "\r\n";
  for (int i = 11; i <= 52; ++i)
    text += (i == 19 ? "60" : i == 44 ? "13:00" : "") + std::string("\r\n");
  return text;
}

// In the child after fork: the socket and /dev/null on the descriptors the program expects,
// each without close-on-exec (dup2 onto itself would keep the flag).
void SetUpChild(const fs::path& dir, int socket, CallerOn on) {
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // _exit leaves without flushing the stdio buffers copied from the benchmark, which would print
  // its output twice.
  if (devNull < 0 || chdir(dir.c_str()) != 0) _exit(126);
  const bool onFd3 = on == CallerOn::kDescriptor3;
  dup2(onFd3 ? devNull : socket, 0);
  dup2(onFd3 ? devNull : socket, 1);
  dup2(devNull, 2);
  // Comes after the copies of /dev/null, since descriptor 3 may be devNull itself or the
  // benchmark's end of the pair, and dup2 closes whatever was there.
  if (onFd3) dup2(socket, 3);
  for (int fd = 0; fd <= (onFd3 ? 3 : 2); ++fd) fcntl(fd, F_SETFD, 0);
  setenv("LINTEL_LINK", onFd3 ? "fd:3" : "stdio", 1);
  setenv("LINTEL_CONSOLE", "none", 1);
}

}  // namespace

// An argument other than --short is taken as the door's path, and the last one given wins.
Options ParseOptions(int argc, char** argv) {
  Options options{SHUNNER_PATH, false};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--short")
      options.shortRuns = true;
    else
      options.door = fs::absolute(arg);  // the child starts in its session directory
  }
  return options;
}

void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

RemovedAtEnd::~RemovedAtEnd() {
  // With an error_code remove_all reports a failure there instead of throwing, which in a
  // destructor would end the program.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

fs::path MakeSessionDir(const std::string& caller, const std::string& settings) {
  std::string pattern = (fs::temp_directory_path() / "shunner-bench-XXXXXX").string();
  // mkdtemp writes the directory's real name over the X's, so pattern holds the path afterwards.
  // Removing the directory is left to the caller.
  if (!mkdtemp(pattern.data())) Fail("mkdtemp");
  fs::path dir = pattern;
  WriteFile(dir / "door.cfg", "DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n");
  WriteFile(dir / "DOOR.SYS", DoorSys(caller));
  WriteFile(dir / "sysop.cfg", settings);
  return dir;
}

// Adds whole rows until the size is reached, so the result is a little longer than asked. A row is
// 8 spans of 17 bytes and a line end, 138 bytes: 4,000,000 gives 28,986 rows and 4,000,077 bytes
// in all, and 1 gives a single row. It holds no NUL, which ReadBlock would take for the end.
std::string AnsiArt(std::size_t bytes) {
  const char shades[] = {'\xB0', '\xB1', '\xB2', '\xDB'};
  std::string art = "\x1B[s";
  for (std::size_t row = 0; row == 0 || art.size() < bytes; ++row) {
    for (std::size_t span = 0; span < 8; ++span) {
      art += "\x1B[1;3" + std::to_string((row + span) % 8) + "m";
      art.append(10, shades[(row + span) % 4]);
    }
    art += "\r\n";
  }
  return art + "\x1B[0m\r\n";
}

fs::path MakeShowFileSession(const std::string& file) {
  const std::string caller = "Unwanted Caller";
  fs::path dir = MakeSessionDir(caller, "C,show.txt\r\n");
  WriteFile(dir / "shunner.lst", caller + "\r\n");
  WriteFile(dir / "show.txt", file);
  return dir;
}

// args must not be empty: its first entry is both the path to run, without a PATH search, and the
// program's name in error messages.
Child Start(const fs::path& dir, const std::vector<std::string>& args, CallerOn on) {
  int pair[2];
  // Close-on-exec keeps children started later from holding this pair open.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    SetUpChild(dir, pair[1], on);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // If the benchmark kept this end open, reading would never meet the end of file after the child
  // has gone.
  close(pair[1]);
  return {args[0], pid, pair[0]};
}

// Waits without a time limit, so the child must already have what it needs to end: the Enter at
// its prompt, or the end of its input.
rusage Reap(Child& child) {
  int status = 0;
  rusage usage{};
  if (wait4(child.pid, &status, 0, &usage) < 0) Fail("wait4");
  // Closed before the status check, so that a failed run doesn't leak the descriptor.
  close(child.caller);
  child.caller = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(child.program + " did not end with exit status 0");
  return usage;
}

// Appends one read's bytes to pending_ and returns true; false means the child closed its end, and
// a passed deadline throws.
bool CallerSide::ReadMore(std::chrono::steady_clock::time_point deadline) {
  char buffer[kChunkBytes];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("the child's answer did not come in time");
    pollfd ready{socket_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t got = read(socket_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) return false;
    if (errno != EINTR) Fail("read from the child");
  }
}

void CallerSide::WaitFor(std::string_view text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // With 100 bytes pending and a text of 10, the next search starts at 91, as a match at 90 or
  // before would have been found.
  std::size_t searched = 0;
  for (;;) {
    std::size_t at = pending_.find(text, searched);
    if (at != std::string::npos) {
      // What came after the text stays pending for the next call.
      pending_.erase(0, at + text.size());
      return;
    }
    // Only the last bytes can be the start of a text split across reads.
    searched = pending_.size() >= text.size() ? pending_.size() - text.size() + 1 : 0;
    if (!ReadMore(deadline))
      throw std::runtime_error("the child closed the link before \"" + std::string(text) + "\"");
  }
}

// Each arrival starts the quiet time anew. pending_ ends up empty, without which WaitForByte would
// return at once on old output.
void CallerSide::DropUntilQuiet(std::chrono::milliseconds quiet) {
  pending_.clear();
  pollfd ready{socket_, POLLIN, 0};
  while (poll(&ready, 1, static_cast<int>(quiet.count())) > 0 && (ready.revents & POLLIN) &&
         ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(1)))
    pending_.clear();
}

// The byte stays in pending_ for a later WaitFor.
void CallerSide::WaitForByte(std::chrono::seconds timeout) {
  if (pending_.empty() && !ReadMore(std::chrono::steady_clock::now() + timeout))
    throw std::runtime_error("the child closed the link instead of answering");
}

// Returns the bytes before the NUL, or before the end of file if none comes. A first read of
// 65,536 bytes and then a NUL at offset 100 give 65,636.
std::size_t CallerSide::ReadBlock(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t bytes = 0;
  for (;;) {
    if (pending_.empty() && !ReadMore(deadline)) return bytes;
    std::size_t nul = pending_.find('\0');
    if (nul != std::string::npos) {
      pending_.erase(0, nul + 1);
      return bytes + nul;
    }
    bytes += pending_.size();
    // Counted bytes are dropped, so a large file doesn't pile up in memory.
    pending_.clear();
  }
}

void CallerSide::Type(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t put = write(socket_, keys.data(), keys.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("write to the child");
    // A write may take only part of the keys; the rest goes in the next pass.
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace bench
