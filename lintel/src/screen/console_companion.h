// What runs beside the sysop's console without the console naming it: the node monitor, which is
// shown every present and whose keys follow the keyboard's, and the status line's notice, which a
// reset of the console forgets. A companion joins once; the console then calls every one that
// joined, in the order they joined.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lintel/local_screen.h"

namespace lintel {

class ConsoleCompanion {
 public:
  virtual ~ConsoleCompanion() = default;
  // The screen as just presented, and the bells new since the last present.
  virtual void Presented(const LocalScreen& /*screen*/, int /*bells*/) {}
  // A key the sysop typed on the companion, if one came.
  virtual std::optional<std::uint16_t> ReadKey() { return std::nullopt; }
  // The descriptors whose input must end the console's waits.
  virtual void AddInputFds(std::vector<int>& /*fds*/) {}
  // Runs the sysop's shell where the companion's last key came from; false when it cannot.
  virtual bool RunShell() { return false; }
  // The console closes at the end of the door's run.
  virtual void Closing() {}
  // The console is put back to its starting state.
  virtual void Reset() {}
};

// Joins `companion`, which must outlive the run; joining again changes nothing.
void JoinConsole(ConsoleCompanion& companion);

}  // namespace lintel
