// What the node list and the attached view share: the connection to a node's socket, whole
// frames read from it within a time limit, and frames written to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/monitor_wire.h"

namespace lintel::monitor {

class MonitorConnection {
 public:
  // Connects to `node`'s socket in the run directory; error() says why not.
  explicit MonitorConnection(int node);
  ~MonitorConnection();
  MonitorConnection(const MonitorConnection&) = delete;
  MonitorConnection& operator=(const MonitorConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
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

 private:
  int fd_ = -1;
  std::string error_;
  std::string in_;
  bool ended_ = false;
  bool malformed_ = false;
};

// The door's status, read first from a new connection; why not in `error` otherwise.
std::optional<NodeStatus> ReadStatus(MonitorConnection& connection, int node, std::string& error);

}  // namespace lintel::monitor
