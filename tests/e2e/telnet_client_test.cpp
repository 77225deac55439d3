// Shunner behind a real telnet client, as a caller of a telnet BBS reaches it: the system's
// `telnet` runs on a pseudo-terminal that the test reads through a terminal emulator and types
// on, and connects to a loopback port. The test stands in for the BBS: it accepts the
// connection and hands the socket to the door as line 2 of DOOR32.SYS, with telnet handling
// asked for, and nothing else naming the link.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "caller_screen.h"
#include "fakes.h"
#include "pty_client.h"

namespace lintel::testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kEnterPrompt = "Press <ENTER> to Continue";
constexpr int kDoorSocket = 20;  // the descriptor number the door inherits the caller's socket as

// A listening loopback socket on a free port.
struct Listener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd, 1) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no loopback port to listen on";
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(fd); }
  // The client's connection, or -1 when none came within the time.
  int Accept(std::chrono::seconds within) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(within.count() * 1000)) != 1) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// The telnet client on a pseudo-terminal.
class TelnetClient : public PtyClient {
 public:
  // -8: an 8-bit data path both ways, as BBS callers' clients have.
  TelnetClient(int port, bool utf8)
      : PtyClient({"telnet", "-8", "127.0.0.1", std::to_string(port)}, "xterm", utf8) {}
};

struct ClientCase {
  const char* name;
  std::string charset;   // LINTEL_CHARSET, empty for the default
  std::string fileName;  // the file mode C shows
  std::string file;
  std::string shows;  // what the caller's screen then holds, rows joined with "\n"
};
void PrintTo(const ClientCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerBehindTelnet : public ::testing::TestWithParam<ClientCase> {};

// The client negotiates with the door (the door's offers of ECHO and SUPPRESS-GO-AHEAD put it
// in character-at-a-time mode without a local echo, its own offers are refused), sees the file,
// and one key without Enter answers the prompt: a client left in line mode would hold the key
// back until Enter, and one left echoing would show it.
TEST_P(ShunnerBehindTelnet, TheClientNegotiatesSeesTheFileAndAnswersThePrompt) {
  ASSERT_TRUE(OnPath("telnet")) << "no telnet client: scripts/install-deps.sh installs it";
  const ClientCase& c = GetParam();
  ScratchDir dir;
  dir.Write("door.cfg", "DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  dir.Write("sysop.cfg", "C," + c.fileName + "\r\n");
  dir.Write("shunner.lst", "Joe Caller\r\n");
  dir.Write(c.fileName, c.file);
  const std::string door32 =
      "2\n" + std::to_string(kDoorSocket) + "\n38400\nTest BBS\n7\nJoe Caller\nJoe\n30\n55\n1\n1\n";
  dir.Write("DOOR32.SYS", door32);

  Listener listener;
  TelnetClient client(listener.port, !c.charset.empty());
  int connection = listener.Accept(std::chrono::seconds(10));
  ASSERT_GE(connection, 0) << "the telnet client did not connect";

  Child door;
  door.pid = fork();
  if (door.pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    if (connection == kDoorSocket) fcntl(connection, F_SETFD, 0);
    dup2(connection, kDoorSocket);
    int output = open("door.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    unsetenv("LINTEL_LINK");
    setenv("LINTEL_DOOR32_TELNET", "1", 1);
    setenv("LINTEL_CONSOLE", "none", 1);
    if (!c.charset.empty()) setenv("LINTEL_CHARSET", c.charset.c_str(), 1);
    execl(SHUNNER_PATH, "shunner", "door.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(connection);

  const CallerScreen& screen = client.screen();
  ASSERT_TRUE(
      client.ReadUntil([&] { return screen.Text().find(kEnterPrompt) != std::string::npos; },
                       std::chrono::seconds(20)))
      << screen.Text() << "\n"
      << dir.Read("door.out");
  EXPECT_NE(screen.Text().find(c.shows), std::string::npos) << screen.Text();

  client.Type("x");
  EXPECT_TRUE(client.ReadUntil([&] { return door.Exited(); }, std::chrono::seconds(10)))
      << "the key did not end the prompt\n"
      << screen.Text();
  ASSERT_TRUE(WIFEXITED(door.status)) << dir.Read("door.out");
  EXPECT_EQ(WEXITSTATUS(door.status), 0) << dir.Read("door.out");
  EXPECT_EQ(screen.Text().find('x'), std::string::npos) << "the client echoed the key";
  EXPECT_NE(dir.Read("shunner.log").find("Joe Caller"), std::string::npos);
  EXPECT_EQ(dir.Read("DOOR32.SYS"), door32);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, ShunnerBehindTelnet,
    ::testing::Values(
        ClientCase{"CodePage437", "", "WARN.TXT", "Go away, Joe.\r\nNot welcome here.\r\n",
                   "Go away, Joe.\nNot welcome here."},
        ClientCase{"Utf8", "utf8", "WARN.ANS",
                   "\x1b[1;33m\xc9\xcd\xcd\xbb\r\n\xba\xdb\xb1\xba\r\n\xc8\xcd\xcd\xbc\x1b[0m\r\n",
                   "\u2554\u2550\u2550\u2557\n\u2551\u2588\u2592\u2551\n\u255a\u2550\u2550\u255d"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lintel::testing
