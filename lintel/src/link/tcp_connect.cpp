// Connecting to the BBS's port: the name looked up with getaddrinfo(), each address tried with a
// non-blocking connect() and poll(), so that an address that never answers costs the time limit
// and no more; the socket is put back in blocking mode once connected, as a descriptor the BBS
// hands down would be.
#include "link/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "lintel/numbers.h"

namespace lintel {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool IsPort(std::string_view digits) {
  std::optional<std::int64_t> port = WholeNumber(digits);
  return port && *port >= 1 && *port <= 65535;
}

int MsUntil(SteadyClock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// One address: the socket once connected, or -1 with errno saying why (ETIMEDOUT when the
// deadline came first).
int ConnectOne(const addrinfo& address, SteadyClock::time_point deadline) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    while (error == EINPROGRESS || error == EINTR) {
      pollfd pending{fd, POLLOUT, 0};
      int ready = poll(&pending, 1, MsUntil(deadline));
      if (ready > 0) {
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      } else if (ready == 0) {
        error = ETIMEDOUT;
      } else {
        error = errno == EINTR && MsUntil(deadline) > 0 ? EINTR : ETIMEDOUT;
      }
    }
  }
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::optional<TcpAddress> ParseTcpAddress(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || host.find_first_of("[] ") != std::string_view::npos || !IsPort(port)) {
    return std::nullopt;
  }
  return TcpAddress{std::string(host), std::string(port)};
}

int ConnectTcp(const TcpAddress& address, int limitMs, std::string& failure) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int error = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found)) {
    failure = gai_strerror(error);
    return -1;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  failure = "no address";
  for (const addrinfo* each = found; each; each = each->ai_next) {
    int fd = ConnectOne(*each, deadline);
    if (fd >= 0) return fd;
    failure = std::strerror(errno);
    if (MsUntil(deadline) == 0) break;
  }
  return -1;
}

}  // namespace lintel
