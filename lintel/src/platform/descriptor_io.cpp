// The descriptor steps the transports share: poll() for readiness and writing whole strings.
#include "platform/descriptor_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lintel {

namespace {

// How long a write waits for room before it asks again whether the other side is still there.
constexpr int kWriteWaitMs = 1000;

ssize_t WriteSome(int fd, std::string_view bytes, bool isSocket) {
  if (isSocket) return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return write(fd, bytes.data(), bytes.size());
}

// Waits until `fd` takes bytes again; false when it never will.
bool WaitForRoom(int fd, const std::function<bool()>& connected) {
  for (;;) {
    short events = PollEvents(fd, POLLOUT, kWriteWaitMs);
    if (events & (POLLERR | POLLHUP | POLLNVAL)) return false;
    if (events & POLLOUT) return true;
    if (!connected()) return false;
  }
}

}  // namespace

short PollEvents(int fd, short events, int waitMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = poll(&entry, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 ? entry.revents : 0;
}

bool WriteAll(int fd, std::string_view bytes, bool isSocket,
              const std::function<bool()>& connected) {
  while (!bytes.empty()) {
    ssize_t written = WriteSome(fd, bytes, isSocket);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForRoom(fd, connected)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace lintel
