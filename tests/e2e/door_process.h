// Runs the built door as a child process, the way BBS software starts it: in a given directory,
// with given arguments and environment, the caller on a socket (inherited as descriptor 3, or as
// standard input and output) or on a cooked pseudo-terminal, the sysop's console headless or on a
// pseudo-terminal. Collects every byte the caller and the local console received until the door
// exits.
#pragma once

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lintel::testing {

// How the caller reaches the door.
enum class CallerLink {
  kDescriptor3,  // a socket inherited as descriptor 3, LINTEL_LINK=fd:3
  kStdio,        // the socket on standard input and output, LINTEL_LINK=stdio
  // A pseudo-terminal in its cooked settings on standard input and output, and the door's
  // controlling terminal (the door leads its own session), LINTEL_LINK=stdio.
  kTerminal,
};

struct DoorProcess {
  std::filesystem::path program = SHUNNER_PATH;
  std::filesystem::path directory;  // the door's current directory
  std::vector<std::string> args;    // after the program name
  // Set in the door's environment, over the test's own; LINTEL_LINK and LINTEL_CONSOLE come
  // from `link` and `sysopTerminal` unless given here.
  std::map<std::string, std::string> env;
  CallerLink link = CallerLink::kDescriptor3;
  std::string callerTypes;  // bytes the caller sends as soon as the door starts
  // Once the door has sent the caller its first bytes (the link is open): bytes the caller
  // types then, and a signal sent to the door from outside (0 for none).
  std::string callerTypesOnceAnswered;
  int signalOnceAnswered = 0;
  bool sysopTerminal = false;        // a pseudo-terminal of 80 x 25 as LINTEL_CONSOLE (TERM=xterm)
  std::chrono::seconds timeout{60};  // then the door is killed
};

struct DoorOutcome {
  int exitCode = -1;           // the exit status, -1 when the door did not exit by itself
  int signal = 0;              // the signal that ended it, 0 when none
  bool timedOut = false;       // killed after the timeout
  bool callerSawEnd = false;   // the caller's side of the link reached end of file
  std::string callerReceived;  // every byte sent to the caller
  std::string sysopReceived;   // every byte written to the pseudo-terminal, if one was given
  std::string diagnostics;     // the door's standard error (and output, when not the link)
  // For CallerLink::kTerminal: the terminal's settings before the door started and after it
  // ended.
  termios terminalBefore{};
  termios terminalAfter{};
};

// Starts the door, feeds it the caller's bytes, collects what it sends until it exits.
DoorOutcome RunDoorProcess(const DoorProcess& run);

}  // namespace lintel::testing
