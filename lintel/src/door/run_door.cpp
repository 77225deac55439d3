// The door's entry function: the command tail, the signals (from the program's first instruction
// to its exit), the sysop's console around the door's procedure, and the one place where a
// run-time failure or the program's end is caught.
#include <signal.h>

#include <algorithm>

#include "door/error_trap.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "monitor/node_monitor.h"

namespace lintel {

namespace {

// A hang-up or a request to stop counts as a carrier loss, handled at the framework's next step.
void OnHangupSignal(int) {
  RaiseCarrierLost();
}

// SIGPIPE ignored, so that a write to a closed socket reports the loss instead of killing the
// door; SIGHUP, SIGTERM and SIGINT (kHangUpSignals, which the waits hold back until they sleep)
// given to `hangUp`. SA_RESTART only spares blocking calls elsewhere an EINTR: the door's waits
// are poll() and sleeps, which a hang-up signal ends whatever SA_RESTART says, and the link's
// reads and writes never block.
void SetSignalActions(void (*hangUp)(int)) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  action.sa_handler = hangUp;
  for (int signal : kHangUpSignals) sigaction(signal, &action, nullptr);
}

// BBS software may hang up the moment it has started the door: a signal that comes before main
// (during static initialisation, or while main does its own work first) counts as the caller
// gone, as one during the session does, instead of killing the door by its default action before
// it can write the drop file back. Only the dynamic loader's own start runs before this. The
// handler touches nothing but constant-initialised flags, so it may run before any constructor.
void InstallSignalActionsAtProgramStart(int, char**, char**) {
  SetSignalActions(OnHangupSignal);
}
[[gnu::section(".preinit_array"),
  gnu::used]] void (*installAtProgramStart)(int, char**,
                                            char**) = InstallSignalActionsAtProgramStart;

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

Text CommandLineFrom(int argc, char** argv) {
  Text line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  line.erase(0, line.find_first_not_of(' '));
  return line;
}

Text CommandTailFrom(int argc, char** argv) {
  return UpperCase(CommandLineFrom(argc, argv));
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
  // Installed again for a program that changed them since it started (tests run doors in turn).
  SetSignalActions(OnHangupSignal);
  Session.CommandLine = CommandLineFrom(argc, argv);
  Session.CommandTail = UpperCase(Session.CommandLine);
  SysopConsole console;
  try {
    WithErrorTrap(doorMain);
    // A door that returns instead of ending its session still hands the line back.
    ComClose();
    EndProgram();
  } catch (const DoorExit& exit) {
    // The session has ended and the line is released: BBS software that hangs up once the
    // door has closed the connection sends its SIGHUP now, and it must not end the program by
    // the default action on its way out (the exit status would say "killed"). The hang-up
    // signals stay ignored until the program exits.
    SetSignalActions(SIG_IGN);
    return exit.code;
  }
}

}  // namespace lintel
