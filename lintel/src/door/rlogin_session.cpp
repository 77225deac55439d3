// The RLogin session source: the connection found, the settings read, the handshake taken within
// its time, the calling system checked (tag, secret in constant time, address), a node claimed,
// the handshake answered and the session record filled. A refusal sends a short text, writes one
// line to the server's log (address, claimed tag, reason; never the secret) and ends the program
// with the refusal's exit code before anything of the session has begun.
#include "door/rlogin_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "door/door_server_settings.h"
#include "files/standard_error.h"
#include "link/rlogin_handshake.h"
#include "lintel/clock.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"
#include "lintel/serial_link.h"
#include "lintel/transport.h"
#include "monitor/monitor_socket.h"
#include "monitor/node_pool.h"
#include "os/descriptor_io.h"

namespace lintel {

namespace {

Text settingsPath{kDefaultDoorServerSettings};

// The first descriptor systemd passes (sd_listen_fds).
constexpr int kFirstListenFd = 3;
// How long a refusal's text may take to go out.
constexpr int kRefusalSendLimitMs = 2000;

// What one connection is while it is checked.
struct Connection {
  int fd = -1;
  std::string address;  // the peer's, or "local" for a socket without one
  std::string tag = "-";
  std::string logPath;
};

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The connection: the socket systemd passes when LISTEN_PID names this process (the variables
// are then removed, so that no program the door runs takes them for its own), else the
// descriptor LINTEL_LINK names as fd:N or stdio, else standard input.
int ConnectionDescriptor() {
  int fd = 0;
  if (Setting("LISTEN_PID") == std::to_string(getpid()) && !Setting("LISTEN_FDS").empty()) {
    fd = kFirstListenFd;
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
  } else if (std::optional<int> named = DescriptorOfFdLink(Setting("LINTEL_LINK"))) {
    fd = *named;
  } else if (std::string link = Setting("LINTEL_LINK"); !link.empty() && link != "stdio") {
    RaiseError(kDeviceUnavailable, 0,
               "LINTEL_LINK=" + link +
                   ": a door server takes its connection on standard input, from LISTEN_FDS or "
                   "as fd:N");
  }
  if (KindOfDescriptor(fd) != CallerDescriptor::kSocket)
    RaiseError(kDeviceUnavailable, 0,
               "descriptor " + std::to_string(fd) +
                   " is no socket: a door server needs the RLogin connection there");
  return fd;
}

std::string PeerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "local";
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof(text));
  else if (peer.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof(text));
  else
    return "local";
  return text;
}

// One line of the server's log: the settings' log file when they name one, standard error
// unless it is the caller's connection (inetd gives the connection as standard error too), and
// the system log when neither takes it.
void LogLine(const Connection& connection, const std::string& text) {
  const std::string line = "RLogin from " + connection.address + ", system " + connection.tag +
                           ": " + BlankControlCharacters(text);
  bool logged = false;
  if (!connection.logPath.empty()) {
    try {
      AppendLine(connection.logPath, DateText() + " " + TimeText() + " " + line,
                 AppendLock::kLocked);
      logged = true;
    } catch (const RuntimeError&) {
      // The other logs below take the line.
    }
  }
  if (!ReachesTheCaller(STDERR_FILENO)) {
    WriteStandardErrorLine(line);
    logged = true;
  }
  if (!logged) syslog(LOG_AUTH | LOG_NOTICE, "%s", line.c_str());
}

// Sends bytes to the client before any session has begun; false when they could not go out.
bool SendToClient(const Connection& connection, std::string_view bytes) {
  return WriteAll(
      connection.fd, bytes, true, [] { return true; }, kRefusalSendLimitMs);
}

// The refusal's text for the client, as rcmd() and rlogind have it, and its line in the log.
void SendRefusal(const Connection& connection, std::string_view text, const std::string& reason) {
  SendToClient(connection, std::string(1, kRloginRefused) + std::string(text) + "\r\n");
  LogLine(connection, "refused, " + reason);
}

// A refusal, and the program's end with its code.
[[noreturn]] void Refuse(const Connection& connection, RloginRefusal code, std::string_view text,
                         const std::string& reason) {
  SendRefusal(connection, text, reason);
  SetExitCode(code);
  EndProgram();
}

constexpr std::string_view kDenied = "Access denied.";
constexpr std::string_view kBadHandshake = "Bad RLogin handshake.";
constexpr std::string_view kBusy = "All nodes are busy; please call again later.";

DoorServerSettings ReadSettings(Connection& connection) {
  try {
    return LoadDoorServerSettings(settingsPath);
  } catch (const RuntimeError& failure) {
    // The failure goes on to the error report as well: the sysop must mend the settings.
    SendRefusal(connection, "This door is not available right now.",
                std::string("the settings cannot be used: ") + failure.what());
    SetExitCode(kRefusedNoSettings);
    throw;
  }
}

// Reads the handshake a byte at a time, so that nothing after it is taken from the link.
RloginHandshake TakeHandshake(const Connection& connection) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kRloginHandshakeLimitMs);
  RloginHandshakeDecoder decoder;
  while (decoder.state() == RloginHandshakeDecoder::State::kPartial) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      Refuse(connection, kRefusedTimeout, kBadHandshake, "handshake not complete in time");
    if ((PollEvents(connection.fd, POLLIN, static_cast<int>(left.count())) &
         (POLLIN | POLLHUP | POLLERR)) == 0)
      continue;
    unsigned char byte = 0;
    ssize_t n = read(connection.fd, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0)
      Refuse(connection, kRefusedMalformed, kBadHandshake,
             "connection closed during the handshake");
    decoder.Feed(byte);
  }
  if (decoder.state() == RloginHandshakeDecoder::State::kMalformed)
    Refuse(connection, kRefusedMalformed, kBadHandshake,
           "malformed handshake: " + std::string(decoder.failure()));
  return decoder.handshake();
}

