// The door's random numbers: the system's source within the bounds asked for, and a test's fixed
// sequence given in order, in place of the system's and only while it lives.
#include "lintel/random.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>

#include "fakes.h"

namespace lintel::testing {
namespace {

TEST(RandomNumberTest, TheSystemsNumbersStayWithinTheBoundsAndReachBoth) {
  struct Case {
    Int32 low, high;
  } const cases[] = {{1, 6}, {6, 1}, {-3, 3}, {7, 7}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    std::set<Int32> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(RandomNumber(c.low, c.high));
    EXPECT_EQ(*seen.begin(), std::min(c.low, c.high));
    EXPECT_EQ(*seen.rbegin(), std::max(c.low, c.high));
    EXPECT_EQ(static_cast<Int32>(seen.size()),
              std::max(c.low, c.high) - std::min(c.low, c.high) + 1);
  }
}

TEST(RandomNumberTest, AFixedSequenceIsGivenInOrderWhileItLives) {
  {
    FixedRandomNumbers numbers{42, 1, 100};
    EXPECT_EQ(RandomNumber(1, 100), 42);
    EXPECT_EQ(RandomNumber(100, 1), 1);
    EXPECT_EQ(numbers.Left(), 1u);
    EXPECT_EQ(RandomNumber(1, 100), 100);
  }
  std::set<Int32> seen;
  for (int i = 0; i < 200; ++i) seen.insert(RandomNumber(1, 1000000));
  EXPECT_GT(seen.size(), 150u);  // the system's numbers again, not the test's
}

TEST(RandomNumberTest, ANumberOutsideTheBoundsOrOneTooManyFailsTheTest) {
  FixedRandomNumbers numbers{11};
  Int32 given = 0;
  EXPECT_NONFATAL_FAILURE(given = RandomNumber(1, 10), "the door asked for one from 1 to 10");
  EXPECT_EQ(given, 1);
  EXPECT_NONFATAL_FAILURE(given = RandomNumber(5, 10), "after the last one the test gave");
  EXPECT_EQ(given, 5);
}

}  // namespace
}  // namespace lintel::testing
