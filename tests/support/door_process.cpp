// Starting the built door as a child process, playing the script of caller and sysop steps, and
// collecting what it sends to the caller and to the sysop's pseudo-terminal and which files it
// writes.
#include "door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

#include "caller_screen.h"

extern char** environ;

namespace lintel::testing {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kPollMs = 50;
constexpr auto kDrainAfterExit = std::chrono::seconds(5);
constexpr int kRows = 25;
constexpr int kCols = 80;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A pseudo-terminal: the sysop's terminal, or the caller's. The test keeps the slave open as
// well, so the master never reports a hang-up before the door has opened it.
struct Pty {
  Fd master;
  Fd slave;
  std::string slavePath;

  void Open() {
    master.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master.fd < 0 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0)
      Fail("cannot open a pseudo-terminal");
    slavePath = ptsname(master.fd);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    ioctl(master.fd, TIOCSWINSZ, &size);
    slave.fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave.fd < 0) Fail("cannot open " + slavePath);
    SetNonBlocking(master.fd);
  }
};

// What one side received, kept in the three forms a step can wait on, with the marks from which
// on a step looks.
class Received {
 public:
  Received(std::string& bytes, bool utf8) : bytes_(bytes), screen_(kRows, kCols, utf8) {}

  void Take(std::string_view chunk) {
    bytes_.append(chunk);
    for (char c : chunk) TakeText(c);
    screen_.Feed(chunk);
  }

  void Mark() {
    bytesMark_ = bytes_.size();
    textMark_ = text_.size();
    screen_.ForgetWritten();
  }

  bool Shows(const std::string& what, Seen seen) const {
    switch (seen) {
      case Seen::kText:
        return text_.find(what, textMark_) != std::string::npos;
      case Seen::kScreen:
        return screen_.ShowsWritten(what);
      case Seen::kBytes:
        return bytes_.find(what, bytesMark_) != std::string::npos;
    }
    return false;
  }

 private:
  // The text form drops NULs and ANSI sequences: ESC and one byte, or ESC "[" up to its final.
  void TakeText(char c) {
    auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kPlain:
        if (byte == 27)
          state_ = State::kEscape;
        else if (byte != 0)
          text_ += c;
        return;
      case State::kEscape:
        state_ = byte == '[' ? State::kSequence : State::kPlain;
        return;
      case State::kSequence:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::kPlain;
        return;
    }
  }

  enum class State { kPlain, kEscape, kSequence };
  std::string& bytes_;
  std::size_t bytesMark_ = 0;
  std::string text_;
  std::size_t textMark_ = 0;
  State state_ = State::kPlain;
  CallerScreen screen_;
};

// Bytes for a descriptor that may not take them all at once (a megabyte typed in one go).
class Outbox {
 public:
  Outbox(int fd, bool socket) : fd_(fd), socket_(socket) {}

  void Add(const std::string& bytes) {
    pending_ += bytes;
    Flush();
  }

  // Writes what the descriptor takes now; a door that has gone takes nothing more.
  void Flush() {
    while (!pending_.empty() && fd_ >= 0) {
      ssize_t n = socket_ ? send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL)
                          : write(fd_, pending_.data(), pending_.size());
      if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) pending_.clear();
      return;
    }
  }

  bool Waiting() const { return !pending_.empty() && fd_ >= 0; }
  void Stop() { fd_ = -1; }

 private:
  int fd_;
  bool socket_;
  std::string pending_;
};

// The caller's end of a telnet link, as a client that wants the door to echo and to suppress
// go-ahead: data bytes go on, the door's commands are recorded, and its negotiation is answered,
// each answer once.
class TelnetClient {
 public:
  // The data among the received bytes; the commands are added to `commands`, the answers owed
  // to `answers`.
  std::string Feed(std::string_view bytes, std::vector<std::string>& commands,
                   std::string& answers) {
    std::string data;
    for (char c : bytes) {
      auto byte = static_cast<unsigned char>(c);
      switch (state_) {
        case State::kData:
          if (byte == kIac) {
            command_ = c;
            state_ = State::kCommand;
          } else {
            data += c;
          }
          break;
        case State::kCommand:
          command_ += c;
          if (byte == kIac) {
            data += c;
            state_ = State::kData;
          } else if (byte == kSb) {
            state_ = State::kSub;
          } else if (byte >= kWill) {
            state_ = State::kOption;
          } else {
            commands.push_back(command_);
            state_ = State::kData;
          }
          break;
        case State::kOption:
          command_ += c;
          commands.push_back(command_);
          Answer(static_cast<unsigned char>(command_[1]), byte, answers);
          state_ = State::kData;
          break;
        case State::kSub:
          command_ += c;
          if (byte == kIac) state_ = State::kSubCommand;
          break;
        case State::kSubCommand:
          command_ += c;
          if (byte == kSe) {
            commands.push_back(command_);
            state_ = State::kData;
          } else {
            state_ = State::kSub;
          }
          break;
      }
    }
    return data;
  }

