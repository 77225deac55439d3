// The node pool between processes: each claimer gets a node of its own, the lowest free one on
// its machine; a calling system's limit and the machine's total hold; a node is free again when
// its door ends, is killed with SIGKILL or gives it back; and a run directory or claim file that
// is not the door's own is refused.
#include "monitor/node_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/errors.h"
#include "node_claimer.h"

namespace lintel {
namespace {

using testing::Claimer;

class NodePoolTest : public testing::FrameworkTest {
 protected:
  NodeRequest Request(const std::string& tag, int systemLimit = 0, int total = 3, int machine = 0) {
    return {.directory = (dir.path() / "run").string(),
            .machine = machine,
            .total = total,
            .tag = tag,
            .systemLimit = systemLimit};
  }
};

TEST_F(NodePoolTest, EachProcessGetsTheLowestFreeNode) {
  Claimer first(Request("A"));
  Claimer second(Request("B"));
  Claimer third(Request("A"));
  EXPECT_EQ(first.said(), "node 1");
  EXPECT_EQ(second.said(), "node 2");
  EXPECT_EQ(third.said(), "node 3");
  Claimer fourth(Request("C"));
  EXPECT_EQ(fourth.said(), "pool full");
}

TEST_F(NodePoolTest, AKilledDoorsNodeIsFreeAgain) {
  Claimer first(Request("A"));
  Claimer second(Request("A"));
  ASSERT_EQ(second.said(), "node 2");
  second.Kill(SIGKILL);  // no chance to clean up
  Claimer third(Request("A"));
  EXPECT_EQ(third.said(), "node 2");
  first.Kill(SIGINT);  // an ordinary exit
  Claimer fourth(Request("B"));
  EXPECT_EQ(fourth.said(), "node 1");
}

TEST_F(NodePoolTest, ASystemsLimitCountsOnlyItsOwnLiveClaims) {
  Claimer a1(Request("A", 2, 5));
  Claimer a2(Request("A", 2, 5));
  Claimer a3(Request("A", 2, 5));
  Claimer b1(Request("B", 1, 5));
  Claimer b2(Request("B", 1, 5));
  EXPECT_EQ(a1.said(), "node 1");
  EXPECT_EQ(a2.said(), "node 2");
  EXPECT_EQ(a3.said(), "system full");
  EXPECT_EQ(b1.said(), "node 3");
  EXPECT_EQ(b2.said(), "system full");
  a1.Kill(SIGKILL);
  Claimer a4(Request("A", 2, 5));
  EXPECT_EQ(a4.said(), "node 1");
}

TEST_F(NodePoolTest, TheMachineNumberGoesInFrontOfTheNodes) {
  Claimer first(Request("A", 0, 3, 2));
  Claimer second(Request("A", 0, 3, 2));
  EXPECT_EQ(first.said(), "node 2001");
  EXPECT_EQ(second.said(), "node 2002");
  EXPECT_EQ(NodeOfSlot(31, 999), 31999);
  EXPECT_EQ(NodeOfSlot(0, 1), 1);
}

TEST_F(NodePoolTest, ReleaseGivesTheNodeBackInTheSameProcess) {
  NodeClaimOutcome mine = ClaimNode(Request("A"));
  ASSERT_EQ(mine.result, NodeClaimResult::kClaimed);
  EXPECT_EQ(mine.node, 1);
  {
    Claimer other(Request("A"));
    EXPECT_EQ(other.said(), "node 2");
  }
  ReleaseNode();
  Claimer other(Request("A"));
  EXPECT_EQ(other.said(), "node 1");
}

// All claimers are started before any answer is read, so that they claim at the same time.
std::vector<std::string> SaidByAll(std::vector<std::unique_ptr<Claimer>>& claimers) {
  std::vector<std::string> said;
  for (const auto& claimer : claimers) said.push_back(claimer->said());
  std::sort(said.begin(), said.end());
  return said;
}

TEST_F(NodePoolTest, ConnectionsAtTheSameMomentNeverShareANode) {
  for (int round = 0; round < 5; ++round) {
    std::vector<std::unique_ptr<Claimer>> claimers;
    for (int i = 0; i < 12; ++i)
      claimers.push_back(std::make_unique<Claimer>(Request("A", 0, 10), false));
    std::vector<std::string> expected{"node 1", "node 10", "node 2",    "node 3",
                                      "node 4", "node 5",  "node 6",    "node 7",
                                      "node 8", "node 9",  "pool full", "pool full"};
    EXPECT_EQ(SaidByAll(claimers), expected);
  }
}

TEST_F(NodePoolTest, ASystemsLimitHoldsForConnectionsAtTheSameMoment) {
  for (int round = 0; round < 5; ++round) {
    std::vector<std::unique_ptr<Claimer>> claimers;
    for (int i = 0; i < 8; ++i)
      claimers.push_back(std::make_unique<Claimer>(Request("A", 2, 20), false));
    std::vector<std::string> said = SaidByAll(claimers);
    EXPECT_EQ(std::count(said.begin(), said.end(), "system full"), 6) << round;
  }
}

TEST_F(NodePoolTest, RefusesARunDirectoryOrClaimThatIsNotTheDoorsOwn) {
  const std::string run = (dir.path() / "run").string();
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  ASSERT_EQ(chmod(run.c_str(), 0777), 0);
  Claimer writable(Request("A"));
  EXPECT_NE(writable.said().find("is writable by others"), std::string::npos) << writable.said();
  ASSERT_EQ(chmod(run.c_str(), 0700), 0);
  ASSERT_EQ(symlink("/etc/passwd", (run + "/node1.claim").c_str()), 0);
  Claimer linked(Request("A"));
  EXPECT_NE(linked.said().find("node1.claim"), std::string::npos) << linked.said();
}

}  // namespace
}  // namespace lintel
