// Test support for running a procedure in a child process, as "nobody" when asked.
#include "child_process.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "lintel/errors.h"

namespace lintel::testing {

namespace {

// An exit status keeps only eight bits, so these top two values are set apart and error codes must
// stay below 254 to be told from them.
constexpr int kNoError = 255;
constexpr int kCannotDropPrivileges = 254;

// Runs as the unprivileged user "nobody", so that permission checks apply to the process.
bool BecomeNobody() {
  const passwd* nobody = getpwnam("nobody");
  uid_t uid = nobody ? nobody->pw_uid : 65534;
  gid_t gid = nobody ? nobody->pw_gid : 65534;
  // Groups go first: once setuid has given up root, the process may no longer change them.
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

}  // namespace

ChildOutcome InChild(const std::function<void()>& procedure, bool unprivileged) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // SIGALRM's default action kills a blocked child, which leaves `ended` false.
    alarm(kChildSeconds);
    if (unprivileged && geteuid() == 0 && !BecomeNobody()) _exit(kCannotDropPrivileges);
    int code = kNoError;
    try {
      procedure();
    } catch (const RuntimeError& error) {
      code = error.code();
      (void)!write(pipeFds[1], error.what(), std::strlen(error.what()));
    }
    // Skips the exit handlers and stdio buffers copied from the test process.
    _exit(code);
  }
  // While the parent held this end open, the read loop would never see end of file.
  close(pipeFds[1]);
  ChildOutcome outcome;
  char chunk[256];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
    outcome.detail.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(WIFEXITED(status) ? WEXITSTATUS(status) : 0, kCannotDropPrivileges);
  outcome.ended = WIFEXITED(status);
  // Status 255 becomes -1, while 53 stays 53.
  outcome.code = WEXITSTATUS(status) == kNoError ? -1 : WEXITSTATUS(status);
  return outcome;
}

}  // namespace lintel::testing
