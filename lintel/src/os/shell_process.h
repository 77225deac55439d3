// Running an interactive program (the sysop's shell) on a terminal and waiting for it: the child
// gets the terminal as its standard input, output and error, the door's current directory, only
// those three descriptors, and the default action of every signal; the door ignores the
// terminal's interrupt and quit keys meanwhile.
#pragma once

namespace lintel {

// Runs `program` with no arguments, its standard input on `inFd` and its standard output and
// error on `outFd`, and waits until it ends. 0 once it has run, whatever its exit status; else
// the errno that kept it from starting (fork, or exec in the child, which reports it back).
int RunInteractiveProgram(const char* program, int inFd, int outFd);

}  // namespace lintel
