// A door's life: StartUp reads the command line, configuration and drop file and opens the
// link; EndSession writes the drop file back and ends the program; RunDoor is the door's entry
// function and the one place that catches a run-time failure or the program's end.
#pragma once

#include "lintel/session.h"

namespace lintel {

using DoorMain = void (*)();
using DoorStep = void (*)();

// Runs a door: keeps the arguments as the command tail, opens the sysop's console, calls
// doorMain, reports any run-time failure and returns the exit status. Restores the terminal and
// releases the link on every way out.
int RunDoor(int argc, char** argv, DoorMain doorMain);

// The command line as the door was given it: arguments joined by blanks, leading blanks removed.
Text CommandLineFrom(int argc, char** argv);
// The command tail: the command line with its letters upper-cased.
Text CommandTailFrom(int argc, char** argv);
// Whether the command tail asks for a local session: "LOCAL" in one of its words, but not in a
// directory of a path ("/usr/local/bbs/door.cfg" names a configuration file, not a local run).
bool AsksForLocalSession(const Text& tail);

// Reads the command line, configuration and drop file; opens the link for a remote caller.
// In drop-file mode the configuration file stays open until CloseConfigFile.
void StartUp();
// A step the door owes every caller, also one it cannot reach (a lock-out door's list check and
// visit log), for the next StartUp: when the link to a remote caller cannot be opened, StartUp
// runs the step with the caller's record read and the link closed, so that what it shows reaches
// the sysop's screen only, and then reports the link's failure. A failure of the step itself is
// logged (LogFailure) before it. The step must not end the session.
void OnLinkFailure(DoorStep step);
// Closes the configuration file that StartUp left open.
void CloseConfigFile();

// Ends the session: "Y" farewell lines, "G" the caller logs off, anything else straight back to
// the BBS. Writes the drop file back and ends the program. Never returns.
[[noreturn]] void EndSession(const Text& option);

// What the carrier-lost notification runs: ends the session, or switches to local mode when the
// door set HangupEndsSession to 0.
void HandleCarrierLoss();

// The inactivity and time watch, run on every pass of GetInput: ends the session after too long
// without a keystroke (IdleLimit seconds, 300 when below 60) or when fewer than 2 minutes are
// left, and resets the link at 50-55 and 110-115 seconds of inactivity. lastActivity is seconds
// since midnight of the last keystroke; below 1 it is set to now.
void CheckTimeouts(Int32& lastActivity);

}  // namespace lintel