bool AddressAllowed(const CallingSystem& system, const std::string& address) {
  if (system.from.empty()) return true;
  std::optional<IpAddress> peer = ParseIpAddress(address);
  return peer && std::any_of(system.from.begin(), system.from.end(),
                             [&](const AddressRange& range) { return range.Contains(*peer); });
}

int ClaimNodeFor(const Connection& connection, const DoorServerSettings& settings,
                 const CallingSystem& system) {
  NodeClaimOutcome outcome = ClaimNode({.directory = monitor::RunDirectory(),
                                        .machine = settings.machine,
                                        .total = settings.total,
                                        .tag = system.tag,
                                        .systemLimit = system.limit});
  if (outcome.result == NodeClaimResult::kSystemFull)
    Refuse(connection, kRefusedSystemLimit, kBusy,
           "the system has " + std::to_string(system.limit) + " callers on already");
  if (outcome.result == NodeClaimResult::kPoolFull)
    Refuse(connection, kRefusedTotalLimit, kBusy,
           "all " + std::to_string(settings.total) + " nodes are taken");
  return outcome.node;
}

void FillSession(const TaggedName& caller, const RloginHandshake& handshake,
                 const CallingSystem& system, int node) {
  SessionRecord& s = Session;
  s.UserName = caller.name;
  s.CallingSystem = system.tag;
  s.SecurityLevel = system.level;
  s.MinutesAllowed = system.minutes;
  s.NodeNumber = static_cast<Int16>(node);
  s.ComPort = 1;
  s.BaudRate = handshake.speed.empty() ? Text(kRloginDefaultSpeed) : handshake.speed;
  s.LockedRate = s.BaudRate;
  s.ScreenOn = kOn;
  if (TerminalShowsAnsi(handshake.terminalType)) {
    s.AnsiOn = kOn;
    s.ColourOn = kOn;
  }
  s.TimesOn = 1;
  s.LogonTimeText = TimeText().substr(0, 5);
  s.LogonMinute = MinuteOfDay(s.LogonTimeText);
}

}  // namespace

void UseDoorServerSettings(std::string_view dosPath) {
  settingsPath = dosPath.empty() ? Text(kDefaultDoorServerSettings) : Text(dosPath);
}

TaggedName SplitTaggedName(std::string_view serverUser) {
  std::size_t close = serverUser.find(']');
  if (!serverUser.starts_with('[') || close == std::string_view::npos)
    return {"", Trim(serverUser)};
  return {Trim(serverUser.substr(1, close - 1)), Trim(serverUser.substr(close + 1))};
}

bool TerminalShowsAnsi(std::string_view terminalType) {
  const Text type = LowerCase(terminalType);
  if (type.find("ansi") != Text::npos) return true;
  // The VT100 family from the VT100 on (the VT52 has no ANSI) and the terminals that emulate it.
  constexpr std::array<std::string_view, 11> kAnsiTerminals{
      "xterm", "vt1", "vt2", "vt3", "vt4", "linux", "screen", "tmux", "rxvt", "putty", "syncterm"};
  return std::any_of(kAnsiTerminals.begin(), kAnsiTerminals.end(),
                     [&type](std::string_view name) { return type.starts_with(name); });
}

void ReadRloginSession() {
  Session.DropFileType = kRlogin;
  Connection connection;
  connection.fd = ConnectionDescriptor();
  Session.DropFileLink = std::string(kRloginLinkPrefix) + std::to_string(connection.fd);
  connection.address = PeerAddress(connection.fd);
  const DoorServerSettings settings = ReadSettings(connection);
  connection.logPath = settings.log;
  const RloginHandshake handshake = TakeHandshake(connection);
  const TaggedName caller = SplitTaggedName(handshake.serverUser);
  if (!caller.tag.empty()) connection.tag = caller.tag;
  const CallingSystem* system = settings.Find(caller.tag);
  if (!system)
    Refuse(connection, kRefusedUnknownSystem, kDenied,
           caller.tag.empty() ? "no system tag in front of the name" : "unknown system");
  connection.tag = system->tag;
  if (!SecretsMatch(handshake.clientUser, system->secret))
    Refuse(connection, kRefusedWrongSecret, kDenied, "wrong secret");
  if (!AddressAllowed(*system, connection.address))
    Refuse(connection, kRefusedAddress, kDenied, "address not allowed for the system");
  if (caller.name.empty())
    Refuse(connection, kRefusedMalformed, kBadHandshake, "no name after the tag");
  const int node = ClaimNodeFor(connection, settings, *system);
  if (!SendToClient(connection, std::string(1, kRloginAccepted))) {
    LogLine(connection, caller.name + " hung up before the session began");
    EndProgram();
  }
  FillSession(caller, handshake, *system, node);
  LogLine(connection, caller.name + " on node " + std::to_string(node));
}

}  // namespace lintel
