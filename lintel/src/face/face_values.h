// The typed face's values as the framework's procedures take them: colours and flags as their
// numbers, and counts checked into the procedures' 16- and 32-bit arguments (a count that does
// not fit is the run-time error "Overflow", as in the session record).
#pragma once

#include "lintel/door_face.h"
#include "lintel/numbers.h"
#include "lintel/session.h"

namespace lintel::door {

inline Int16 ColourNumber(Colour colour) {
  return static_cast<Int16>(colour);
}

// A yes-or-no argument of the procedures: 1 or 0.
inline Int16 Flag(bool on) {
  return on ? 1 : 0;
}

// A switch of the session record: -1 on, 0 off.
inline Int16 Switch(bool on) {
  return on ? kOn : kOff;
}

}  // namespace lintel::door
