// A loopback port that nobody listens on, for tests of a link that cannot connect: bound for a
// moment to get a free number from the kernel, then closed again.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace lintel::testing {

// "127.0.0.1:PORT" of a port that refuses connections.
inline std::string RefusingLoopbackAddress() {
  int closed = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (closed < 0 || bind(closed, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no loopback port to refuse");
  close(closed);
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace lintel::testing
