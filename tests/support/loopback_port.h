// Loopback ports for tests and benchmarks: a port that was free a moment ago (bound for a moment
// to get a free number from the kernel, then closed again), for a server to listen on or for a
// link that cannot connect; and whether something listens on a port, read from the kernel's
// table so that no connection is made (a connection to a connection manager would start a door).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lintel::testing {

// A loopback port that nobody listened on a moment ago.
inline int FreeLoopbackPort() {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (probe >= 0) close(probe);
    throw std::runtime_error("no free loopback port");
  }
  close(probe);
  return ntohs(address.sin_port);
}

// "127.0.0.1:PORT" of a port that refuses connections.
inline std::string RefusingLoopbackAddress() {
  return "127.0.0.1:" + std::to_string(FreeLoopbackPort());
}

// Whether a socket listens on the IPv4 port, from /proc/net/tcp.
inline bool ListeningOn(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.ends_with(wanted)) return true;  // 0A: LISTEN
  }
  return false;
}

}  // namespace lintel::testing
