// The door that Shunner's end-to-end tests run: the built shunner, started as DoorProcess starts
// any door.
#pragma once

#include <string>

#include "door_process.h"
#include "fakes.h"

namespace lintel::testing {

struct ShunnerProcess : DoorProcess {
  ShunnerProcess() { program = SHUNNER_PATH; }
};

// A listed caller on node 1 with 60 minutes left, for `shunner door.cfg`, and mode C: a
// two-line file ending in `lastLine`, then the prompt the door waits in.
inline void WriteListedCallerInModeC(const ScratchDir& dir, const std::string& lastLine) {
  dir.Write("door.cfg", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  dir.Write("DOOR.SYS", ReadFixture("realworld/synchronet/DOOR.SYS"));
  dir.Write("sysop.cfg", "C,WARN.TXT\r\n");
  dir.Write("shunner.lst", "Joe Caller\r\n");
  dir.Write("WARN.TXT", "Go away.\r\n" + lastLine + "\r\n");
}

}  // namespace lintel::testing
