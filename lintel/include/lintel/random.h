// The door's random numbers: a door asks the framework for them, so that its tests can install
// a source of their own that gives a fixed sequence. The door uses a generator seeded from the
// system's entropy.
#pragma once

#include "lintel/session.h"

namespace lintel {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A number from `low` to `high`, both included (low <= high).
  virtual Int32 Number(Int32 low, Int32 high) = 0;
};

RandomSource& TheRandomSource();
// Installs a source (nullptr puts the system's back).
void UseRandomSource(RandomSource* source);

// A number from `low` to `high`, both included, from the installed source; the two bounds may be
// given in either order.
Int32 RandomNumber(Int32 low, Int32 high);

}  // namespace lintel
