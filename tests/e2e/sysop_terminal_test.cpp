// The sysop at the door's own terminal: the built shunner with its sysop's console on a
// pseudo-terminal that the test types on and reads back through libvterm, the caller on a
// socket. The door waits in mode "C"'s press-Enter prompt while the sysop uses the keys: the
// legend, time given, chat, the shell, and the end of the call.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "shunner_process.h"
#include "sysop_keys.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = sysop::kEsc.xterm;
const std::string kF10 = sysop::kF10.xterm;
const std::string kF5 = sysop::kF5.xterm;
const std::string kF8 = sysop::kF8.xterm;
const std::string kHome = sysop::kHome.xterm;
const std::string kUp = sysop::kUp.xterm;

const std::string kEnterPrompt = "Press <ENTER> to Continue";
const std::string kFileLine = "And stay away.";

class SysopTerminalEndToEnd : public ::testing::Test {
 protected:
  // A listed caller with 60 minutes left, and mode C: the file, then the prompt the door waits in.
  void SetUp() override { WriteListedCallerInModeC(dir, kFileLine); }

  // Runs the door through the steps; every step must be reached and the door end by itself.
  DoorOutcome Run(const std::vector<DoorStep>& steps,
                  const std::map<std::string, std::string>& env = {}) {
    ShunnerProcess run;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.sysopTerminal = true;
    run.steps = steps;
    run.env = env;
    run.timeout = std::chrono::seconds(30);
    return RunDoorToItsEnd(run);
  }

  // What a side received up to its door's screen at the end: for the sysop, up to where the
  // door gives the terminal back.
  static std::string ToTheEnd(const DoorOutcome& outcome, Side side) {
    if (side == Side::kCaller) return outcome.callerReceived;
    return outcome.sysopReceived.substr(0, outcome.sysopReceived.rfind("\x1b[?1049l"));
  }
  // What a side received up to and with the first `text`.
  static std::string UpTo(const DoorOutcome& outcome, Side side, const std::string& text) {
    const std::string& bytes =
        side == Side::kCaller ? outcome.callerReceived : outcome.sysopReceived;
    std::size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return bytes.substr(0, at == std::string::npos ? 0 : at + text.size());
  }
  // Mode C's file, as the caller was shown it before the sysop's key.
  static void ExpectTheFileShown(const CallerScreen& screen) {
    EXPECT_EQ(screen.Row(1), "Go away.");
    EXPECT_EQ(screen.Row(2), kFileLine);
    EXPECT_EQ(screen.Row(3), "");
  }

  ScratchDir dir;
};

TEST_F(SysopTerminalEndToEnd, HomeShowsTheLegendAndHomeAgainTheStatusLine) {
  Run({
      {.waitFor = kEnterPrompt, .sysopTypes = kHome},
      {.waitFor = "F8=Dump  F9=Display  F10=Chat",
       .on = Side::kSysop,
       .seen = Seen::kScreen,
       .sysopTypes = kHome},
      {.waitFor = "HOME=Help", .on = Side::kSysop, .seen = Seen::kScreen, .callerTypes = "\r"},
  });
}

// The minutes left (columns 71 to 73 of row 25, after "HOME=Help" in columns 60 to 68) show the
// five minutes more, 65 of the 60 the caller came with, as soon as the key is pressed.
TEST_F(SysopTerminalEndToEnd, UpGivesFiveMinutesOnTheStatusLineAtOnce) {
  // The door's minutes left must not also change by the clock's next minute meanwhile.
  while (SecondsOfDay() % 60 >= 45) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Run({
      {.waitFor = kEnterPrompt, .sysopTypes = kUp},
      {.waitFor = "HOME=Help   65", .on = Side::kSysop, .seen = Seen::kScreen, .callerTypes = "\r"},
  });
  // DOOR.SYS line 19 gets the minutes left back.
  std::vector<std::string> doorSys = CrLfLines(dir.Read("DOOR.SYS"));
  ASSERT_GT(doorSys.size(), 18u);
  EXPECT_EQ(doorSys[18], "65");
}

