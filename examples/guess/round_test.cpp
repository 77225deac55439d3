// A round of the guessing game: guesses judged and counted, the round's end by a hit or by the
// last guess, and what typed answers count as guesses.
#include "round.h"

#include <gtest/gtest.h>

namespace guess {
namespace {

TEST(GuessRound, JudgesAndCountsEachGuessUntilTheHit) {
  Round round(42);
  EXPECT_EQ(round.Judge(50), Verdict::kTooHigh);
  EXPECT_EQ(round.Judge(25), Verdict::kTooLow);
  EXPECT_FALSE(round.Over());
  EXPECT_EQ(round.Judge(42), Verdict::kRight);
  EXPECT_TRUE(round.Won());
  EXPECT_TRUE(round.Over());
  EXPECT_EQ(round.Guesses(), 3);
}

TEST(GuessRound, IsOverAfterTheLastGuessWithoutAHit) {
  Round round(kHighest);
  for (int i = 1; i < kMostGuesses; ++i) {
    EXPECT_EQ(round.Judge(i), Verdict::kTooLow);
    EXPECT_FALSE(round.Over()) << i;
  }
  EXPECT_EQ(round.Judge(1), Verdict::kTooLow);
  EXPECT_TRUE(round.Over());
  EXPECT_FALSE(round.Won());
}

TEST(GuessRound, TakesNumbersInRangeWithBlanksAroundAndNothingElse) {
  struct Case {
    const char* typed;
    std::optional<int> guess;
  } const cases[] = {
      {"42", 42},
      {" 7 ", 7},
      {"1", 1},
      {"100", 100},
      {"0", std::nullopt},
      {"101", std::nullopt},
      {"-5", std::nullopt},
      {"4 2", std::nullopt},
      {"42x", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"UP", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGuess(c.typed), c.guess) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace guess
