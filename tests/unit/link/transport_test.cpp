// Which transport LINTEL_LINK chooses: descriptors, telnet, serial devices (and the device of a
// COM port number or UART address), a connection to the BBS's port, and the settings and ports
// that cannot be opened.
#include "lintel/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "link/telnet_codec.h"
#include "lintel/errors.h"
#include "loopback_port.h"
#include "timed_read.h"

namespace lintel {
namespace {

class SerialLinkSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("LINTEL_LINK")) old_ = old;
    UseTransportFactory(nullptr);
  }
  void TearDown() override { Set(old_ ? old_->c_str() : nullptr); }
  static void Set(const char* link) {
    if (link) {
      setenv("LINTEL_LINK", link, 1);
    } else {
      unsetenv("LINTEL_LINK");
    }
  }
  static std::string ReadPeer(int fd) {
    char got[64];
    ssize_t count = testing::ReadWithin(fd, got, sizeof got);
    return count > 0 ? std::string(got, static_cast<std::size_t>(count)) : "";
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(SerialLinkSetting, SettingsThatCannotBeOpenedRaiseTheirError) {
  struct Case {
    const char* link;  // nullptr: unset
    Int16 port;
    Int16 code;
    const char* named;  // a text the detail must hold
  } cases[] = {
      {nullptr, 0, kDeviceUnavailable, "COM port 0"},
      {nullptr, -2, kDeviceUnavailable, "COM port -2"},
      {"", 0, kDeviceUnavailable, "COM port 0"},
      {nullptr, 1017, kFileNotFound, "/dev/ttyS1016"},
      // The drop file's port is no link for a caller on a socket: the sysop is told what to set.
      {nullptr, 1017, kFileNotFound, "; a caller on a socket or on standard I/O needs LINTEL_LINK"},
      {"/nonexistent/modem", 1, kFileNotFound, "/nonexistent/modem"},
      {"modem", 1, kDeviceUnavailable, "LINTEL_LINK=modem"},
      {"STDIO", 1, kDeviceUnavailable, "LINTEL_LINK=STDIO"},
      {"fd:", 1, kDeviceUnavailable, "fd:"},
      {"fd:x", 1, kDeviceUnavailable, "fd:x"},
      {"fd:-1", 1, kDeviceUnavailable, "fd:-1"},
      {"fd:3x", 1, kDeviceUnavailable, "fd:3x"},
      {"fd:99999999999", 1, kDeviceUnavailable, "fd:99999999999"},
      {"fd:4000", 1, kDeviceUnavailable, "not open"},
      {"telnet:", 1, kDeviceUnavailable, "telnet:"},
      {"telnet:4000", 1, kDeviceUnavailable, "not open"},
      {"tcp:", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"tcp:2323", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"tcp:localhost:", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"tcp::2323", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"tcp:localhost:0", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"tcp:localhost:65536", 1, kDeviceUnavailable, "expected tcp:HOST:PORT"},
      {"telnet:localhost:", 1, kDeviceUnavailable, "expected telnet:HOST:PORT"},
      {"telnet::23", 1, kDeviceUnavailable, "expected telnet:HOST:PORT"},
      {"TCP:localhost:23", 1, kDeviceUnavailable, "tcp:HOST:PORT or telnet:HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link ? c.link : "(unset)");
    Set(c.link);
    try {
      OpenTransport(c.port);
      ADD_FAILURE() << "opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

// COM port numbers and the UART base addresses some BBS software writes in their place.
TEST(SerialDeviceOfPort, PortsAndUartAddresses) {
  struct Case {
    Int16 port;
    const char* device;
  } cases[] =
      {
          {1, "/dev/ttyS0"},        {2, "/dev/ttyS1"},     {4, "/dev/ttyS3"},
          {5, "/dev/ttyS4"},        {16, "/dev/ttyS15"},   {0x3F8, "/dev/ttyS0"},
          {0x2F8, "/dev/ttyS1"},    {0x3E8, "/dev/ttyS2"}, {0x2E8, "/dev/ttyS3"},
          {0x3F9, "/dev/ttyS1016"},  // no standard address: a port number as any other
      };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDeviceOf(c.port), c.device) << "port " << c.port;
  }
}

TEST_F(SerialLinkSetting, FdAndTelnetUseTheInheritedDescriptor) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string number = std::to_string(fds[0]);
  struct Case {
    std::string link;
    std::string sent;
  } cases[] = {
      {"fd:" + number, "a\xff"},
      {"telnet:" + number, TelnetOffer() + "a\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Set(c.link.c_str());
    auto transport = OpenTransport(0);
    EXPECT_EQ(transport->PollFd(), fds[0]);
    ASSERT_TRUE(transport->Send("a\xff"));
    EXPECT_EQ(ReadPeer(fds[1]), c.sent);
  }
  close(fds[0]);
  close(fds[1]);
}

// The door connects to the BBS's port; the connection is the caller's link, plain or telnet, and
// the door closes it when the link ends.
TEST_F(SerialLinkSetting, TcpAndTelnetConnectToTheBbsPort) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  struct Case {
    std::string link;
    std::string sent;
  } cases[] = {
      {"tcp:127.0.0.1:" + port, "a\xff"},
      {"telnet:127.0.0.1:" + port, TelnetOffer() + "a\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Set(c.link.c_str());
    auto transport = OpenTransport(1);
    int bbs = accept(listener, nullptr, nullptr);
    ASSERT_GE(bbs, 0);
    ASSERT_TRUE(transport->Send("a\xff"));
    EXPECT_EQ(ReadPeer(bbs), c.sent);
    ASSERT_EQ(write(bbs, "y", 1), 1);
    pollfd arrived{transport->PollFd(), POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);
    EXPECT_EQ(transport->ReadByte(), 'y');
    transport.reset();
    EXPECT_EQ(ReadPeer(bbs), "");  // end of file: the door's end is closed
    close(bbs);
  }
  close(listener);
}

// A port nobody listens on is a run-time failure that names the address and the reason.
TEST_F(SerialLinkSetting, APortThatRefusesIsARunTimeFailure) {
  const std::string target = testing::RefusingLoopbackAddress();
  Set(("tcp:" + target).c_str());
  try {
    OpenTransport(1);
    ADD_FAILURE() << "connected";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), kDeviceUnavailable);
    EXPECT_NE(
        std::string(error.what()).find("cannot connect to " + target + ": Connection refused"),
        std::string::npos)
        << error.what();
  }
}

TEST_F(SerialLinkSetting, StdioUsesStandardInput) {
  Set("stdio");
  EXPECT_EQ(OpenTransport(0)->PollFd(), 0);
}

TEST_F(SerialLinkSetting, ADevicePathOpensThatDeviceInRawMode) {
  int master, slave;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  Set(name);
  {
    auto transport = OpenTransport(3);
    termios now{};
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    EXPECT_EQ(now.c_lflag & ICANON, 0u);
    ASSERT_TRUE(transport->Send("ok"));
    EXPECT_EQ(ReadPeer(master), "ok");
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  close(master);
  close(slave);
}

TEST_F(SerialLinkSetting, StdioIsNamedByItsForms) {
  struct Case {
    const char* link;
    bool stdio;
  } cases[] = {
      {nullptr, false}, {"stdio", true},     {"fd:0", true},        {"fd:1", true},
      {"fd:2", true},   {"telnet:0", true},  {"telnet:1", true},    {"telnet:2", true},
      {"fd:3", false},  {"telnet:3", false}, {"fd:10", false},      {"fd:x", false},
      {"STDIO", false}, {"/dev/tty", false}, {"/dev/ttyS0", false},
  };
  for (const Case& c : cases) {
    Set(c.link);
    EXPECT_EQ(LinkUsesStdio(), c.stdio) << (c.link ? c.link : "(unset)");
  }
}

}  // namespace
}  // namespace lintel
