// Test support for running a procedure of the framework in a child process: stopped after a few
// seconds so that a call that blocks fails the test instead of hanging it, and optionally as the
// unprivileged user "nobody" so that permission checks apply even when the tests run as root.
#pragma once

#include <functional>
#include <string>

namespace lintel::testing {

// What a procedure run in a child process did.
struct ChildOutcome {
  bool ended = false;  // false when it was still running after kChildSeconds, or crashed
  int code = -1;       // the error code it raised, -1 when it raised nothing
  std::string detail;  // the raised error's text
};

inline constexpr unsigned kChildSeconds = 10;

// Runs the procedure in a child process. Unprivileged, a child of root runs as "nobody".
ChildOutcome InChild(const std::function<void()>& procedure, bool unprivileged = false);

}  // namespace lintel::testing
