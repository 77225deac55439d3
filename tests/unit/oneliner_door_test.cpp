// The example one-liner door run in-process on the test support: a DOOR.SYS caller on the fake
// link, with the virtual clock and the scripted sysop's keyboard; the example that the door
// author's guide shows.
#include <gtest/gtest.h>

#include <string>

#include "fakes.h"
#include "lintel/files.h"
#include "lintel/session.h"
#include "oneliner.h"

namespace oneliner {
namespace {

class OnelinerDoorTest : public lintel::testing::FrameworkTest {
 protected:
  // door.cfg and the first 20 lines of a DOOR.SYS: Joe Caller on COM1 with 60 minutes, in colour.
  void SetUp() override {
    FrameworkTest::SetUp();
    dir.Write("door.cfg", lintel::JoinCrLf({"DOOR.SYS", "Test BBS", "Sam", "Sysop"}));
    dir.Write("DOOR.SYS",
              lintel::JoinCrLf({"COM1:",       "38400",    "8",        "1",      "38400",
                                "Y",           "N",        "N",        "N",      "Joe Caller",
                                "Springfield", "555-0100", "555-0101", "SECRET", "50",
                                "12",          "12-19-94", "3600",     "60",     "GR"}));
    lintel::Session.CommandTail = "DOOR.CFG";  // what RunDoor makes of the command line
  }

  // Bytes from the caller, arriving `ms` milliseconds from now on the virtual clock.
  void CallerTypesAfter(std::int64_t ms, const std::string& bytes) {
    clock.After(ms, [this, bytes] {
      line->incoming.insert(line->incoming.end(), bytes.begin(), bytes.end());
    });
  }
};

TEST_F(OnelinerDoorTest, AddsTheCallersLineWhileTheSysopGivesTime) {
  CallerTypesAfter(2000, "y");
  CallerTypesAfter(5000, "Hello, wall!\r");
  keys->push_back(0x4800);  // the sysop's up arrow: five minutes more
  EXPECT_EQ(ExitCodeOf(OnelinerMain), 0);
  EXPECT_EQ(dir.Read("ONELINER.DAT"), "12-20-1994\tJoe Caller\tHello, wall!\r\n");
  EXPECT_NE(line->sent.find("Your one-liner is on the wall."), std::string::npos);
  EXPECT_NE(dir.Read("DOOR.SYS").find("\r\n65\r\nGR\r\n"), std::string::npos);  // line 19
}

TEST_F(OnelinerDoorTest, AHangUpWhileTypingAddsNothing) {
  CallerTypesAfter(1000, "yHalf a li");
  clock.After(3000, [this] { line->carrier = false; });
  EXPECT_EQ(ExitCodeOf(OnelinerMain), 0);
  EXPECT_FALSE(lintel::FileExists("ONELINER.DAT"));
  EXPECT_NE(dir.Read("DOOR.SYS").find("\r\n60\r\nGR\r\n"), std::string::npos);
}

}  // namespace
}  // namespace oneliner
