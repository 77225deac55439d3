// The door's entry function: the command tail, the signals, the sysop's console around the
// door's procedure, and the one place where a run-time failure or the program's end is caught.
#include <algorithm>
#include <csignal>

#include "console/node_monitor.h"
#include "core/error_trap.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "platform/signal_actions.h"

namespace lintel {

namespace {

// A hang-up or a request to stop counts as a carrier loss, handled at the framework's next step.
void OnHangupSignal(int) {
  RaiseCarrierLost();
}

// The sysop's terminal is restored, and the node monitor's socket removed, on every way out of
// the door.
class SysopConsole {
 public:
  SysopConsole() {
    OpenSysopConsole();
    AllowNodeMonitor(true);
  }
  ~SysopConsole() {
    CloseSysopConsole();
    AllowNodeMonitor(false);
  }
  SysopConsole(const SysopConsole&) = delete;
  SysopConsole& operator=(const SysopConsole&) = delete;
};

}  // namespace

Text CommandTailFrom(int argc, char** argv) {
  Text tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  tail.erase(0, tail.find_first_not_of(' '));
  return UpperCase(tail);
}

bool AsksForLocalSession(const Text& tail) {
  for (std::size_t start = 0; start < tail.size();) {
    std::size_t end = std::min(tail.find(' ', start), tail.size());
    Text word = tail.substr(start, end - start);
    std::size_t lastSeparator = word.find_last_of("/\\");
    if (word.find("LOCAL", lastSeparator == Text::npos ? 0 : lastSeparator + 1) != Text::npos)
      return true;
    start = end + 1;
  }
  return false;
}

int RunDoor(int argc, char** argv, DoorMain doorMain) {
  Session.CommandTail = CommandTailFrom(argc, argv);
  // While the door runs: SIGPIPE ignored, so a write to a closed socket reports the loss
  // instead of killing the door; SIGHUP, SIGTERM and SIGINT a carrier loss, so the drop file is
  // still written back. SA_RESTART only spares blocking calls elsewhere an EINTR: the door's
  // waits are poll() and sleeps, which a hang-up signal ends whatever SA_RESTART says, and the
  // link's reads and writes never block. The earlier actions come back after.
  // The hang-up signals are those of kHangUpSignals, which the waits hold back until they sleep.
  ScopedSignalActions signals({{SIGPIPE, SIG_IGN},
                               {SIGHUP, OnHangupSignal},
                               {SIGTERM, OnHangupSignal},
                               {SIGINT, OnHangupSignal}},
                              SA_RESTART);
  SysopConsole console;
  try {
    WithErrorTrap(doorMain);
    // A door that returns instead of ending its session still hands the line back.
    ComClose();
    EndProgram();
  } catch (const DoorExit& exit) {
    return exit.code;
  }
}

}  // namespace lintel
