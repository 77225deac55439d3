// What the node list and the attached view share: the connection to a node's socket, made only
// in a run directory and to a door that can be trusted, whole frames read from it within a time
// limit, and frames written to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "monitor/monitor_wire.h"

namespace lintel::monitor {

class MonitorConnection {
 public:
  // Connects to `node`'s socket in the run directory, when the directory passes
  // RunDirectoryRefusal and the door at the other end is this user's or root's; error() says why
  // not.
  explicit MonitorConnection(int node);
  ~MonitorConnection();
  MonitorConnection(const MonitorConnection&) = delete;
  MonitorConnection& operator=(const MonitorConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // Not connected because no door listens there: the socket is missing or a dead door's.
  bool NoDoor() const { return noDoor_; }
  int fd() const { return fd_; }
  // The next whole frame, waiting up to `ms` for it (-1: as long as it takes); nothing when
  // none came in time, the door closed the connection (Ended()) or sent a malformed frame.
  std::optional<Frame> Next(int ms);
  // A frame already read, without waiting.
  std::optional<Frame> Buffered();
  // Takes what the socket holds now; false when the door closed it.
  bool ReadAvailable();
  bool Ended() const { return ended_; }
  bool Malformed() const { return malformed_; }
  bool Send(const std::string& frame);
  // The user the door runs as.
  uid_t DoorUid() const { return doorUid_; }

 private:
  int fd_ = -1;
  uid_t doorUid_ = 0;
  bool noDoor_ = false;
  std::string error_;
  std::string in_;
  bool ended_ = false;
  bool malformed_ = false;
};

// Why the sockets of the run directory `directory` cannot be trusted (CheckRunDirectory, as the
// door checks it), or empty: also when it does not exist, where no door runs.
std::string RunDirectoryRefusal(const std::string& directory);

// The door's status, read first from a new connection; why not in `error` otherwise.
std::optional<NodeStatus> ReadStatus(MonitorConnection& connection, int node, std::string& error);

}  // namespace lintel::monitor
