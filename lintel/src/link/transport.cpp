// Chooses the transport to the caller by the LINTEL_LINK setting: unset, the serial device of
// the COM port; a path, that serial device; "stdio", standard input and output; "fd:N", an
// inherited descriptor; "telnet:N", the same with the telnet protocol; "tcp:HOST:PORT" and
// "telnet:HOST:PORT", a connection the door makes to the BBS. A drop file that names the caller's
// descriptor (DOOR32.SYS) stands in for an unset LINTEL_LINK, and one that names none for a
// remote caller fails here, as the link is opened. Tests put in a factory. Also whether a
// descriptor (standard error) is the caller's link.
#include "lintel/transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "link/fd_transport.h"
#include "link/rlogin_transport.h"
#include "link/serial_transport.h"
#include "link/tcp_connect.h"
#include "link/telnet_transport.h"
#include "link/utf8_transport.h"
#include "lintel/errors.h"
#include "lintel/numbers.h"
#include "os/descriptor_io.h"

namespace lintel {

namespace {

TransportFactory& InstalledFactory() {
  static TransportFactory factory;
  return factory;
}

// What the drop file left to be raised in place of its link (SetDropFileLinkFailure).
std::optional<RuntimeError>& DropFileLinkFailure() {
  static std::optional<RuntimeError> failure;
  return failure;
}

// LINTEL_LINK when set, else the link the drop file named. A door server's connection, on which
// start-up took the RLogin handshake, stays the link whatever LINTEL_LINK says.
std::string LinkSetting() {
  if (Session.DropFileLink.starts_with(kRloginLinkPrefix)) return Session.DropFileLink;
  const char* setting = std::getenv("LINTEL_LINK");
  return setting && *setting ? setting : Session.DropFileLink;
}

// The base addresses of the four standard UARTs, which some BBS software writes in place of the
// port number.
constexpr struct {
  Int16 address;
  Int16 port;
} kUartAddresses[] = {{0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}};

// The number N of a setting "fd:N", "telnet:N" or "rlogin:N", when it is one and N is a whole
// number.
std::optional<std::int64_t> NumberOfDescriptorLink(std::string_view link) {
  for (std::string_view prefix :
       {std::string_view("fd:"), std::string_view("telnet:"), kRloginLinkPrefix}) {
    if (link.starts_with(prefix)) return WholeNumber(link.substr(prefix.size()));
  }
  return std::nullopt;
}

// The descriptor number of a setting "<prefix>N", or nothing when the setting has another form.
std::optional<int> DescriptorIn(const std::string& link, std::string_view prefix) {
  if (!link.starts_with(prefix)) return std::nullopt;
  std::optional<std::int64_t> fd = NumberOfDescriptorLink(link);
  if (!fd || *fd > std::numeric_limits<int>::max()) {
    RaiseError(kDeviceUnavailable, 0, "LINTEL_LINK=" + link + ": not a descriptor number");
  }
  return static_cast<int>(*fd);
}

int OpenDescriptor(const std::string& link, int fd) {
  if (fcntl(fd, F_GETFD) < 0) {
    RaiseError(kDeviceUnavailable, 0, "LINTEL_LINK=" + link + ": descriptor is not open");
  }
  return fd;
}

// The socket connected to the address of a setting "<prefix>HOST:PORT", or -1 when the setting
// has another form ("telnet:N" has no second colon). A port that takes no connection is a
// run-time failure.
int ConnectionIn(const std::string& link, std::string_view prefix) {
  if (!link.starts_with(prefix)) return -1;
  std::string_view rest = std::string_view(link).substr(prefix.size());
  if (prefix == "telnet:" && rest.find(':') == std::string_view::npos) return -1;
  std::optional<TcpAddress> address = ParseTcpAddress(rest);
  if (!address) {
    RaiseError(kDeviceUnavailable, 0,
               "LINTEL_LINK=" + link + ": expected " + std::string(prefix) + "HOST:PORT");
  }
  std::string failure;
  int fd = ConnectTcp(*address, kConnectLimitMs, failure);
  if (fd < 0) {
    RaiseError(kDeviceUnavailable, 0,
               "LINTEL_LINK=" + link + ": cannot connect to " + std::string(rest) + ": " + failure);
  }
  return fd;
}

// The drop file's COM port, which is no link at all for a caller on a socket: a failure of its
// device says what the sysop must set.
std::unique_ptr<Transport> OpenDropFilePort(Int16 comPort) {
  const std::string device = SerialDeviceOf(comPort);
  try {
    return std::make_unique<SerialTransport>(device);
  } catch (const RuntimeError& failure) {
    throw RuntimeError(failure.code(), failure.location(),
                       std::string(failure.what()) + "; " + std::string(kDropFilePortAdvice));
  }
}

std::unique_ptr<Transport> OpenLink(Int16 comPort) {
  std::string link = LinkSetting();
  if (link.empty()) {
    if (DropFileLinkFailure()) throw *DropFileLinkFailure();
    return OpenDropFilePort(comPort);
  }
  if (link.front() == '/') return std::make_unique<SerialTransport>(link);
  if (link == "stdio") return std::make_unique<FdTransport>(0, 1);
  if (int fd = ConnectionIn(link, "tcp:"); fd >= 0) {
    return std::make_unique<FdTransport>(OwnedSocket{fd});
  }
  if (int fd = ConnectionIn(link, "telnet:"); fd >= 0) {
    return std::make_unique<TelnetTransport>(std::make_unique<FdTransport>(OwnedSocket{fd}));
  }
  if (auto fd = DescriptorIn(link, "fd:")) {
    return std::make_unique<FdTransport>(OpenDescriptor(link, *fd), *fd);
  }
  if (auto fd = DescriptorIn(link, "telnet:")) {
    int open = OpenDescriptor(link, *fd);
    return std::make_unique<TelnetTransport>(std::make_unique<FdTransport>(open, open));
  }
  if (auto fd = DescriptorIn(link, kRloginLinkPrefix)) {
    int open = OpenDescriptor(link, *fd);
    return std::make_unique<RloginTransport>(std::make_unique<FdTransport>(open, open));
  }
  RaiseError(kDeviceUnavailable, 0,
             "LINTEL_LINK=" + link +
                 ": expected a device path, stdio, fd:N, telnet:N, tcp:HOST:PORT or "
                 "telnet:HOST:PORT");
}

}  // namespace

std::string SerialDeviceOf(Int16 comPort) {
  for (const auto& uart : kUartAddresses) {
    if (comPort == uart.address) comPort = uart.port;
  }
  if (comPort < 1) {
    RaiseError(kDeviceUnavailable, 0, "no serial device for COM port " + std::to_string(comPort));
  }
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::unique_ptr<Transport> OpenTransport(Int16 comPort) {
  if (InstalledFactory()) return InstalledFactory()(comPort);
  return InCallersCharset(OpenLink(comPort));
}

void UseTransportFactory(TransportFactory factory) {
  InstalledFactory() = std::move(factory);
}

void SetDropFileLinkFailure(std::optional<RuntimeError> failure) {
  DropFileLinkFailure() = std::move(failure);
}

std::optional<std::string> DropFileSerialDevice(Int16 comPort) {
  if (!LinkSetting().empty() || DropFileLinkFailure()) return std::nullopt;
  return SerialDeviceOf(comPort);
}

bool ReachesTheCaller(int fd) {
  const std::string link = LinkSetting();
  if (link == "stdio") return SameFile(fd, 0) || SameFile(fd, 1);
  if (link.starts_with("/")) {
    // O_PATH looks the device up without opening it, so a terminal or modem is not disturbed.
    int device = open(link.c_str(), O_PATH | O_CLOEXEC);
    bool same = device >= 0 && SameFile(fd, device);
    if (device >= 0) close(device);
    return same;
  }
  std::optional<std::int64_t> number = NumberOfDescriptorLink(link);
  return number && *number <= std::numeric_limits<int>::max() &&
         SameFile(fd, static_cast<int>(*number));
}

std::optional<int> DescriptorOfFdLink(const std::string& link) {
  return DescriptorIn(link, "fd:");
}

bool LinkUsesStdio() {
  std::string link = LinkSetting();
  if (link == "stdio") return true;
  std::optional<std::int64_t> fd = NumberOfDescriptorLink(link);
  return fd && *fd <= kLastStandardDescriptor;
}

}  // namespace lintel
