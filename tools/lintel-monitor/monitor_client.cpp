// The monitor's connection to a node's socket: the run directory and the door's credentials
// checked first, connecting with a message a sysop can act on, frames taken from the byte
// stream, and the door's status read first.
#include "monitor_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "monitor/monitor_socket.h"

namespace lintel::monitor {

namespace {

// How long a door may take to answer a new connection: one pass of its input routine.
constexpr int kStatusWaitMs = 3000;

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string RunDirectoryRefusal(const std::string& directory) {
  struct stat info {};
  if (lstat(directory.c_str(), &info) != 0 && errno == ENOENT) return {};
  std::string problem = CheckRunDirectory(directory);
  if (problem.empty()) return {};
  return problem + ": its sockets could be anyone's, so no door there is listed or watched.";
}

MonitorConnection::MonitorConnection(int node) {
  std::string directory = RunDirectory();
  error_ = RunDirectoryRefusal(directory);
  if (!error_.empty()) return;
  std::string path = SocketPath(directory, node);
  fd_ = ConnectTo(path);
  if (fd_ < 0) {
    noDoor_ = errno == ENOENT || errno == ECONNREFUSED;
    if (noDoor_)
      error_ = "No door is running on node " + std::to_string(node) + " (" + path + ").";
    else
      error_ = path + ": " + std::strerror(errno);
    return;
  }
  // Keys and the shell go only to a door of this user's or root's.
  if (!PeerAllowed(fd_, &doorUid_)) {
    error_ = path + " is served by a program of user " + std::to_string(doorUid_) +
             ", not by one of yours or root's: not talking to it.";
    close(fd_);
    fd_ = -1;
  }
}

MonitorConnection::~MonitorConnection() {
  if (fd_ >= 0) close(fd_);
}

std::optional<Frame> MonitorConnection::Buffered() {
  if (malformed_) return std::nullopt;
  DecodeResult decoded = DecodeFrame(in_);
  if (decoded.result == Decoded::kMalformed) malformed_ = true;
  if (decoded.result != Decoded::kFrame) return std::nullopt;
  in_.erase(0, decoded.used);
  return decoded.frame;
}

bool MonitorConnection::ReadAvailable() {
  char buffer[16384];
  ssize_t n = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (n > 0) {
    in_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  ended_ = true;
  return false;
}

std::optional<Frame> MonitorConnection::Next(int ms) {
  std::int64_t deadline = SteadyMs() + ms;
  for (;;) {
    if (std::optional<Frame> frame = Buffered()) return frame;
    if (malformed_ || ended_) return std::nullopt;
    int left = ms < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(deadline - SteadyMs(), 0));
    pollfd wait{fd_, POLLIN, 0};
    int ready = poll(&wait, 1, left);
    if (ready == 0) return std::nullopt;
    if (ready > 0 && !ReadAvailable()) return std::nullopt;
  }
}

bool MonitorConnection::Send(const std::string& frame) {
  std::size_t done = 0;
  while (done < frame.size()) {
    ssize_t n = send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A door of another user (root's) that closes at once without a word has refused this user.
std::optional<NodeStatus> ReadStatus(MonitorConnection& connection, int node, std::string& error) {
  std::string where = "node " + std::to_string(node);
  std::optional<Frame> frame = connection.Next(kStatusWaitMs);
  if (!frame) {
    if (!connection.Ended())
      error = "The door on " + where + " did not answer.";
    else if (connection.DoorUid() != geteuid())
      error = "The door on " + where + " refused the connection: it runs as user " +
              std::to_string(connection.DoorUid()) +
              ", and only its own user and root may watch it.";
    else
      error = "The door on " + where + " closed the connection without an answer.";
    return std::nullopt;
  }
  if (frame->type == FrameType::kFull) {
    error = "The door on " + where + " has as many monitor connections as it takes (" +
            std::to_string(kMaxMonitorConnections) +
            ") and closed this one; a connection that does not attach is let go after " +
            std::to_string(kAttachWithinMs / 1000) + " seconds, so try again then.";
    return std::nullopt;
  }
  std::optional<NodeStatus> status;
  if (frame->type == FrameType::kStatus) status = ParseStatus(frame->payload);
  if (!status) {
    error = "The door on " + where + " sent something that is no status.";
    return std::nullopt;
  }
  if (status->version != kWireVersion) {
    error = "The door on " + where + " speaks monitor protocol " + std::to_string(status->version) +
            ", this lintel-monitor " + std::to_string(kWireVersion) + ".";
    return std::nullopt;
  }
  return status;
}

}  // namespace lintel::monitor
