// A node claimed by another process, for the tests of the node pool and of the door server: the
// process claims at once, holds its claim until it is killed, and says what it got.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "lintel/errors.h"
#include "monitor/node_pool.h"
#include "timed_read.h"

namespace lintel::testing {

// A process that claims a node and holds it until it is killed: what it claimed ("node N",
// "system full", "pool full" or a failure's text) is read from its pipe.
class Claimer {
 public:
  // `atOnce`: the claim's outcome is waited for here, so that claimers made one after another
  // claim in that order.
  explicit Claimer(const NodeRequest& request, bool atOnce = true) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string said;
      try {
        NodeClaimOutcome outcome = ClaimNode(request);
        said = outcome.result == NodeClaimResult::kClaimed ? "node " + std::to_string(outcome.node)
               : outcome.result == NodeClaimResult::kSystemFull ? "system full"
                                                                : "pool full";
      } catch (const RuntimeError& failure) {
        said = failure.what();
      }
      (void)!write(fds[1], said.data(), said.size());
      close(fds[1]);
      signal(SIGINT, [](int) { _exit(0); });  // SIGINT: an ordinary exit; SIGKILL: a death
      for (;;) pause();
    }
    close(fds[1]);
    answer_ = fds[0];
    if (atOnce) said();
  }
  ~Claimer() {
    Kill(SIGKILL);
    if (answer_ >= 0) close(answer_);
  }
  Claimer(const Claimer&) = delete;
  Claimer& operator=(const Claimer&) = delete;

  // Waits for the claim's outcome, the first time.
  const std::string& said() {
    if (answer_ < 0) return said_;
    char buffer[256] = {};
    ssize_t n = ReadWithin(answer_, buffer, sizeof(buffer));
    said_ = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "nothing";
    close(answer_);
    answer_ = -1;
    return said_;
  }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int answer_ = -1;
  std::string said_;
};

}  // namespace lintel::testing
