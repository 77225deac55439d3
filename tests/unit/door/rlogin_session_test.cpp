// The RLogin session source in the process, over a socket pair: start-up with RLOGIN on the
// configuration's first line fills the session from the handshake and the door server's
// settings and answers with a NUL; each refusal is a table row with its text to the client, its
// log line and its exit code; the tag and name split and the terminal types that show ANSI.
#include "door/rlogin_session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../monitor/node_claimer.h"
#include "captured_stderr.h"
#include "child_process.h"
#include "door/error_trap.h"
#include "fakes.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/session.h"
#include "scoped_env.h"
#include "timed_read.h"

namespace lintel {
namespace {

using namespace std::string_literals;
using testing::ScopedEnv;

constexpr const char* kSettings =
    "total 2\n"
    "system DOVE\n"
    "secret pw1\n"
    "minutes 45\n"
    "level 20\n"
    "limit 1\n"
    "system NEAR\n"
    "secret pw2\n"
    "from 127.0.0.1\n";

class RloginSessionTest : public testing::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    runDir_.emplace("LINTEL_RUNDIR", (dir.path() / "run").c_str());
    dir.Write("door.cfg", JoinCrLf({"rlogin", "Door Server", "Sam", "Sysop", "server.cfg"}));
    WriteSettings(kSettings);
    Reconnect();
  }
  void TearDown() override {
    Disconnect();
    ReleaseNode();
    FrameworkTest::TearDown();
  }

