// Runs the built door as a child process, the way BBS software starts it: in a given directory,
// with given arguments and environment, the caller on a socket (inherited as descriptor 3, plain
// or with a telnet client on it, or as standard input and output, or connected to by the door) or
// on a cooked pseudo-terminal,
// the sysop's console headless or on a pseudo-terminal. A script of steps plays the caller and the
// sysop: each waits until a text has appeared on one side, then types, signals or hangs up.
// Collects every byte the caller and the local console received, and the files the door wrote,
// until the door exits.
#pragma once

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lintel::testing {

// How the caller reaches the door.
enum class CallerLink {
  kDescriptor3,  // a socket inherited as descriptor 3, LINTEL_LINK=fd:3
  kStdio,        // the socket on standard input and output, LINTEL_LINK=stdio
  // A socket inherited as descriptor 3, LINTEL_LINK=telnet:3, with a telnet client on the
  // caller's end: it answers the door's offers of ECHO and SUPPRESS-GO-AHEAD with DO, refuses
  // every other option the door offers or asks for (once each), and takes the commands out of
  // what it receives before the steps, the screen and DoorOutcome::callerReceived see it.
  kTelnet3,
  // A pseudo-terminal in its cooked settings on standard input and output, and the door's
  // controlling terminal (the door leads its own session), LINTEL_LINK=stdio.
  kTerminal,
  // The door connects to a port the caller's side listens on (127.0.0.1, a free port),
  // LINTEL_LINK=tcp:127.0.0.1:PORT, as BBS software that listens for its doors has it.
  kTcp,
};

// The caller's end of the link, or the sysop's terminal.
enum class Side { kCaller, kSysop };

// How a step sees that its text has appeared. Only what arrived after the previous step acted
// counts, so a prompt still standing from before does not answer a step that waits for the next.
enum class Seen {
  // In the bytes received, with ANSI escape sequences and NULs left out (what a caller's screen
  // shows of a line the door sent in one piece, colour changes or not).
  kText,
  // On the side's screen (libvterm, 80 x 25; UTF-8 for the sysop), where at least one of the
  // text's cells was written: robust against curses, which writes only the cells that changed.
  kScreen,
  kBytes,  // in the bytes received as they are (telnet negotiation)
};

// One step of a script: wait, then act, in the order of the fields. Every field has its default
// written out, so a step is written with designated initializers naming only what it needs.
struct DoorStep {
  std::string waitFor{};  // empty: act at once
  // Asked after the text has appeared, until it answers true (another process the test drives).
  std::function<bool()> ready{};
  Side on = Side::kCaller;
  Seen seen = Seen::kText;
  std::string callerTypes{};  // sent by the caller
  std::string sysopTypes{};   // typed on the sysop's terminal
  int signal = 0;             // sent to the door, 0 for none
  bool hangUp = false;        // the caller's side closed (the socket, or the terminal's master)
  // How long to wait, once the text has appeared, before acting (bytes typed in pieces that the
  // door reads one by one).
  std::chrono::milliseconds pause{0};
};

struct DoorProcess {
  // The door's executable; a relative path is taken from the current directory, not the door's.
  std::filesystem::path program;
  std::filesystem::path directory;  // the door's current directory
  std::vector<std::string> args;    // after the program name
  // Set in the door's environment, over the test's own; LINTEL_LINK and LINTEL_CONSOLE come
  // from `link` and `sysopTerminal` unless given here, LINTEL_RUNDIR is a directory of the run's
  // own (`directory` with ".run" added, removed after the run).
  std::map<std::string, std::string> env;
  std::vector<std::string> unset;  // left out of the door's environment, after `env`
  CallerLink link = CallerLink::kDescriptor3;
  std::string callerTypes;  // bytes the caller sends as soon as the door starts
  // Once the door has sent the caller its first bytes (the link is open): bytes the caller
  // types then, and a signal sent to the door from outside (0 for none).
  std::string callerTypesOnceAnswered;
  int signalOnceAnswered = 0;
  std::vector<DoorStep> steps;       // played in order, from the start
  bool sysopTerminal = false;        // a pseudo-terminal of 80 x 25 as LINTEL_CONSOLE (TERM=xterm)
  std::chrono::seconds timeout{60};  // then the door is killed
};

struct DoorOutcome {
  int exitCode = -1;           // the exit status, -1 when the door did not exit by itself
  int signal = 0;              // the signal that ended it, 0 when none
  bool timedOut = false;       // killed after the timeout
  bool callerSawEnd = false;   // the caller's side of the link reached end of file, or hung up
  std::string callerReceived;  // every byte sent to the caller
  std::string sysopReceived;   // every byte written to the pseudo-terminal, if one was given
  std::string diagnostics;     // the door's standard error (and output, when not the link)
  std::size_t stepsDone = 0;   // steps that acted; the rest waited in vain
  // From a step's hang-up to the door's exit (within the 50 ms the driver polls at).
  std::optional<std::chrono::milliseconds> exitAfterHangUp;
  // From the last step's act (a step that only waits for a text acts when it appears) to the
  // door's exit, measured the same way.
  std::optional<std::chrono::milliseconds> exitAfterLastStep;
  // Files of the door's directory by name: how many times each was changed through a descriptor
  // and closed, or renamed into place (a safe replace counts once, under the file's own name).
  std::map<std::string, int> filesWritten;
  // For CallerLink::kTelnet3: each telnet command the door sent, IAC included, in order.
  std::vector<std::string> telnetCommands;
  // For CallerLink::kTerminal: the terminal's settings before the door started and after it
  // ended.
  termios terminalBefore{};
  termios terminalAfter{};
};

// Starts the door, feeds it the caller's bytes, collects what it sends until it exits. A program
// that is not given or cannot be run is a std::runtime_error naming it.
DoorOutcome RunDoorProcess(const DoorProcess& run);

// RunDoorProcess for a run that must go as scripted, its failures reported to the running test:
// every step reached, the door ending by itself with exit code 0 and no LINTEL.ERR in its
// directory.
DoorOutcome RunDoorToItsEnd(const DoorProcess& run);

// The lines of a text whose lines end in CR LF (a drop file, what a caller received); what
// follows the last CR LF is left out.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace lintel::testing
