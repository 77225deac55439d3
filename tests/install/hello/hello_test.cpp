// The hello door's tests, written with the installed test support: its procedure on the fake
// line under the virtual clock, and the built door run as BBS software runs it.
#include <gtest/gtest.h>
#include <lintel/errors.h>
#include <lintel/session.h>
#include <lintel/testing/caller_screen.h>
#include <lintel/testing/door_process.h>
#include <lintel/testing/fakes.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hello_door.h"

namespace {

using namespace lintel::testing;

std::string Sample(const std::string& name) {
  std::ifstream in(std::filesystem::path(HELLO_SAMPLE) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class HelloTest : public FrameworkTest {};

TEST_F(HelloTest, GreetsTheCallerByFirstName) {
  dir.Write("DOOR.SYS", Sample("DOOR.SYS"));
  dir.Write("door.cfg", Sample("door.cfg"));
  lintel::Session.CommandTail = "DOOR.CFG";
  EXPECT_EQ(ExitCodeOf([] { HelloMain(); }), 0);
  CallerScreen screen;
  screen.Feed(line->sent);
  // A DOOR.SYS caller is a plain one: the text comes without positioning or colour.
  EXPECT_EQ(screen.Row(2), "Hello, Lamer!");
  EXPECT_EQ(line->opens, 1);
  EXPECT_EQ(line->closes, 1);
}

TEST(HelloDoorTest, RunsAsTheBbsStartsIt) {
  ScratchDir dir;
  dir.Write("DOOR.SYS", Sample("DOOR.SYS"));
  dir.Write("door.cfg", Sample("door.cfg"));
  DoorProcess run;
  run.program = HELLO_PATH;
  run.directory = dir.path();
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = "Hello, Lamer!"}};
  DoorOutcome outcome = RunDoorProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.stepsDone, 1u);
  EXPECT_TRUE(outcome.callerSawEnd);
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
}

}  // namespace
