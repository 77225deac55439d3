// The door's own connection to the BBS, for BBS software that listens on a port for its doors
// (LINTEL_LINK=tcp:HOST:PORT or telnet:HOST:PORT): the address in the setting, and connecting to
// it within a few seconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lintel {

// How long a connection may take before the address counts as unreachable.
constexpr int kConnectLimitMs = 5000;

struct TcpAddress {
  std::string host;  // a name, an IPv4 address or an IPv6 address (brackets taken off)
  std::string port;  // 1-65535, in digits
};

// The address of "HOST:PORT" (an IPv6 address as "[::1]:PORT"), or nothing when the text has
// another form. The port is the part after the last colon.
std::optional<TcpAddress> ParseTcpAddress(std::string_view text);

// Connects to `address`, trying each address its name stands for (IPv4 and IPv6) in turn until
// `limitMs` have passed. Gives the connected socket (close-on-exec), or -1 with the reason in
// `failure`.
int ConnectTcp(const TcpAddress& address, int limitMs, std::string& failure);

}  // namespace lintel
