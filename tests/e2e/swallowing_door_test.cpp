// A door whose catch (...) swallows the session's end, run as BBS software runs it: the caller
// hangs up at its prompt, the door writes DOOR.SYS back once and exits with code 0 at once,
// although it swallowed the end and asked on; what it does after its loop never reaches anyone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "door_process.h"
#include "fakes.h"

namespace lintel::testing {
namespace {

TEST(SwallowingDoor, EndsAtOnceAfterAHangUpItSwallowed) {
  ScratchDir dir;
  dir.Write("door.cfg", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
  dir.Write("DOOR.SYS", ReadFixture("realworld/synchronet/DOOR.SYS"));
  DoorProcess run;
  run.program = SWALLOWING_DOOR_PATH;
  run.directory = dir.path();
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = "Your guess? ", .callerTypes = "12\r"},
               {.waitFor = "Your guess? ", .hangUp = true}};
  run.timeout = std::chrono::seconds(10);
  const DoorOutcome outcome = RunDoorProcess(run);
  EXPECT_EQ(outcome.stepsDone, 2u) << outcome.diagnostics;
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  ASSERT_TRUE(outcome.exitAfterHangUp.has_value());
  EXPECT_LT(*outcome.exitAfterHangUp, std::chrono::seconds(2));
  EXPECT_EQ(outcome.filesWritten.count("DOOR.SYS") ? outcome.filesWritten.at("DOOR.SYS") : 0, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR"));
  // The hang-up at the second guess and each of the 998 inputs after it were swallowed; the
  // door carried on past its loop, and the Show there ended it.
  const std::string log = dir.Read("door.log");
  EXPECT_EQ(log.rfind("swallowed\n"), 998 * std::string("swallowed\n").size());
  EXPECT_TRUE(log.ends_with("swallowed\ncarried on\n")) << log.substr(log.size() - 40);
}

}  // namespace
}  // namespace lintel::testing
