// The address of a tcp: or telnet: link setting, and connecting to it: a port that listens, one
// that refuses, and every address a name stands for tried in turn.
#include "link/tcp_connect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "timed_read.h"

namespace lintel {
namespace {

TEST(TcpAddress, FormsOfTheSetting) {
  struct Case {
    const char* text;
    std::optional<TcpAddress> address;
  } cases[] = {
      {"127.0.0.1:2323", TcpAddress{"127.0.0.1", "2323"}},
      {"localhost:1", TcpAddress{"localhost", "1"}},
      {"bbs.example.org:65535", TcpAddress{"bbs.example.org", "65535"}},
      {"[::1]:23", TcpAddress{"::1", "23"}},
      {"::1:23", TcpAddress{"::1", "23"}},  // the port is after the last colon
      {"", std::nullopt},
      {"2323", std::nullopt},
      {"localhost", std::nullopt},
      {"localhost:", std::nullopt},
      {":2323", std::nullopt},
      {"localhost:0", std::nullopt},
      {"localhost:65536", std::nullopt},
      {"localhost:99999999999", std::nullopt},
      {"localhost:-1", std::nullopt},
      {"localhost:+23", std::nullopt},
      {"localhost:23x", std::nullopt},
      {"[]:23", std::nullopt},
      {"[::1:23", std::nullopt},
      {"bbs host:23", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<TcpAddress> got = ParseTcpAddress(c.text);
    ASSERT_EQ(got.has_value(), c.address.has_value());
    if (!got) continue;
    EXPECT_EQ(got->host, c.address->host);
    EXPECT_EQ(got->port, c.address->port);
  }
}

// A socket listening on a free port of the IPv4 or IPv6 loopback address.
struct Listener {
  int fd = -1;
  int port = 0;
  explicit Listener(int family) {
    fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (family == AF_INET) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(address);
      v4.sin_family = AF_INET;
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof v4;
    } else {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
      v6.sin6_family = AF_INET6;
      v6.sin6_addr = in6addr_loopback;
      size = sizeof v6;
    }
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                   : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// Connected in both families; "localhost" may stand for ::1 before 127.0.0.1, and a refusal by
// the first address goes on to the next.
TEST(TcpConnect, ConnectsToAListeningPort) {
  Listener v4(AF_INET), v6(AF_INET6);
  struct Case {
    std::string host;
    const Listener& listener;
  } cases[] = {{"127.0.0.1", v4}, {"::1", v6}, {"localhost", v4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string failure;
    int fd = ConnectTcp({c.host, std::to_string(c.listener.port)}, kConnectLimitMs, failure);
    ASSERT_GE(fd, 0) << failure;
    int peer = accept(c.listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(write(fd, "hi", 2), 2);
    char got[2];
    EXPECT_EQ(testing::ReadWithin(peer, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "hi");
    close(fd);
    close(peer);
  }
}

TEST(TcpConnect, AClosedPortIsRefused) {
  Listener closed(AF_INET);
  const std::string port = std::to_string(closed.port);
  closed.Close();
  std::string failure;
  EXPECT_EQ(ConnectTcp({"127.0.0.1", port}, kConnectLimitMs, failure), -1);
  EXPECT_EQ(failure, "Connection refused");
}

// An address that does not answer costs the time limit and no more: a documentation address
// (TEST-NET-1) is never routed, so it either times out or is unreachable at once.
TEST(TcpConnect, AnAddressThatDoesNotAnswerGivesUpAtTheLimit) {
  std::string failure;
  EXPECT_EQ(ConnectTcp({"192.0.2.1", "23"}, 200, failure), -1);
  EXPECT_FALSE(failure.empty());
}

}  // namespace
}  // namespace lintel
