// The door's entry function: the command tail, the signals, the sysop's console around the
// door's procedure, and the one place where a run-time failure or the program's end is caught.
#include <array>
#include <csignal>

#include "core/error_trap.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

// A hang-up or a request to stop counts as a carrier loss, handled at the framework's next step.
void OnHangupSignal(int) {
  RaiseCarrierLost();
}

// While the door runs: SIGPIPE ignored, so a write to a closed socket reports the loss instead
// of killing the door; SIGHUP, SIGTERM and SIGINT a carrier loss, so the drop file is still
// written back. SA_RESTART only spares blocking calls elsewhere an EINTR: the door's waits are
// poll() and sleeps, which a hang-up signal ends whatever SA_RESTART says, and the link's reads
// and writes never block. The earlier handlers come back after.
class DoorSignals {
 public:
  DoorSignals() {
    Install(0, SIGPIPE, SIG_IGN);
    Install(1, SIGHUP, OnHangupSignal);
    Install(2, SIGTERM, OnHangupSignal);
    Install(3, SIGINT, OnHangupSignal);
  }
  ~DoorSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &previous_[i], nullptr);
  }
  DoorSignals(const DoorSignals&) = delete;
  DoorSignals& operator=(const DoorSignals&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals{SIGPIPE, SIGHUP, SIGTERM, SIGINT};

  void Install(std::size_t slot, int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &previous_[slot]);
  }

  std::array<struct sigaction, kSignals.size()> previous_{};
};

// The sysop's terminal is restored on every way out of the door.
class SysopConsole {
 public:
  SysopConsole() { OpenSysopConsole(); }
  ~SysopConsole() { CloseSysopConsole(); }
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

int RunDoor(int argc, char** argv, DoorMain doorMain) {
  Session.CommandTail = CommandTailFrom(argc, argv);
  DoorSignals signals;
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
