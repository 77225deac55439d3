// A door that goes on without a caller who hung up (HangupEndsSession 0), run as BBS software
// runs it: the tests' own door in a scratch directory, the caller on a socket, who types a line
// and hangs up at the next prompt. The door asks on once a second, without spinning, until the
// test stops it; the inputs it made meanwhile are counted from its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "door_process.h"
#include "fakes.h"

namespace lintel::testing {
namespace {

TEST(GoesOnWithoutTheCaller, AsksOnceASecondAfterTheHangUp) {
  ScratchDir dir;
  dir.Write("node1.cfg", "NODE1/DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  dir.Write("node1/DOOR.SYS", ReadFixture("realworld/synchronet/DOOR.SYS"));
  DoorProcess run;
  run.program = GOES_ON_DOOR_PATH;
  run.directory = dir.path();
  run.args = {"node1.cfg"};
  run.steps = {{.waitFor = "Line? ", .callerTypes = "hello\r"},
               {.waitFor = "Line? ", .hangUp = true}};
  run.timeout = std::chrono::seconds(4);
  const DoorOutcome outcome = RunDoorProcess(run);
  EXPECT_EQ(outcome.stepsDone, 2u) << outcome.diagnostics;
  EXPECT_TRUE(outcome.timedOut);  // it went on without the caller
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR"));
  // Nearly four seconds without the caller: an input returned about once a second in them.
  const std::string log = dir.Read("inputs.log");
  const auto inputs = std::count(log.begin(), log.end(), '\n');
  EXPECT_GE(inputs, 2);
  EXPECT_LE(inputs, 5);
}

}  // namespace
}  // namespace lintel::testing