  // A new connection for the next start-up, which finds the program as it starts.
  void Reconnect() {
    Disconnect();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    link_.emplace("LINTEL_LINK", ("fd:" + std::to_string(fds_[0])).c_str());
    ResetSession();
    ResetExitCode();
  }
  void Disconnect() {
    for (int& fd : fds_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

  void WriteSettings(const std::string& text, mode_t mode = 0600) {
    dir.Write("server.cfg", text);
    ASSERT_EQ(chmod("server.cfg", mode), 0);
  }
  void ClientSends(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void ClientHangsUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // What the door sent the client so far.
  std::string ClientReceived() {
    std::string received;
    char buffer[256];
    ssize_t n;
    while ((n = testing::ReadWithin(fds_[1], buffer, sizeof(buffer),
                                    std::chrono::milliseconds(50))) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
    return received;
  }
  // StartUp on door.cfg: the exit code when it ended the program, nothing when it returned.
  std::optional<int> Start() {
    Session.CommandTail = "DOOR.CFG";
    try {
      WithErrorTrap(StartUp);
    } catch (const DoorExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  int fds_[2] = {-1, -1};

 private:
  std::optional<ScopedEnv> link_;
  std::optional<ScopedEnv> runDir_;
};

TEST_F(RloginSessionTest, FillsTheSessionFromTheHandshakeAndTheSystemsSettings) {
  ClientSends("\0pw1\0[DOVE]Joe Caller\0ansi-bbs/115200\0"s);
  testing::CapturedStderr log;
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(ClientReceived(), "\0"s);
  EXPECT_EQ(Session.DropFileType, kRlogin);
  EXPECT_EQ(Session.UserName, "Joe Caller");
  EXPECT_EQ(Session.FirstName, "Joe");
  EXPECT_EQ(Session.CallingSystem, "DOVE");
  EXPECT_EQ(Session.SecurityLevel, 20);
  EXPECT_EQ(Session.MinutesAllowed, 45);
  EXPECT_EQ(Session.BaudRate, "115200");
  EXPECT_EQ(Session.AnsiOn, kOn);
  EXPECT_EQ(Session.LocalMode, 0);
  EXPECT_EQ(Session.NodeNumber, 1);
  EXPECT_EQ(Session.BbsName, "Door Server");
  EXPECT_EQ(Session.DropFileLink, "rlogin:" + std::to_string(fds_[0]));
  EXPECT_EQ(line->opens, 1);  // the link, opened as for any remote caller
  EXPECT_EQ(log.Text(), "Lintel: RLogin from local, system DOVE: Joe Caller on node 1\n");
}

TEST_F(RloginSessionTest, AHandshakeWithoutSpeedOrAnsiTerminal) {
  ClientSends("\0pw1\0[dove] Ann\0dumb\0"s);
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(Session.UserName, "Ann");
  EXPECT_EQ(Session.CallingSystem, "DOVE");  // as the settings write it
  EXPECT_EQ(Session.BaudRate, "38400");
  EXPECT_EQ(Session.AnsiOn, kOff);
}

TEST_F(RloginSessionTest, TheDefaultSettingsFileIsTheDoorsDirectorys) {
  dir.Write("door.cfg", JoinCrLf({"RLOGIN", "Door Server", "Sam", "Sysop"}));
  WriteSettings("system X\nsecret s\n");
  ASSERT_EQ(rename("server.cfg", "doorserver.cfg"), 0);
  ClientSends("\0s\0[X]Ann\0ansi\0"s);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(Session.CallingSystem, "X");
}

// Each refusal: what the client sent, its text, its reason in the log and its exit code.
TEST_F(RloginSessionTest, RefusesBeforeAnySessionStarts) {
  struct Case {
    std::string handshake;
    bool hangUp;
    std::string text;
    std::string reason;
    int exitCode;
  } cases[] = {
      {"\0pw2\0[DOVE]Joe\0ansi\0"s, false, "Access denied.", "system DOVE: refused, wrong secret",
       kRefusedWrongSecret},
      {"\0pw\0[DOVE]Joe\0ansi\0"s, false, "Access denied.", "system DOVE: refused, wrong secret",
       kRefusedWrongSecret},
      {"\0pw11\0[DOVE]Joe\0ansi\0"s, false, "Access denied.", "system DOVE: refused, wrong secret",
       kRefusedWrongSecret},
      {"\0pw1\0[WEST]Joe\0ansi\0"s, false, "Access denied.", "system WEST: refused, unknown system",
       kRefusedUnknownSystem},
      {"\0pw1\0Joe\0ansi\0"s, false, "Access denied.",
       "system -: refused, no system tag in front of the name", kRefusedUnknownSystem},
      {"\0pw2\0[NEAR]Joe\0ansi\0"s, false, "Access denied.",
       "system NEAR: refused, address not allowed for the system", kRefusedAddress},
      {"\0pw1\0[DOVE]\0ansi\0"s, false, "Bad RLogin handshake.",
       "system DOVE: refused, no name after the tag", kRefusedMalformed},
      {"hello\r\n", false, "Bad RLogin handshake.",
       "system -: refused, malformed handshake: does not begin with a NUL", kRefusedMalformed},
      {"\0"s + std::string(200, 'x'), false, "Bad RLogin handshake.",
       "system -: refused, malformed handshake: client user too long", kRefusedMalformed},
      {"\0pw1\0[DOVE]Jo"s, true, "", "system -: refused, connection closed during the handshake",
       kRefusedMalformed},
  };
  for (const Case& c : cases) {
    Reconnect();
    ClientSends(c.handshake);
    if (c.hangUp) ClientHangsUp();
    testing::CapturedStderr log;
    EXPECT_EQ(Start(), c.exitCode) << c.reason;
    if (!c.hangUp) {
      EXPECT_EQ(ClientReceived(), "\x01" + c.text + "\r\n") << c.reason;
    }
    EXPECT_EQ(log.Text(), "Lintel: RLogin from local, " + c.reason + "\n");
    EXPECT_EQ(log.Text().find("pw1"), std::string::npos);
    EXPECT_EQ(Session.NodeNumber, 0) << c.reason;  // no session began
  }
}

TEST_F(RloginSessionTest, TheSettingsLogFileGetsEachLineWithItsTime) {
  WriteSettings("log logs/server.log\nsystem DOVE\nsecret pw1\n");
  dir.Write("logs/server.log", "earlier line\r\n");
  ClientSends("\0nope\0[DOVE]Joe\0ansi\0"s);
  testing::CapturedStderr log;
  EXPECT_EQ(Start(), kRefusedWrongSecret);
  EXPECT_EQ(dir.Read("logs/server.log"),
            "earlier line\r\n12-20-1994 13:05:09 RLogin from local, system DOVE: refused, wrong "
            "secret\r\n");
  EXPECT_EQ(log.Text(), "Lintel: RLogin from local, system DOVE: refused, wrong secret\n");
}

TEST_F(RloginSessionTest, ASilentClientIsRefusedAfterTheHandshakesTime) {
  ClientSends("\0pw1\0[DO"s);
  testing::CapturedStderr log;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Start(), kRefusedTimeout);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(kRloginHandshakeLimitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(kRloginHandshakeLimitMs + 3000));
  EXPECT_EQ(ClientReceived(),
            "\x01"
            "Bad RLogin handshake.\r\n");
  EXPECT_EQ(log.Text(),
            "Lintel: RLogin from local, system -: refused, handshake not complete in time\n");
}

TEST_F(RloginSessionTest, RefusesOverTheSystemsAndTheTotalLimit) {
  // DOVE may have one caller on, the machine two.
  NodeRequest held{.directory = (dir.path() / "run").string(),
                   .machine = 0,
                   .total = 2,
                   .tag = "DOVE",
                   .systemLimit = 1};
  std::optional<testing::Claimer> other(held);
  ASSERT_EQ(other->said(), "node 1");
  ClientSends("\0pw1\0[DOVE]Joe\0ansi\0"s);
  testing::CapturedStderr log;
  EXPECT_EQ(Start(), kRefusedSystemLimit);
  EXPECT_EQ(ClientReceived(),
            "\x01"
            "All nodes are busy; please call again later.\r\n");
  EXPECT_EQ(log.Text(),
            "Lintel: RLogin from local, system DOVE: refused, the system has 1 callers on "
            "already\n");
  other.reset();

  Reconnect();
  WriteSettings("total 1\nsystem DOVE\nsecret pw1\nsystem FSX\nsecret pw3\n");
  held.total = 1;
  other.emplace(held);
  ASSERT_EQ(other->said(), "node 1");
  ClientSends("\0pw3\0[FSX]Ann\0ansi\0"s);
  EXPECT_EQ(Start(), kRefusedTotalLimit);
  EXPECT_EQ(ClientReceived(),
            "\x01"
            "All nodes are busy; please call again later.\r\n");
}

TEST_F(RloginSessionTest, ASettingsFileOthersMayReadIsRefusedAndReported) {
  WriteSettings(kSettings, 0644);
  ClientSends("\0pw1\0[DOVE]Joe\0ansi\0"s);
  testing::CapturedStderr log;
  EXPECT_EQ(Start(), kRefusedNoSettings);
  EXPECT_EQ(ClientReceived(),
            "\x01"
            "This door is not available right now.\r\n");
  EXPECT_NE(log.Text().find("RLogin from local, system -: refused, the settings cannot be used: "
                            "Door server settings "),
            std::string::npos)
      << log.Text();
  EXPECT_NE(dir.Read("LINTEL.ERR").find("ERROR #  70  in Line 140"), std::string::npos);
}

// systemd's socket activation with Accept=yes passes the connection as descriptor 3, with
// LISTEN_PID naming the door's process; the variables are not passed on to what the door runs.
// LISTEN_FDS meant for another process (an inherited environment) is not the door's.
TEST_F(RloginSessionTest, TakesTheConnectionSystemdPasses) {
  ClientSends("\0pw1\0[DOVE]Joe\0ansi\0"s);
  for (bool forThisProcess : {true, false}) {
    testing::ChildOutcome outcome = testing::InChild([&] {
      ScopedEnv noLink("LINTEL_LINK", nullptr);
      ScopedEnv fds("LISTEN_FDS", "1");
      ScopedEnv pid("LISTEN_PID", std::to_string(getpid() + (forThisProcess ? 0 : 1)).c_str());
      if (dup2(fds_[0], 3) != 3) return;
      std::optional<int> exit = Start();
      RaiseError(kIllegalFunctionCall, 0,
                 Session.DropFileLink + (std::getenv("LISTEN_PID") ? " kept" : " unset") +
                     (exit ? " exit " + std::to_string(*exit) : ""));
    });
    if (forThisProcess) {
      EXPECT_EQ(outcome.detail, "rlogin:3 unset");
    } else {
      // Standard input (the test's own) is no socket: a run-time failure ends the door.
      EXPECT_EQ(outcome.detail, " kept exit 0");
    }
  }
  EXPECT_EQ(ClientReceived(), "\0"s);
}

TEST_F(RloginSessionTest, TheConnectionMustBeASocket) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ScopedEnv pipeLink("LINTEL_LINK", ("fd:" + std::to_string(pipeFds[0])).c_str());
  EXPECT_EQ(Start(), 0);
  EXPECT_NE(dir.Read("LINTEL.ERR").find("ERROR #  68  in Line 140"), std::string::npos);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(RloginSession, SplitsTheTagFromTheName) {
  struct Case {
    const char* serverUser;
    const char* tag;
    const char* name;
  } cases[] = {
      {"[DOVE]Joe Caller", "DOVE", "Joe Caller"},
      {"[DOVE] Joe Caller ", "DOVE", "Joe Caller"},
      {"[ dove ]joe", "dove", "joe"},
      {"Joe Caller", "", "Joe Caller"},
      {"[DOVE", "", "[DOVE"},
      {"x[DOVE]Joe", "", "x[DOVE]Joe"},
      {"[]Joe", "", "Joe"},
      {"[DOVE]", "DOVE", ""},
      {"[A]B]C", "A", "B]C"},
  };
  for (const Case& c : cases) {
    TaggedName split = SplitTaggedName(c.serverUser);
    EXPECT_EQ(split.tag, c.tag) << c.serverUser;
    EXPECT_EQ(split.name, c.name) << c.serverUser;
  }
}

TEST(RloginSession, TerminalTypesThatShowAnsi) {
  for (const char* type :
       {"ansi", "ANSI", "ansi-bbs", "pc-ansi", "xterm", "xterm-256color", "vt100", "VT102", "vt220",
        "linux", "screen", "tmux-256color", "rxvt-unicode", "putty", "syncterm"})
    EXPECT_TRUE(TerminalShowsAnsi(type)) << type;
  for (const char* type : {"", "dumb", "tty", "ascii", "network", "unknown", "vt52"})
    EXPECT_FALSE(TerminalShowsAnsi(type)) << type;
}

}  // namespace
}  // namespace lintel
