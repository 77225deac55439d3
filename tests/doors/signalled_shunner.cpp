// Shunner with a signal of its own at a moment the test names, for the tests of signals that
// reach a door before it has started or after its session has ended: LINTEL_TEST_SIGNAL (a signal
// number) is sent to the program itself, when LINTEL_TEST_SIGNAL_AT is "start" from a static
// initialiser (before main, as BBS software that hangs up at once has it), when it is "exit" from
// a static destructor (after RunDoor returned, while the program exits).
#include <csignal>
#include <cstdlib>
#include <string>

#include "lintel/door.h"
#include "lockout.h"

namespace {

bool SignalAt(const char* moment) {
  const char* at = std::getenv("LINTEL_TEST_SIGNAL_AT");
  const char* signal = std::getenv("LINTEL_TEST_SIGNAL");
  if (at == nullptr || signal == nullptr || std::string(at) != moment) return false;
  std::raise(std::atoi(signal));
  return true;
}

struct SignalAtExit {
  ~SignalAtExit() { SignalAt("exit"); }
};

[[maybe_unused]] const bool signalledAtStart = SignalAt("start");
SignalAtExit signalAtExit;

}  // namespace

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, shunner::ShunnerMain);
}
