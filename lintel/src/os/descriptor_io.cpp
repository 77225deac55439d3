// The descriptor steps the transports share: poll() for readiness (also until a hang-up signal),
// the same-file test, writing whole strings and waiting until they were taken.
#include "os/descriptor_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "os/hang_up_watch.h"

namespace lintel {

namespace {

// How often a drain looks at the output queue again.
constexpr int kDrainPollMs = 10;

// How long a write waits for room before it asks again whether the other side is still there.
constexpr int kWriteWaitMs = 1000;

using SteadyClock = std::chrono::steady_clock;

// A socket is written with MSG_DONTWAIT; any other descriptor the BBS handed down may be in
// blocking mode, so it is non-blocking just for the write (its mode is shared with the BBS's
// own copy and is put back at once).
ssize_t WriteSome(int fd, std::string_view bytes, bool isSocket) {
  if (isSocket) return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  int flags = fcntl(fd, F_GETFL);
  bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
  if (blocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ssize_t written = write(fd, bytes.data(), bytes.size());
  int err = errno;
  if (blocking) fcntl(fd, F_SETFL, flags);
  errno = err;
  return written;
}

// Waits until `fd` takes bytes again; false when it never will, `giveUp` has come or a lost
// carrier was recorded meanwhile (a hang-up signal interrupts the poll).
bool WaitForRoom(int fd, const std::function<bool()>& connected, SteadyClock::time_point giveUp) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - SteadyClock::now());
    if (left.count() <= 0) return false;
    short events = PollEvents(fd, POLLOUT,
                              static_cast<int>(std::min<std::int64_t>(left.count(), kWriteWaitMs)));
    if (events & (POLLERR | POLLHUP | POLLNVAL)) return false;
    if (events & POLLOUT) return true;
    if (HangUpRecorded() || !connected()) return false;
  }
}

}  // namespace

int PollUnlessHangUp(pollfd* fds, nfds_t count, const timespec& limit) {
  sigset_t hangUps;
  sigset_t previous;
  sigemptyset(&hangUps);
  for (int signal : HangUpSignals()) sigaddset(&hangUps, signal);
  pthread_sigmask(SIG_BLOCK, &hangUps, &previous);
  int ready = HangUpPending() ? 0 : ppoll(fds, count, &limit, &previous);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ready;
}

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

short PollEvents(int fd, short events, int waitMs) {
  pollfd entry{fd, events, 0};
  return poll(&entry, 1, waitMs) > 0 ? entry.revents : 0;
}

bool WriteAll(int fd, std::string_view bytes, bool isSocket, const std::function<bool()>& connected,
              int stallLimitMs) {
  auto limitFromNow = [stallLimitMs] {
    return SteadyClock::now() + std::chrono::milliseconds(stallLimitMs);
  };
  auto giveUp = limitFromNow();
  while (!bytes.empty()) {
    ssize_t written = WriteSome(fd, bytes, isSocket);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      giveUp = limitFromNow();
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForRoom(fd, connected, giveUp)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The queue has no readiness event to wait for, so it is looked at every few milliseconds; a
// hang-up signal cuts the pause short.
void WaitUntilTaken(int fd, const std::function<bool()>& connected, int limitMs) {
  const auto giveUp = SteadyClock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    if (SteadyClock::now() >= giveUp || HangUpRecorded() || !connected()) return;
    poll(nullptr, 0, kDrainPollMs);
  }
}

}  // namespace lintel
