// The monitor's connection to a node's socket: connecting with a message a sysop can act on,
// frames taken from the byte stream, and the door's status read first.
#include "monitor_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/monitor_socket.h"

namespace lintel::monitor {

namespace {

// How long a door may take to answer a new connection: one pass of its input routine.
constexpr int kStatusWaitMs = 3000;

// The steady clock keeps a deadline right when the system's time of day is set during a wait.
std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MonitorConnection::MonitorConnection(int node) {
  std::string path = SocketPath(RunDirectory(), node);
  fd_ = ConnectTo(path);
  if (fd_ >= 0) return;
  // ENOENT means there is no socket file, ECONNREFUSED one that nobody listens on any more; both
  // read as no door, while other failures keep the system's own words.
  if (errno == ENOENT || errno == ECONNREFUSED)
    error_ = "No door is running on node " + std::to_string(node) + " (" + path + ").";
  else
    error_ = path + ": " + std::strerror(errno);
}

MonitorConnection::~MonitorConnection() {
  if (fd_ >= 0) close(fd_);
}

// A malformed frame is final: its bytes stay in in_, and the flag makes later calls return at
// once, since nothing marks where the next frame would begin.
std::optional<Frame> MonitorConnection::Buffered() {
  if (malformed_) return std::nullopt;
  DecodeResult decoded = DecodeFrame(in_);
  if (decoded.result == Decoded::kMalformed) malformed_ = true;
  if (decoded.result != Decoded::kFrame) return std::nullopt;
  // Bytes after this frame stay for the next call. Callers must therefore repeat until nothing
  // comes back before they poll again, because poll sees only the socket and not in_.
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
  // Nothing to read yet, or a signal in between, is no end. An orderly close (0) and other errors
  // both set ended_.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  ended_ = true;
  return false;
}

// The deadline is fixed once, so a frame that trickles in by pieces cannot stretch the wait.
std::optional<Frame> MonitorConnection::Next(int ms) {
  std::int64_t deadline = SteadyMs() + ms;
  for (;;) {
    if (std::optional<Frame> frame = Buffered()) return frame;
    if (malformed_ || ended_) return std::nullopt;
    // A negative timeout would make poll wait forever, so a deadline passed by 50 ms gives 0 and
    // not -50.
    int left = ms < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(deadline - SteadyMs(), 0));
    pollfd wait{fd_, POLLIN, 0};
    int ready = poll(&wait, 1, left);
    if (ready == 0) return std::nullopt;
    // When a signal interrupts poll, the loop goes round again with only the time that is left.
    if (ready > 0 && !ReadAvailable()) return std::nullopt;
  }
}

// The socket may take only part of a frame, so the rest is sent from `done` on. After false, part
// of the frame may already have gone out.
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

// A door that closes at once without a word has refused this user.
std::optional<NodeStatus> ReadStatus(MonitorConnection& connection, int node, std::string& error) {
  std::string where = "node " + std::to_string(node);
  std::optional<Frame> frame = connection.Next(kStatusWaitMs);
  if (!frame) {
    if (connection.Ended())
      error = "The door on " + where + " refused the connection (another user's door?).";
    else
      error = "The door on " + where + " did not answer.";
    return std::nullopt;
  }
  std::optional<NodeStatus> status;
  if (frame->type == FrameType::kStatus) status = ParseStatus(frame->payload);
  if (!status) {
    error = "The door on " + where + " sent something that is no status.";
    return std::nullopt;
  }
  // The version is compared before the caller gets the status, so no further frames are exchanged
  // with a door of another protocol.
  if (status->version != kWireVersion) {
    error = "The door on " + where + " speaks monitor protocol " + std::to_string(status->version) +
            ", this lintel-monitor " + std::to_string(kWireVersion) + ".";
    return std::nullopt;
  }
  return status;
}

}  // namespace lintel::monitor
