// A real client program (telnet, rlogin) run as a caller runs it, on a pseudo-terminal of 80 x 25
// that the test reads through a terminal emulator and types on; and the child processes of the
// end-to-end tests, killed and reaped if the test leaves them running.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "caller_screen.h"

namespace lintel::testing {

// Whether a program can be started from the PATH.
inline bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process that is killed and reaped if the test leaves it running.
struct Child {
  pid_t pid = -1;
  int status = -1;
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  bool Exited() {
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid == -1;
  }
};

// The client `args` (run from the PATH) on a pseudo-terminal with TERM=`term`, and what its
// terminal shows.
class PtyClient {
 public:
  PtyClient(const std::vector<std::string>& args, const std::string& term, bool utf8)
      : screen_(25, 80, utf8) {
    winsize size{25, 80, 0, 0};
    child_.pid = forkpty(&master_, nullptr, nullptr, &size);
    if (child_.pid == 0) {
      setenv("TERM", term.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~PtyClient() {
    if (master_ >= 0) close(master_);
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads what the client shows until `done` holds or the time is up; whether it held.
  bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd waiting{master_, POLLIN, 0};
      if (poll(&waiting, 1, 50) != 1) continue;
      char buffer[4096];
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      } else {
        usleep(50'000);  // the client exited and its terminal closed: only waiting is left
      }
    }
    return true;
  }
  // Reads until the screen shows `text`; whether it did within the time.
  bool ReadUntilShown(const std::string& text, std::chrono::milliseconds within) {
    return ReadUntil([&] { return screen_.Text().find(text) != std::string::npos; }, within);
  }
  // Hangs up: the client is killed (by default at once, as a caller's line drops).
  void HangUp(int signal = SIGKILL) {
    if (child_.pid > 0) kill(child_.pid, signal);
  }
  const CallerScreen& screen() const { return screen_; }

 private:
  int master_ = -1;
  Child child_;
  CallerScreen screen_;
};

}  // namespace lintel::testing
