// The guessing game's high-score file: the stored line and its reading, the best scores in
// order, the file read while another node is appending, two nodes appending at once, and where
// the file is.
#include "scores.h"

#include <gtest/gtest.h>
#include <lintel/files.h>
#include <lintel/testing/fakes.h>

#include <string>
#include <thread>
#include <vector>

namespace guess {
namespace {

TEST(GuessStoredLine, HoldsTheFieldsWithTheNameLastBlankedAndCut) {
  EXPECT_EQ(StoredLine({"12-20-1994", 7, "Lamer Larry"}), "12-20-1994 7 Lamer Larry");
  EXPECT_EQ(StoredLine({"12-20-1994", 12, "Evil\r\n12-20-1994 1 Me"}),
            "12-20-1994 12 Evil  12-20-1994 1 Me");
  EXPECT_EQ(StoredLine({"12-20-1994", 3, std::string(50, 'n')}),
            "12-20-1994 3 " + std::string(kMaxNameLength, 'n'));
}

TEST(GuessStoredLine, ReadsBackWhatWasStoredAndNothingElse) {
  const Score score{"12-20-1994", 7, "*@Odd{ Name%"};
  EXPECT_EQ(ParseStoredLine(StoredLine(score)), score);
  struct Case {
    const char* line;
    bool isScore;
  } const cases[] = {
      {"12-20-1994 1 A", true},
      {"12-20-1994 999 Name", true},
      {"12-20-1994 0 Name", false},
      {"12-20-1994 1000 Name", false},
      {"12-20-1994 -3 Name", false},
      {"12-20-1994 7x Name", false},
      {"12-20-1994 7 ", false},
      {"12-20-1994 7", false},
      {"12/20/1994 7 Name", false},
      {"12-20-94 7 Name", false},
      {"", false},
      {"12-20-1994  7 Name", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStoredLine(c.line).has_value(), c.isScore) << c.line;
}

TEST(GuessBestScores, KeepsTheFewestGuessesFirstAndTheEarlierOfEqualOnes) {
  BestScores best(3);
  for (const auto& [guesses, name] : std::vector<std::pair<int, std::string>>{{9, "Nine"},
                                                                              {4, "Four"},
                                                                              {6, "First six"},
                                                                              {6, "Second six"},
                                                                              {2, "Two"},
                                                                              {6, "Third six"}})
    best.Add({"12-20-1994", guesses, name});
  std::vector<std::string> names;
  for (const Score& score : best.Entries()) names.push_back(score.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Two", "Four", "First six"}));
  BestScores none(0);
  none.Add({"12-20-1994", 1, "One"});
  EXPECT_TRUE(none.Entries().empty());
}

class GuessScoresFile : public lintel::testing::FrameworkTest {};

// The file as nodes leave it: lines that are no scores, and one another node is appending at
// this moment, which is left out even though its start would read as a score.
TEST_F(GuessScoresFile, ReadsTheBestOfTheEndedScoreLinesAndNoneBeforeItExists) {
  EXPECT_TRUE(ReadBest("GUESS.SCO", 10).empty());
  AddScore("GUESS.SCO", {"12-19-1994", 8, "Sam Sysop"});
  lintel::AppendToFile("GUESS.SCO", "not a score\r\n");
  AddScore("GUESS.SCO", {"12-20-1994", 5, "Lamer Larry"});
  lintel::AppendToFile("GUESS.SCO", "12-20-1994 1 Jo");  // of "12-20-1994 1 Joe Caller"
  EXPECT_EQ(ReadBest("guess.sco", 10),
            (std::vector<Score>{{"12-20-1994", 5, "Lamer Larry"}, {"12-19-1994", 8, "Sam Sysop"}}));
}

TEST_F(GuessScoresFile, TwoNodesAddingAtOnceLoseAndTearNothing) {
  constexpr int kEach = 200;
  auto addAll = [](const std::string& name) {
    for (int i = 1; i <= kEach; ++i) AddScore("GUESS.SCO", {"12-20-1994", i, name});
  };
  std::thread second(addAll, std::string(kMaxNameLength, 'b'));
  addAll(std::string(kMaxNameLength, 'a'));
  second.join();
  std::vector<Score> all = ReadBest("GUESS.SCO", 2 * kEach + 1);
  ASSERT_EQ(all.size(), 2u * kEach);
  for (int i = 1; i <= kEach; ++i) {
    EXPECT_EQ(all[2 * i - 2].guesses, i);
    EXPECT_EQ(all[2 * i - 1].guesses, i);
    EXPECT_NE(all[2 * i - 2].name, all[2 * i - 1].name);
  }
}

TEST(GuessScoresPath, IsInTheDoorsDirectory) {
  EXPECT_EQ(ScoresPath("/bbs/doors/guess/"), "/bbs/doors/guess/GUESS.SCO");
  EXPECT_EQ(ScoresPath("/bbs/doors/guess"), "/bbs/doors/guess/GUESS.SCO");
  EXPECT_EQ(ScoresPath(""), "GUESS.SCO");
}

}  // namespace
}  // namespace guess