 private:
  static constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                                 kSb = 250, kSe = 240, kEcho = 1, kSuppressGoAhead = 3;

  void Answer(unsigned char verb, unsigned char option, std::string& answers) {
    unsigned char reply = 0;
    if (verb == kWill) reply = option == kEcho || option == kSuppressGoAhead ? kDo : kDont;
    if (verb == kDo) reply = kWont;
    if (reply == 0) return;  // WONT and DONT are answers, or agree to what is off already
    std::string answer{static_cast<char>(kIac), static_cast<char>(reply),
                       static_cast<char>(option)};
    if (answered_.insert(answer).second) answers += answer;
  }

  enum class State { kData, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
  std::string command_;
  std::set<std::string> answered_;
};

// The node monitor's run directory of a door run, beside its directory, so that doors run at
// the same time never meet over a node's socket.
std::filesystem::path OwnRunDirectory(const DoorProcess& run) {
  return run.directory.string() + ".run";
}

std::map<std::string, std::string> DoorEnvironment(const DoorProcess& run, const Pty& pty,
                                                   int tcpPort) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  env["LINTEL_LINK"] = run.link == CallerLink::kDescriptor3 ? "fd:3"
                       : run.link == CallerLink::kTelnet3   ? "telnet:3"
                       : run.link == CallerLink::kTcp ? "tcp:127.0.0.1:" + std::to_string(tcpPort)
                                                      : "stdio";
  env["LINTEL_CONSOLE"] = run.sysopTerminal ? pty.slavePath : "none";
  if (run.sysopTerminal) env["TERM"] = "xterm";
  env["LINTEL_RUNDIR"] = OwnRunDirectory(run).string();
  for (const auto& [name, value] : run.env) env[name] = value;
  for (const std::string& name : run.unset) env.erase(name);
  return env;
}

std::vector<std::string> EnvironmentStrings(const std::map<std::string, std::string>& env) {
  std::vector<std::string> strings;
  for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
  return strings;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls. A caller's terminal is
// opened as the controlling terminal of the door's new session, as BBS software does.
[[noreturn]] void ExecDoor(const DoorProcess& run, int doorEnd, const char* callerTerminal,
                           int diagnostics, int devNull, char** argv, char** envp) {
  setsid();
  if (chdir(run.directory.c_str()) != 0) _exit(126);
  if (run.link == CallerLink::kTerminal) {
    doorEnd = open(callerTerminal, O_RDWR);
    if (doorEnd < 0) _exit(126);
  }
  bool stdio = run.link == CallerLink::kStdio || run.link == CallerLink::kTerminal;
  dup2(stdio ? doorEnd : devNull, 0);
  dup2(stdio ? doorEnd : diagnostics, 1);
  dup2(diagnostics, 2);
  if (!stdio) {
    if (doorEnd == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(doorEnd, 3);
  }
  execve(argv[0], argv, envp);
  _exit(127);
}

// Reads what waits on fd into `into`; false once the other side has closed.
bool ReadAvailable(int fd, const std::function<void(std::string_view)>& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // end of file, or EIO from a pseudo-terminal nobody holds
  }
}

void RecordStatus(int status, DoorOutcome& outcome) {
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

// Counts the writes of the files in the door's directory: a descriptor closed after it changed
// the file, or a file renamed into place. A descriptor opened for writing and closed unchanged
// (a test of whether the file may be written) does not count.
class FileWatch {
 public:
  explicit FileWatch(const std::filesystem::path& directory)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_.fd < 0 ||
        inotify_add_watch(fd_.fd, directory.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
      Fail("cannot watch the door's directory " + directory.string() + ": " + std::strerror(errno));
  }
  int PollFd() const { return fd_.fd; }

  void Read(std::map<std::string, int>& written) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = read(fd_.fd, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        std::string name = event->name;
        if (event->mask & IN_MODIFY) changed_.insert(name);
        if ((event->mask & IN_CLOSE_WRITE) && changed_.erase(name) > 0) ++written[name];
        if (event->mask & IN_MOVED_TO) ++written[name];
      }
    }
  }

 private:
  Fd fd_;
  std::set<std::string> changed_;
};

// One run of the door: its descriptors, the script's progress and the outcome.
class DoorRun {
 public:
  explicit DoorRun(const DoorProcess& run) : run_(run) {}

