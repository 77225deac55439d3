// The programs' own command lines: --help, -h and --version of shunner (only as its sole
// argument; otherwise its arguments are the BBS's) and lintel-monitor, with the project's
// version, which lintel/version.h gives door authors, and what lintel-monitor says about arguments
// it cannot take.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "door_process.h"
#include "fakes.h"
#include "lintel/version.h"

namespace lintel::testing {
namespace {

// The public header carries the project's version, as a string and in its three parts.
TEST(VersionHeader, IsTheProjectsVersion) {
  EXPECT_STREQ(LINTEL_VERSION_STRING, LINTEL_PROJECT_VERSION);
  EXPECT_EQ(std::to_string(LINTEL_VERSION_MAJOR) + "." + std::to_string(LINTEL_VERSION_MINOR) +
                "." + std::to_string(LINTEL_VERSION_PATCH),
            LINTEL_VERSION_STRING);
}

TEST(ProgramCommandLine, AnswersHelpAndVersionAndNamesWhatIsWrong) {
  const std::string version = std::string(" (Lintel) ") + LINTEL_VERSION_STRING + "\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string says;    // in what it wrote on standard output and error
    bool usage = false;  // the usage is among it
  };
  const std::vector<Case> cases = {
      {SHUNNER_PATH, {"--help"}, 0, "usage: shunner CONFIG-FILE", true},
      {SHUNNER_PATH, {"-h"}, 0, "usage: shunner CONFIG-FILE", true},
      {SHUNNER_PATH, {"--version"}, 0, "shunner" + version},
      {LINTEL_MONITOR_PATH, {"--help"}, 0, "usage: lintel-monitor [NODE]", true},
      {LINTEL_MONITOR_PATH, {"-h"}, 0, "usage: lintel-monitor [NODE]", true},
      {LINTEL_MONITOR_PATH, {"--version"}, 0, "lintel-monitor" + version},
      {LINTEL_MONITOR_PATH, {"seven"}, 2, "lintel-monitor: not a node number: seven", true},
      {LINTEL_MONITOR_PATH, {"--verbose"}, 2, "lintel-monitor: not a node number: --verbose", true},
      {LINTEL_MONITOR_PATH, {"1", "2"}, 2, "lintel-monitor: one node number at most", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
    ScratchDir dir;
    DoorProcess run;
    run.program = c.program;
    run.directory = dir.path();
    run.args = c.args;
    run.timeout = std::chrono::seconds(10);
    DoorOutcome outcome = RunDoorProcess(run);
    EXPECT_EQ(outcome.exitCode, c.status) << outcome.diagnostics;
    EXPECT_NE(outcome.diagnostics.find(c.says), std::string::npos) << outcome.diagnostics;
    EXPECT_EQ(outcome.diagnostics.find("usage:") != std::string::npos, c.usage)
        << outcome.diagnostics;
    EXPECT_EQ(outcome.callerReceived, "");
  }
}

// With more than one argument, --help and --version are the door's command tail like any other:
// the door runs on them (here it finds no such configuration file) and prints no usage.
TEST(ProgramCommandLine, ShunnerTakesHelpWithOtherArgumentsAsTheBbssCommandTail) {
  ScratchDir dir;
  DoorProcess run;
  run.program = SHUNNER_PATH;
  run.directory = dir.path();
  run.args = {"--help", "--version"};
  run.timeout = std::chrono::seconds(10);
  DoorOutcome outcome = RunDoorProcess(run);
  EXPECT_EQ(outcome.diagnostics.find("usage:"), std::string::npos) << outcome.diagnostics;
  EXPECT_EQ(outcome.diagnostics.find("(Lintel)"), std::string::npos) << outcome.diagnostics;
  EXPECT_NE(dir.Read("LINTEL.ERR").find("ERROR #  53"), std::string::npos);
}

}  // namespace
}  // namespace lintel::testing
