// The list of the running doors, one line a node: what `lintel-monitor` alone prints.
#pragma once

#include <ostream>

namespace lintel::monitor {

// Asks every socket of the run directory for its door's status and prints the table (or that
// no door runs); sockets of dead doors are left out. The exit status: 0, or 1 when the run
// directory cannot be read.
int ListNodes(std::ostream& out, std::ostream& err);

}  // namespace lintel::monitor