// Chat: what either side types shows on both screens; the sysop's ESC ends it, and after the
// press-Enter prompt the screen that was there comes back on both sides.
TEST_F(SysopTerminalEndToEnd, ChatShowsBothSidesAndTheScreenComesBackAfterEsc) {
  DoorOutcome outcome = Run({
      {.waitFor = kEnterPrompt, .sysopTypes = kF10},
      // The sysop's Enter already waits in the door when the caller sees the line, and the
      // door takes a waiting key before a byte, so the lines cannot run into each other.
      {.waitFor = "Sysop CHAT active at",
       .on = Side::kSysop,
       .seen = Seen::kScreen,
       .sysopTypes = "hello caller\r"},
      {.waitFor = "hello caller", .callerTypes = "hi sysop\r"},
      // The ESC only once the door has taken the caller's Enter (its line end echoed back):
      // a waiting key goes first, and the Enter would otherwise answer the prompt after chat.
      {.waitFor = "hi sysop\r\n", .sysopTypes = kEsc},
      {.waitFor = "Sysop CHAT ended at", .callerTypes = "\r"},
      {.waitFor = kFileLine, .callerTypes = "\r"},
  });
  for (Side side : {Side::kCaller, Side::kSysop}) {
    SCOPED_TRACE(side == Side::kCaller ? "caller" : "sysop");
    CallerScreen chat(25, 80, side == Side::kSysop);
    chat.Feed(UpTo(outcome, side, "Sysop CHAT ended at"));
    EXPECT_EQ(chat.Row(3), "hello caller");
    EXPECT_EQ(chat.Row(4), "hi sysop");
    CallerScreen last(25, 80, side == Side::kSysop);
    last.Feed(ToTheEnd(outcome, side));
    ExpectTheFileShown(last);
  }
}

// F5: the caller is told, the sysop's shell (a test SHELL) runs in the door's directory on the
// sysop's terminal, and the door's screen comes back on both sides. The sysop's Ctrl-C and
// Ctrl-\ in the shell (here sent to the door as the terminal would send them to a shell without
// job control) do not end the call.
TEST_F(SysopTerminalEndToEnd, F5RunsTheShellAndTheScreenComesBack) {
  dir.Write("shell",
            "#!/bin/sh\npwd > marker\nkill -INT $PPID\nkill -QUIT $PPID\necho shell ran here\n");
  fs::permissions(dir.path() / "shell", fs::perms::owner_all);
  DoorOutcome outcome = Run(
      {
          {.waitFor = kEnterPrompt, .sysopTypes = kF5},
          {.waitFor = "I'm back. Thanks for waiting!", .callerTypes = "\r"},
          {.waitFor = kFileLine, .callerTypes = "\r"},
      },
      {{"SHELL", (dir.path() / "shell").string()}});
  EXPECT_EQ(dir.Read("marker"), dir.path().string() + "\n");
  EXPECT_NE(outcome.callerReceived.find("Sysop has exited to DOS ..."), std::string::npos);
  // The shell wrote on the terminal's own screen, between the door's leaving its screen and
  // coming back to it.
  std::size_t ran = outcome.sysopReceived.find("shell ran here");
  ASSERT_NE(ran, std::string::npos);
  EXPECT_NE(outcome.sysopReceived.rfind("\x1b[?1049l", ran), std::string::npos);
  EXPECT_NE(outcome.sysopReceived.find("\x1b[?1049h", ran), std::string::npos);
  for (Side side : {Side::kCaller, Side::kSysop}) {
    CallerScreen last(25, 80, side == Side::kSysop);
    last.Feed(ToTheEnd(outcome, side));
    ExpectTheFileShown(last);
  }
}

TEST_F(SysopTerminalEndToEnd, F8EndsTheCallWithTheFarewell) {
  DoorOutcome outcome = Run({{.waitFor = kEnterPrompt, .sysopTypes = kF8}});
  EXPECT_NE(outcome.callerReceived.find("Thank you for using"), std::string::npos);
  EXPECT_TRUE(outcome.callerSawEnd);
}

// A DOOR32.SYS whose line 2 names the descriptor the door opened for the sysop's console (4,
// after the standard three and the caller's socket on 3): BBS software writes the number of a
// descriptor of its own that the door never got, and the console took that number. The sysop's
// terminal is never taken for the caller's link: beside comm type 2 the door stops with error 68
// at 32 and says why on the sysop's screen, and nothing reaches the caller's socket.
TEST_F(SysopTerminalEndToEnd, ALine2DescriptorOnTheSysopsConsoleIsNeverTheCallersLink) {
  dir.Write("door.cfg", "DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  dir.Write("DOOR32.SYS",
            "2\r\n4\r\n38400\r\nTest BBS\r\n7\r\nJoe Caller\r\nJoe\r\n30\r\n55\r\n1\r\n1\r\n");
  ShunnerProcess run;
  run.directory = dir.path();
  run.args = {"door.cfg"};
  run.sysopTerminal = true;
  run.unset = {"LINTEL_LINK"};
  run.steps = {
      {.waitFor = "handle 4, the sysop's console", .on = Side::kSysop, .seen = Seen::kScreen}};
  run.timeout = std::chrono::seconds(15);
  DoorOutcome outcome = RunDoorProcess(run);

  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.stepsDone, 1u);
  EXPECT_EQ(outcome.callerReceived, "");
  EXPECT_NE(dir.Read("LINTEL.ERR").find("ERROR #  68  in Line 32 "), std::string::npos);
}

}  // namespace
}  // namespace lintel::testing
