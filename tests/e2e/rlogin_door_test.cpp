// Shunner as a door server, the RLogin connection on a socket it inherits: a good user's name
// from the handshake reaches the list check and the visit log, a listed caller is locked out, the
// caller's hang-up ends the door within two seconds and frees its node, and a refused connection
// ends the door before Shunner runs at all. No drop file is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fakes.h"
#include "monitor/node_pool.h"
#include "shunner_process.h"

namespace lintel::testing {
namespace {

using namespace std::string_literals;

const std::string kFakeError = "COM Port Error: Returning to BBS!";

class RloginDoorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("door.cfg", "RLOGIN\r\nDoor Server\r\nSam\r\nSysop\r\n");
    dir.Write("doorserver.cfg", "total 4\nsystem DOVE\nsecret pw1\nminutes 30\n");
    ASSERT_EQ(chmod((dir.path() / "doorserver.cfg").c_str(), 0600), 0);
    dir.Write("shunner.lst", "Bad Guy\r\n");
  }

  DoorOutcome Run(const std::string& handshake, const std::string& mode = "S,0\r\n",
                  std::vector<DoorStep> steps = {}) {
    dir.Write("sysop.cfg", mode);
    ShunnerProcess run;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.env["LINTEL_RUNDIR"] = RunDirectory();
    run.callerTypes = handshake;
    run.steps = std::move(steps);
    return RunDoorProcess(run);
  }

  std::string RunDirectory() const { return (dir.path() / "run").string(); }

  // The lowest node a claim gets now.
  int LowestFreeNode() {
    NodeClaimOutcome outcome = ClaimNode({.directory = RunDirectory(), .total = 4, .tag = "T"});
    ReleaseNode();
    return outcome.node;
  }

  ScratchDir dir;
};

TEST_F(RloginDoorEndToEnd, AGoodUsersNameFromTheHandshakeReachesTheListCheck) {
  DoorOutcome outcome = Run("\0pw1\0[DOVE]Joe Caller\0ansi/38400\0"s);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_TRUE(outcome.callerReceived.starts_with("\0\x1b["s)) << outcome.callerReceived;
  EXPECT_TRUE(dir.Read("shunner.log").starts_with("Joe Caller entered the door on "));
  EXPECT_NE(dir.Read("shunner.log").find("He's a good user!"), std::string::npos);
  EXPECT_NE(outcome.diagnostics.find("RLogin from local, system DOVE: Joe Caller on node 1"),
            std::string::npos)
      << outcome.diagnostics;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "DOOR.SYS"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "RLOGIN"));
  EXPECT_EQ(LowestFreeNode(), 1);  // given back at the end
}

TEST_F(RloginDoorEndToEnd, AListedCallerIsLockedOutAndAHangUpEndsTheDoorAndFreesItsNode) {
  DoorOutcome outcome = Run("\0pw1\0[DOVE]Bad Guy\0ansi/38400\0"s, "S,30\r\n",
                            {{.waitFor = kFakeError, .hangUp = true}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  ASSERT_TRUE(outcome.exitAfterHangUp);
  EXPECT_LT(*outcome.exitAfterHangUp, std::chrono::seconds(2));
  EXPECT_EQ(dir.Read("shunner.log"), "Bad Guy was locked out!\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "bad.bad"));
  EXPECT_EQ(LowestFreeNode(), 1);
}

TEST_F(RloginDoorEndToEnd, ARefusedConnectionNeverReachesTheDoor) {
  DoorOutcome outcome = Run("\0wrong\0[DOVE]Bad Guy\0ansi/38400\0"s);
  EXPECT_EQ(outcome.exitCode, 13) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived,
            "\x01"
            "Access denied.\r\n");
  EXPECT_TRUE(outcome.callerSawEnd);
  EXPECT_NE(outcome.diagnostics.find("RLogin from local, system DOVE: refused, wrong secret"),
            std::string::npos)
      << outcome.diagnostics;
  EXPECT_EQ(outcome.diagnostics.find("wrong\0"s), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shunner.log"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.bad"));
}

}  // namespace
}  // namespace lintel::testing
