// Node numbers for doors that a connection manager starts, one per connection: a pool of claims in
// the run directory ("node<N>.claim"), each held by a lock on its file for as long as its door
// runs, so that a claim whose door has ended, however it ended (SIGKILL too), is free again with
// nothing to clean up; and the pool's own lock ("nodes.lock") around counting and claiming, so
// that a calling system's limit holds for connections that come at the same moment.
#pragma once

#include <string>

namespace lintel {

struct NodeRequest {
  std::string directory;  // the run directory (monitor::RunDirectory), which must be usable
  int machine = 0;        // node numbers machine * 1000 + 1 and on
  int total = 1;          // claims at once on this machine
  std::string tag;        // the calling system
  int systemLimit = 0;    // claims at once for the tag; 0: no limit of its own
};

enum class NodeClaimResult { kClaimed, kSystemFull, kPoolFull };

struct NodeClaimOutcome {
  NodeClaimResult result;
  int node = 0;  // the claimed node's number
};

// Claims the lowest free node of the pool for the rest of the process's life (or until
// ReleaseNode). A run directory that cannot be used, or a claim file in it that is not this
// user's regular file, is a run-time failure.
NodeClaimOutcome ClaimNode(const NodeRequest& request);

// Gives the claimed node back; the process's end does the same.
void ReleaseNode();

// The number of the node of `slot` (1 to total) on `machine`.
int NodeOfSlot(int machine, int slot);

}  // namespace lintel
