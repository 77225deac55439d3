// The interactive program run on the sysop's terminal: fork, the child's descriptors and signals
// set up with async-signal-safe calls only, exec, an exec failure reported back through a pipe
// that closes on exec, and the wait with the terminal's interrupt keys ignored.
#include "os/shell_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "os/signal_actions.h"

namespace lintel {

namespace {

// The descriptor the child reports an exec failure on: the first one above standard error.
constexpr int kReportFd = 3;

// Every signal back to its default action and none blocked: exec keeps ignored signals ignored
// (the door ignores SIGPIPE) and the blocked mask as it is.
void ResetSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The child's part between fork and exec. The descriptors it needs are first copied above
// standard error, so that putting them on 0 to 2 cannot overwrite one still to be copied; then
// everything else the door holds (the caller's socket among them) is closed, so that nothing the
// sysop leaves running in the background keeps the caller's line open after the door ends.
[[noreturn]] void ExecInChild(const char* program, int inFd, int outFd, int reportFd) {
  ResetSignals();
  int in = fcntl(inFd, F_DUPFD_CLOEXEC, kReportFd + 1);
  int out = fcntl(outFd, F_DUPFD_CLOEXEC, kReportFd + 1);
  int report = fcntl(reportFd, F_DUPFD_CLOEXEC, kReportFd + 1);
  int to = report >= 0 ? report : reportFd;
  if (in >= 0 && out >= 0 && report >= 0 && dup2(in, STDIN_FILENO) >= 0 &&
      dup2(out, STDOUT_FILENO) >= 0 && dup2(out, STDERR_FILENO) >= 0 &&
      dup3(report, kReportFd, O_CLOEXEC) >= 0) {
    to = kReportFd;
    close_range(kReportFd + 1, ~0U, 0);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    execvp(program, argv);
  }
  int err = errno;
  ssize_t ignored = write(to, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// The errno the child reported, or 0 when the pipe closed without one (the exec succeeded).
int ExecFailure(int pipeFd) {
  int err = 0;
  ssize_t n;
  do {
    n = read(pipeFd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

void WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// A program that takes the terminal's foreground for its own jobs gives it back when it ends,
// unless it was killed: the door would then be in the background, and its next change of the
// terminal's modes would stop it. So a foreground the door had is taken back.
void TakeBackForeground(int fd, pid_t foregroundBefore) {
  if (foregroundBefore != getpgrp() || tcgetpgrp(fd) == foregroundBefore) return;
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(fd, foregroundBefore);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

int RunInteractiveProgram(const char* program, int inFd, int outFd) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t foregroundBefore = tcgetpgrp(inFd);
  // The sysop's Ctrl-C and Ctrl-\ in the program reach the door too when both are in the
  // terminal's foreground process group (a shell without job control). The door takes SIGINT
  // for a hang-up, so the keys are ignored until the program ends, and the door's own actions
  // come back after.
  ScopedSignalActions ignored({{SIGINT, SIG_IGN}, {SIGQUIT, SIG_IGN}});
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    return err;
  }
  if (child == 0) ExecInChild(program, inFd, outFd, report[1]);
  close(report[1]);
  int err = ExecFailure(report[0]);
  close(report[0]);
  WaitFor(child);
  TakeBackForeground(inFd, foregroundBefore);
  return err;
}

}  // namespace lintel
