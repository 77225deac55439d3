// The one-liner door run in-process on the test support: a DOOR.SYS caller on the fake link,
// with the virtual clock and the scripted sysop's keyboard.
#include <gtest/gtest.h>
#include <lintel/files.h>
#include <lintel/session.h>
#include <lintel/testing/fakes.h>

#include <string>

#include "oneliner.h"

class OnelinerDoorTest : public lintel::testing::FrameworkTest {
 protected:
  // The BBS's part: the door's configuration and DOOR.SYS lines 1-20 (10 the caller's name, 19
  // the minutes left, 20 colour) in the scratch directory, and the command line.
  void WriteSession() {
    dir.Write("door.cfg", lintel::JoinCrLf({"DOOR.SYS", "Test BBS", "Sam", "Sysop"}));
    dir.Write("DOOR.SYS", lintel::JoinCrLf({"COM1:", "38400", "8",          "1", "38400", "Y", "N",
                                            "N",     "N",     "Joe Caller", "",  "",      "",  "",
                                            "50",    "12",    "",           "",  "60",    "GR"}));
    lintel::Session.CommandTail = "DOOR.CFG";  // what RunDoor makes of the command line
  }
};

TEST_F(OnelinerDoorTest, AddsTheCallersLine) {
  WriteSession();
  clock.After(2000, [this] {  // the caller types two seconds in
    for (char c : std::string("yHello, wall!\r")) line->incoming.push_back(c);
  });
  keys->push_back(0x4800);  // the sysop's up arrow: five minutes more
  EXPECT_EQ(ExitCodeOf(oneliner::OnelinerMain), 0);
  EXPECT_EQ(dir.Read("ONELINER.DAT"), "12-20-1994\tJoe Caller\tHello, wall!\r\n");
  EXPECT_NE(line->sent.find("Your one-liner is on the wall."), std::string::npos);
  EXPECT_NE(dir.Read("DOOR.SYS").find("\r\n65\r\nGR\r\n"), std::string::npos);  // 65 minutes
}

// A caller who hangs up in the middle of the line: the session ends inside GetInput, the drop
// file is written back, and nothing reaches the wall.
TEST_F(OnelinerDoorTest, AHangUpWhileTypingAddsNothing) {
  WriteSession();
  clock.After(1000, [this] {
    for (char c : std::string("yHalf a li")) line->incoming.push_back(c);
  });
  clock.After(3000, [this] { line->carrier = false; });
  EXPECT_EQ(ExitCodeOf(oneliner::OnelinerMain), 0);
  EXPECT_EQ(lintel::Session.InputText, "Half a li");  // typed before the hang-up
  EXPECT_FALSE(lintel::FileExists("ONELINER.DAT"));
  EXPECT_NE(dir.Read("DOOR.SYS").find("\r\n60\r\nGR\r\n"), std::string::npos);
}
