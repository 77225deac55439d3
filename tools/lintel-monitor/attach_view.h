// `lintel-monitor NODE`: the node's local screen drawn live on this terminal by the framework's
// own renderer, every key sent to the door as a local key, until Ctrl-] detaches or the door
// ends.
#pragma once

#include <ostream>

namespace lintel::monitor {

// The exit status: 0 after a detach or the door's end, 1 when the node cannot be watched.
int AttachToNode(int node, std::ostream& out, std::ostream& err);

}  // namespace lintel::monitor
