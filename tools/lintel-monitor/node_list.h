// The list of the running doors, one line a node: what `lintel-monitor` alone prints.
#pragma once

#include <ostream>

namespace lintel::monitor {

// Asks every socket of the run directory for its door's status and prints the table (or that
// no door runs); sockets of dead doors are left out, doors that cannot be listed are named on
// `err` with the reason. Nothing is asked in a run directory that fails RunDirectoryRefusal. The
// exit status: 0 when every running door was listed, 1 when one could not be, or the run
// directory cannot be read or trusted.
int ListNodes(std::ostream& out, std::ostream& err);

}  // namespace lintel::monitor
