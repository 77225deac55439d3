// The door's side of the node monitor. A connection is accepted only from the door's own user
// or root, and only eight at once (one more is told so and closed), is told the node's status at
// once, and once it asks to attach gets the whole screen and then every change; one that does not
// attach within a few seconds is let go. What is sent waits in a bounded queue per connection and
// goes out with non-blocking writes: a monitor that stops reading, or sends what the wire format
// does not allow, is dropped, and the door never waits for one (but for the shell it asked to
// run, and for that not past a hang-up).
#include "monitor/node_monitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/status_line.h"
#include "monitor/monitor_socket.h"
#include "monitor/monitor_wire.h"
#include "os/descriptor_io.h"
#include "screen/console_companion.h"

namespace lintel {

namespace {

using monitor::Decoded;
using monitor::FrameType;

// What may wait for one monitor: a few whole screens. A monitor further behind has stopped
// reading.
constexpr std::size_t kMaxQueued = 64 * 1024;
constexpr std::size_t kReadSize = 4096;
constexpr int kSecondsPerDay = 86400;

struct Peer {
  int fd = -1;
  std::int64_t connectedMs = 0;  // the clock's monotonic time of the accept
  std::string in;
  std::string out;
  // Attached monitors get the screen; the one attached last sends the keys.
  bool attached = false;
  std::uint64_t attachedAs = 0;
  bool shellDone = false;
};

struct NodeMonitor {
  bool allowed = false;
  int listenFd = -1;
  std::string path;
  std::vector<Peer> peers;
  monitor::ScreenImage sent;                      // what the attached monitors were sent last
  std::optional<std::uint64_t> publishedVersion;  // the model's version `sent` shows
  std::uint64_t attachCount = 0;
  std::deque<std::uint16_t> keys;
  bool refusalNoted = false;
};

NodeMonitor& TheMonitor() {
  static NodeMonitor nodeMonitor;
  return nodeMonitor;
}

int AttachedCount() {
  const NodeMonitor& m = TheMonitor();
  return static_cast<int>(std::count_if(m.peers.begin(), m.peers.end(),
                                        [](const Peer& peer) { return peer.attached; }));
}

monitor::NodeStatus CurrentStatus() {
  monitor::NodeStatus status;
  status.node = Session.NodeNumber;
  status.door = Session.DoorName;
  status.caller = Session.UserName;
  status.minutesLeft = Session.MinutesLeft;
  // The caller's idle time: keys of the sysop (who is the caller only in a local session) and
  // a new input do not restart it.
  Int32 since = Session.LocalMode == 0 ? ComLastReceived().value_or(Session.LastActivity)
                                       : Session.LastActivity;
  int idle = SecondsOfDay() - since;
  status.idleSeconds = idle < 0 ? idle + kSecondsPerDay : idle;
  status.attached = AttachedCount();
  return status;
}

void Drop(Peer& peer) {
  if (peer.fd >= 0) close(peer.fd);
  peer.fd = -1;
  peer.attached = false;
}

void RemoveDropped() {
  std::vector<Peer>& peers = TheMonitor().peers;
  std::erase_if(peers, [](const Peer& peer) { return peer.fd < 0; });
}

// A connection that has not asked to attach in time is let go: the list only reads the status,
// so one that stays holds a place that a monitor may need.
void DropIdle() {
  std::int64_t now = TheClock().MonotonicMs();
  for (Peer& peer : TheMonitor().peers)
    if (!peer.attached && now - peer.connectedMs >= monitor::kAttachWithinMs) Drop(peer);
  RemoveDropped();
}

// Sends what the socket takes without waiting.
void Flush(Peer& peer) {
  while (peer.fd >= 0 && !peer.out.empty()) {
    ssize_t n = send(peer.fd, peer.out.data(), peer.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      peer.out.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Drop(peer);
    }
  }
}

void Enqueue(Peer& peer, const std::string& frame) {
  if (peer.fd < 0) return;
  if (peer.out.size() + frame.size() > kMaxQueued) {
    Drop(peer);
    return;
  }
  peer.out += frame;
}

// The newest attached monitor, which sends the keys.
Peer* KeySender() {
  Peer* newest = nullptr;
  for (Peer& peer : TheMonitor().peers)
    if (peer.attached && (newest == nullptr || peer.attachedAs > newest->attachedAs))
      newest = &peer;
  return newest;
}

// What changed since the attached monitors were sent the screen last; dropped connections stay
// in the list until the caller removes them.
void Publish(const LocalScreen& screen, int bells) {
  NodeMonitor& m = TheMonitor();
  if (AttachedCount() == 0) return;
  monitor::ScreenImage now = monitor::ScreenImage::Of(screen);
  std::string changes = monitor::EncodeChanges(m.sent, now);
  m.sent = now;
  for (Peer& peer : m.peers) {
    if (!peer.attached) continue;
    if (!changes.empty()) Enqueue(peer, changes);
    for (int i = 0; i < bells; ++i) Enqueue(peer, monitor::EncodeFrame(FrameType::kBell));
    Flush(peer);
  }
}

// The others are brought up to the present screen first, so that the one image `sent` serves
// them all from here on.
void Attach(Peer& peer) {
  NodeMonitor& m = TheMonitor();
  Publish(Screen(), 0);
  m.sent = monitor::ScreenImage::Of(Screen());
  m.publishedVersion = Screen().Version();
  peer.attached = true;
  peer.attachedAs = ++m.attachCount;
  Enqueue(peer, monitor::EncodeScreen(m.sent));
  Flush(peer);
}

// One frame from a monitor; false when it has no business sending it.
bool Handle(Peer& peer, const monitor::Frame& frame) {
  switch (frame.type) {
    case FrameType::kAttach: {
      std::optional<std::uint8_t> version = monitor::ParseAttach(frame.payload);
      if (!version || *version != monitor::kWireVersion || peer.attached) return false;
      Attach(peer);
      return true;
    }
    case FrameType::kKey: {
      std::optional<std::uint16_t> key = monitor::ParseKey(frame.payload);
      if (!key || !peer.attached) return false;
      if (&peer == KeySender()) TheMonitor().keys.push_back(*key);
      return true;
    }
    case FrameType::kShellDone:
      peer.shellDone = true;
      return peer.attached;
    default:
      return false;
  }
}

// Reads what waits and handles every whole frame; a closed, failed or misbehaving connection is
// dropped.
void Receive(Peer& peer) {
  char buffer[kReadSize];
  ssize_t n = recv(peer.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    Drop(peer);
    return;
  }
  peer.in.append(buffer, static_cast<std::size_t>(n));
  for (;;) {
    monitor::DecodeResult decoded = monitor::DecodeFrame(peer.in);
    if (decoded.result == Decoded::kNeedMore) return;
    if (decoded.result == Decoded::kMalformed || !Handle(peer, decoded.frame)) {
      Drop(peer);
      return;
    }
    peer.in.erase(0, decoded.used);
    if (peer.fd < 0) return;
  }
}

// Whether a failed accept leaves the listening socket as it was: nothing waiting, a signal, or a
// connection that went away before it was taken. Out of descriptors or memory, it does not.
bool AcceptCanGoOn(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
         error == EPROTO;
}

// New connections: the peer's credentials decide, and an allowed one is told the status.
void AcceptAll() {
  NodeMonitor& m = TheMonitor();
  for (;;) {
    int fd = accept4(m.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && !AcceptCanGoOn(errno)) {
      // The connection stays queued and the socket readable, so every wait would end at once:
      // the door gives up its monitor socket rather than spin.
      std::string reason = std::strerror(errno);
      CloseNodeMonitor();
      ShowStatusNotice(" No node monitor: " + reason);
      return;
    }
    if (fd < 0) return;
    uid_t uid = 0;
    if (!monitor::PeerAllowed(fd, &uid)) {
      close(fd);
      if (!m.refusalNoted) {
        ShowStatusNotice(" Node monitor: refused a connection from user " + std::to_string(uid));
        m.refusalNoted = true;
      }
      continue;
    }
    if (m.peers.size() >= monitor::kMaxMonitorConnections) {
      // Told why, as far as the new socket takes it at once (a door probing the node reads
      // nothing).
      std::string full = monitor::EncodeFrame(FrameType::kFull);
      send(fd, full.data(), full.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    Peer peer;
    peer.fd = fd;
    peer.connectedMs = TheClock().MonotonicMs();
    m.peers.push_back(std::move(peer));
    Enqueue(m.peers.back(), monitor::EncodeStatus(CurrentStatus()));
    Flush(m.peers.back());
    // A monitor that asked to attach at once is attached now, not at the next look.
    if (m.peers.back().fd >= 0) Receive(m.peers.back());
  }
  RemoveDropped();
}

// One look at every descriptor without waiting.
void Service() {
  NodeMonitor& m = TheMonitor();
  if (m.listenFd < 0) return;
  DropIdle();
  std::vector<pollfd> fds{{m.listenFd, POLLIN, 0}};
  for (const Peer& peer : m.peers)
    fds.push_back({peer.fd, static_cast<short>(POLLIN | (peer.out.empty() ? 0 : POLLOUT)), 0});
  if (poll(fds.data(), fds.size(), 0) <= 0) return;
  // The connections first: accepting adds to the list the descriptors were taken from.
  for (std::size_t i = 1; i < fds.size(); ++i) {
    Peer& peer = m.peers[i - 1];
    if (fds[i].revents & POLLOUT) Flush(peer);
    if (peer.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) Receive(peer);
  }
  RemoveDropped();
  if (fds[0].revents & POLLIN) AcceptAll();
}

// The node monitor beside the sysop's console: each present is published, the keys of the monitor
// that sends them follow the keyboard's, and the console's end closes every connection.
class MonitorBesideConsole final : public ConsoleCompanion {
 public:
  void Presented(const LocalScreen& screen, int bells) override {
    PublishToMonitors(screen, bells);
  }
  std::optional<std::uint16_t> ReadKey() override { return ReadMonitorKey(); }
  void AddInputFds(std::vector<int>& fds) override { AddNodeMonitorFds(fds); }
  bool RunShell() override { return RunShellOnMonitor(); }
  void Closing() override { CloseNodeMonitor(); }
};

}  // namespace

void AllowNodeMonitor(bool allowed) {
  TheMonitor().allowed = allowed;
}

void OpenNodeMonitor() {
  NodeMonitor& m = TheMonitor();
  if (!m.allowed || m.listenFd >= 0) return;
  // Never destroyed: the console's own end at program exit still presents to it.
  static MonitorBesideConsole& companion = *new MonitorBesideConsole;
  JoinConsole(companion);
  std::string directory = monitor::RunDirectory();
  std::string problem = monitor::PrepareRunDirectory(directory);
  monitor::Listener listener;
  if (problem.empty()) {
    std::string path = monitor::SocketPath(directory, Session.NodeNumber);
    listener = monitor::ListenAt(path);
    problem = listener.error;
    if (listener.fd >= 0) m.path = path;
  }
  if (listener.fd < 0) {
    ShowStatusNotice(" No node monitor: " + problem);
    PresentScreen();
    return;
  }
  m.listenFd = listener.fd;
}

void CloseNodeMonitor() {
  NodeMonitor& m = TheMonitor();
  for (Peer& peer : m.peers) Drop(peer);
  m.peers.clear();
  m.keys.clear();
  if (m.listenFd >= 0) {
    close(m.listenFd);
    unlink(m.path.c_str());
  }
  m.listenFd = -1;
  m.path.clear();
  m.publishedVersion.reset();
  m.refusalNoted = false;
}

void AddNodeMonitorFds(std::vector<int>& fds) {
  const NodeMonitor& m = TheMonitor();
  if (m.listenFd < 0) return;
  fds.push_back(m.listenFd);
  for (const Peer& peer : m.peers) fds.push_back(peer.fd);
}

std::optional<std::uint16_t> ReadMonitorKey() {
  NodeMonitor& m = TheMonitor();
  Service();
  if (m.keys.empty()) return std::nullopt;
  std::uint16_t key = m.keys.front();
  m.keys.pop_front();
  return key;
}

void PublishToMonitors(const LocalScreen& screen, int bells) {
  NodeMonitor& m = TheMonitor();
  Service();
  if (m.publishedVersion == screen.Version() && bells == 0) return;
  Publish(screen, bells);
  m.publishedVersion = screen.Version();
  RemoveDropped();
}

// The door waits here as it waits for a shell of its own, but a hang-up ends the wait too (the
// caller's, or a hang-up signal): the door goes on to end the session and write the drop file
// back, whatever the monitor does. A session that already went on without its caller has no
// hang-up left to wait for.
bool RunShellOnMonitor() {
  NodeMonitor& m = TheMonitor();
  Peer* sender = KeySender();
  if (sender == nullptr) return false;
  int fd = sender->fd;
  sender->shellDone = false;
  Enqueue(*sender, monitor::EncodeFrame(FrameType::kShell));
  const bool callerThere = !CarrierLossRecorded() && ComCarrierLost() == 0;
  bool watchLink = callerThere;
  for (;;) {
    auto peer =
        std::find_if(m.peers.begin(), m.peers.end(), [fd](const Peer& p) { return p.fd == fd; });
    if (peer == m.peers.end() || peer->shellDone) break;
    Flush(*peer);
    if (peer->fd < 0) break;
    if (callerThere && (CarrierLossRecorded() || ComCarrierLost() == 1)) break;
    // The link is watched for the caller's hang-up alone (once: a link that shows one without
    // losing its carrier would only wake the wait again at once), and the carrier looked at
    // again every second for a line that does not show it as an event.
    int link = watchLink ? ComPollFd() : -1;
    pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (peer->out.empty() ? 0 : POLLOUT)), 0},
                     {link, POLLRDHUP, 0}};
    nfds_t count = link < 0 ? 1 : 2;
    int ready = callerThere ? PollUnlessHangUp(fds, count, timespec{1, 0}) : poll(fds, count, -1);
    if (ready <= 0) continue;
    if (fds[1].revents != 0) watchLink = false;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) Receive(*peer);
  }
  RemoveDropped();
  // Keys typed into the shell were the shell's.
  m.keys.clear();
  return true;
}

}  // namespace lintel
