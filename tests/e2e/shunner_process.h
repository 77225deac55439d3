// The door that Shunner's end-to-end tests run: the built shunner, started as DoorProcess starts
// any door.
#pragma once

#include "door_process.h"

namespace lintel::testing {

struct ShunnerProcess : DoorProcess {
  ShunnerProcess() { program = SHUNNER_PATH; }
};

}  // namespace lintel::testing
