// Starting the built door as a child process and collecting what it sends to the caller and to
// the sysop's pseudo-terminal.
#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

extern char** environ;

namespace lintel::testing {

namespace {

constexpr int kPollMs = 50;
constexpr auto kDrainAfterExit = std::chrono::seconds(5);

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
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master.fd, TIOCSWINSZ, &size);
    slave.fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave.fd < 0) Fail("cannot open " + slavePath);
    SetNonBlocking(master.fd);
  }
};

std::map<std::string, std::string> DoorEnvironment(const DoorProcess& run, const Pty& pty) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
  }
  env["LINTEL_LINK"] = run.link == CallerLink::kDescriptor3 ? "fd:3" : "stdio";
  env["LINTEL_CONSOLE"] = run.sysopTerminal ? pty.slavePath : "none";
  if (run.sysopTerminal) env["TERM"] = "xterm";
  for (const auto& [name, value] : run.env) env[name] = value;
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
  bool stdio = run.link != CallerLink::kDescriptor3;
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
bool ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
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

// Collects bytes until the door has exited and closed the link, or the deadline passes.
// `onceAnswered` runs once, when the caller has received the first bytes or the door has exited.
void Collect(pid_t pid, const DoorProcess& run, int caller, int diagnostics, Pty& pty,
             const std::function<void()>& onceAnswered, DoorOutcome& outcome) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + run.timeout;
  bool exited = false;
  bool answered = false;
  bool diagnosticsOpen = true;
  while (!(exited && outcome.callerSawEnd && !diagnosticsOpen)) {
    if (Clock::now() > deadline) {
      if (!exited) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        RecordStatus(status, outcome);
        outcome.timedOut = true;
      }
      break;
    }
    pollfd fds[3] = {{caller, POLLIN, 0}, {diagnostics, POLLIN, 0}, {pty.master.fd, POLLIN, 0}};
    if (outcome.callerSawEnd) fds[0].fd = -1;
    if (!diagnosticsOpen) fds[1].fd = -1;
    poll(fds, 3, kPollMs);
    if (!outcome.callerSawEnd)
      outcome.callerSawEnd = !ReadAvailable(caller, outcome.callerReceived);
    if (diagnosticsOpen) diagnosticsOpen = ReadAvailable(diagnostics, outcome.diagnostics);
    if (pty.master.fd >= 0) ReadAvailable(pty.master.fd, outcome.sysopReceived);
    int status = 0;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      RecordStatus(status, outcome);
      deadline = std::min(deadline, Clock::now() + kDrainAfterExit);
    }
    if (!answered && (!outcome.callerReceived.empty() || exited)) {
      answered = true;
      onceAnswered();
    }
  }
  if (pty.master.fd >= 0) ReadAvailable(pty.master.fd, outcome.sysopReceived);
}

}  // namespace

DoorOutcome RunDoorProcess(const DoorProcess& run) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  Fd callerSocket(pair[0]);
  Fd doorEnd(pair[1]);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe");
  Fd diagnostics(pipeFds[0]);
  Fd diagnosticsEnd(pipeFds[1]);
  Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
  Pty pty;
  if (run.sysopTerminal) pty.Open();
  DoorOutcome outcome;
  Pty callerPty;
  if (run.link == CallerLink::kTerminal) {
    callerPty.Open();
    if (tcgetattr(callerPty.slave.fd, &outcome.terminalBefore) != 0) Fail("tcgetattr");
  }
  int caller = run.link == CallerLink::kTerminal ? callerPty.master.fd : callerSocket.fd;

  std::vector<std::string> argStrings{run.program.string()};
  argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
  std::vector<std::string> envStrings = EnvironmentStrings(DoorEnvironment(run, pty));
  std::vector<char*> argv = Pointers(argStrings);
  std::vector<char*> envp = Pointers(envStrings);

  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0)
    ExecDoor(run, doorEnd.fd, callerPty.slavePath.c_str(), diagnosticsEnd.fd, devNull.fd,
             argv.data(), envp.data());
  doorEnd.Close();
  diagnosticsEnd.Close();
  SetNonBlocking(caller);
  SetNonBlocking(diagnostics.fd);
  // A socket is written without SIGPIPE, in case the door has closed it already.
  auto type = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    if (run.link == CallerLink::kTerminal)
      (void)!write(caller, bytes.data(), bytes.size());
    else
      (void)!send(caller, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  };
  type(run.callerTypes);

  auto onceAnswered = [&] {
    callerPty.slave.Close();  // the door holds the terminal now: its end is the caller's end
    type(run.callerTypesOnceAnswered);
    if (run.signalOnceAnswered != 0) kill(pid, run.signalOnceAnswered);
  };
  Collect(pid, run, caller, diagnostics.fd, pty, onceAnswered, outcome);
  if (run.link == CallerLink::kTerminal) tcgetattr(callerPty.master.fd, &outcome.terminalAfter);
  return outcome;
}

}  // namespace lintel::testing