  DoorOutcome Run() {
    Prepare();
    Start();
    if (run_.link == CallerLink::kTcp) AcceptDoor();
    caller_->Add(run_.callerTypes);
    Collect();
    if (run_.link == CallerLink::kTerminal)
      tcgetattr(callerPty_.master.fd, &outcome_.terminalAfter);
    return std::move(outcome_);
  }

 private:
  void Prepare() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
    callerSocket_.fd = pair[0];
    doorEnd_.fd = pair[1];
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe");
    diagnostics_.fd = pipeFds[0];
    diagnosticsEnd_.fd = pipeFds[1];
    devNull_.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    fileWatch_.emplace(run_.directory);
    if (run_.link == CallerLink::kTcp) Listen();
    if (run_.sysopTerminal) sysopPty_.Open();
    if (run_.link == CallerLink::kTerminal) {
      callerPty_.Open();
      if (tcgetattr(callerPty_.slave.fd, &outcome_.terminalBefore) != 0) Fail("tcgetattr");
    }
    callerFd_ = run_.link == CallerLink::kTerminal ? callerPty_.master.fd : callerSocket_.fd;
    SetNonBlocking(callerFd_);
    caller_.emplace(callerFd_, run_.link != CallerLink::kTerminal);
    sysop_.emplace(sysopPty_.master.fd, false);
  }

  // A socket listening on a free port of 127.0.0.1 for the door's connection.
  void Listen() {
    listener_.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_.fd < 0 || bind(listener_.fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_.fd, 1) != 0 ||
        getsockname(listener_.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      Fail("cannot listen on 127.0.0.1");
    tcpPort_ = ntohs(address.sin_port);
  }

  // The door's connection becomes the caller's end of the link.
  void AcceptDoor() {
    pollfd pending{listener_.fd, POLLIN, 0};
    if (poll(&pending, 1, 10000) != 1) Fail("the door did not connect");
    callerSocket_.Close();
    callerSocket_.fd = accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (callerSocket_.fd < 0) Fail("accept");
    listener_.Close();
    callerFd_ = callerSocket_.fd;
    SetNonBlocking(callerFd_);
    caller_.emplace(callerFd_, true);
  }

  void Start() {
    std::vector<std::string> argStrings{run_.program.string()};
    argStrings.insert(argStrings.end(), run_.args.begin(), run_.args.end());
    std::vector<std::string> envStrings =
        EnvironmentStrings(DoorEnvironment(run_, sysopPty_, tcpPort_));
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0)
      ExecDoor(run_, doorEnd_.fd, callerPty_.slavePath.c_str(), diagnosticsEnd_.fd, devNull_.fd,
               argv.data(), envp.data());
    doorEnd_.Close();
    diagnosticsEnd_.Close();
    SetNonBlocking(diagnostics_.fd);
  }

  // Collects bytes and plays the script until the door has exited and closed the link, or the
  // deadline passes.
  void Collect() {
    auto deadline = SteadyClock::now() + run_.timeout;
    while (!(exited_ && outcome_.callerSawEnd && !diagnosticsOpen_)) {
      if (SteadyClock::now() > deadline) {
        if (!exited_) Kill();
        break;
      }
      Wait();
      ReadEverything();
      int status = 0;
      if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        RecordStatus(status, outcome_);
        if (hungUpAt_) outcome_.exitAfterHangUp = Since(*hungUpAt_);
        if (lastActedAt_) outcome_.exitAfterLastStep = Since(*lastActedAt_);
        deadline = std::min(deadline, SteadyClock::now() + kDrainAfterExit);
      }
      if (!answered_ && (!outcome_.callerReceived.empty() || exited_)) OnceAnswered();
      PlaySteps();
      caller_->Flush();
      sysop_->Flush();
    }
    ReadEverything();
    fileWatch_->Read(outcome_.filesWritten);
  }

  void Wait() {
    pollfd fds[5] = {{outcome_.callerSawEnd ? -1 : callerFd_, POLLIN, 0},
                     {diagnosticsOpen_ ? diagnostics_.fd : -1, POLLIN, 0},
                     {sysopPty_.master.fd, POLLIN, 0},
                     {fileWatch_->PollFd(), POLLIN, 0},
                     {-1, POLLOUT, 0}};
    if (caller_->Waiting()) fds[0].events |= POLLOUT;
    if (sysop_->Waiting()) fds[4].fd = sysopPty_.master.fd;
    poll(fds, 5, kPollMs);
  }

  void ReadEverything() {
    if (!outcome_.callerSawEnd)
      outcome_.callerSawEnd =
          !ReadAvailable(callerFd_, [this](std::string_view bytes) { TakeCallerBytes(bytes); });
    if (diagnosticsOpen_)
      diagnosticsOpen_ = ReadAvailable(
          diagnostics_.fd, [this](std::string_view bytes) { outcome_.diagnostics.append(bytes); });
    if (sysopPty_.master.fd >= 0)
      ReadAvailable(sysopPty_.master.fd,
                    [this](std::string_view bytes) { sysopSide_.Take(bytes); });
    fileWatch_->Read(outcome_.filesWritten);
  }

  void TakeCallerBytes(std::string_view bytes) {
    if (run_.link != CallerLink::kTelnet3) {
      callerSide_.Take(bytes);
      return;
    }
    std::string answers;
    callerSide_.Take(telnet_.Feed(bytes, outcome_.telnetCommands, answers));
    caller_->Add(answers);
  }

  void Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    RecordStatus(status, outcome_);
    outcome_.timedOut = true;
  }

  // Once the door has sent the caller its first bytes, or has exited.
  void OnceAnswered() {
    answered_ = true;
    callerPty_.slave.Close();  // the door holds the terminal now: its end is the caller's end
    caller_->Add(run_.callerTypesOnceAnswered);
    if (run_.signalOnceAnswered != 0) kill(pid_, run_.signalOnceAnswered);
  }

  // A step acts once its text has appeared and its pause has passed since.
  void PlaySteps() {
    while (outcome_.stepsDone < run_.steps.size()) {
      const DoorStep& step = run_.steps[outcome_.stepsDone];
      const Received& side = step.on == Side::kCaller ? callerSide_ : sysopSide_;
      if (!stepSeenAt_) {
        if (!step.waitFor.empty() && !side.Shows(step.waitFor, step.seen)) return;
        if (step.ready && !step.ready()) return;
        stepSeenAt_ = SteadyClock::now();
      }
      if (SteadyClock::now() < *stepSeenAt_ + step.pause) return;
      stepSeenAt_.reset();
      callerSide_.Mark();
      sysopSide_.Mark();
      Act(step);
      lastActedAt_ = SteadyClock::now();
      ++outcome_.stepsDone;
    }
  }

  static std::chrono::milliseconds Since(SteadyClock::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - then);
  }

  void Act(const DoorStep& step) {
    caller_->Add(step.callerTypes);
    sysop_->Add(step.sysopTypes);
    if (step.signal != 0 && !exited_) kill(pid_, step.signal);
    if (step.hangUp) HangUp();
  }

  void HangUp() {
    caller_->Stop();
    callerPty_.slave.Close();
    if (run_.link == CallerLink::kTerminal)
      callerPty_.master.Close();
    else
      callerSocket_.Close();
    callerFd_ = -1;
    outcome_.callerSawEnd = true;
    hungUpAt_ = SteadyClock::now();
  }

  const DoorProcess& run_;
  DoorOutcome outcome_;
  Fd callerSocket_, doorEnd_, diagnostics_, diagnosticsEnd_, devNull_, listener_;
  int tcpPort_ = 0;
  std::optional<FileWatch> fileWatch_;
  Pty sysopPty_, callerPty_;
  int callerFd_ = -1;
  pid_t pid_ = -1;
  std::optional<Outbox> caller_, sysop_;
  Received callerSide_{outcome_.callerReceived, false};
  Received sysopSide_{outcome_.sysopReceived, true};
  bool exited_ = false;
  bool answered_ = false;
  bool diagnosticsOpen_ = true;
  std::optional<SteadyClock::time_point> hungUpAt_;
  std::optional<SteadyClock::time_point> lastActedAt_;
  std::optional<SteadyClock::time_point> stepSeenAt_;  // the current step's text has appeared
  TelnetClient telnet_;
};

}  // namespace

DoorOutcome RunDoorProcess(const DoorProcess& run) {
  if (run.program.empty()) throw std::runtime_error("no door program given to run");
  DoorProcess resolved = run;
  resolved.program = std::filesystem::absolute(run.program);
  if (access(resolved.program.c_str(), X_OK) != 0)
    Fail("cannot run the door " + resolved.program.string());
  DoorOutcome outcome = DoorRun(resolved).Run();
  std::error_code ignored;
  std::filesystem::remove_all(OwnRunDirectory(resolved), ignored);
  return outcome;
}

DoorOutcome RunDoorToItsEnd(const DoorProcess& run) {
  DoorOutcome outcome = RunDoorProcess(run);
  EXPECT_FALSE(outcome.timedOut) << outcome.diagnostics;
  EXPECT_EQ(outcome.signal, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.stepsDone, run.steps.size()) << outcome.diagnostics;
  EXPECT_FALSE(std::filesystem::exists(run.directory / "LINTEL.ERR"));
  return outcome;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace lintel::testing
