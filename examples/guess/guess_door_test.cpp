// The guessing game run in-process on the test support: a DOOR.SYS caller from the drop-file
// builder on the fake link, the number fixed through the door's random numbers, the sysop's keys
// from the scripted keyboard and the virtual clock. Its first test is the example that
// docs/framework.md shows door authors.
#include <gtest/gtest.h>
#include <lintel/files.h>
#include <lintel/testing/door_process.h>
#include <lintel/testing/drop_files.h>
#include <lintel/testing/fakes.h>
#include <lintel/testing/sysop_keys.h>

#include <cctype>
#include <string>
#include <vector>

#include "guess.h"

namespace guess {
namespace {

using namespace lintel::testing;

class GuessDoorTest : public FrameworkTest {
 protected:
  // The BBS's part: Lamer Larry with 30 minutes left, and the command line naming the door's
  // configuration.
  void SetUp() override {
    FrameworkTest::SetUp();
    WriteDoorConfig(dir.path(), DoorSys{}.Name("Lamer Larry").MinutesLeft(30).Write(dir.path()));
    lintel::Session.CommandTail = "DOOR.CFG";
  }

  // The caller types `typed` two seconds in.
  void CallerTypes(const std::string& typed) {
    clock.After(2000, [this, typed] {
      for (char c : typed) line->incoming.push_back(c);
    });
  }

  // What the caller was sent, without the escape sequences (positions and colours).
  std::string CallerSaw() {
    std::string text;
    for (std::size_t i = 0; i < line->sent.size(); ++i) {
      if (line->sent[i] != '\x1b') {
        text += line->sent[i];
        continue;
      }
      i += 2;  // ESC [
      while (i < line->sent.size() && !std::isalpha(static_cast<unsigned char>(line->sent[i]))) ++i;
    }
    return text;
  }

  // DOOR.SYS line 19, the minutes left as the door wrote them back.
  std::string MinutesWrittenBack() { return CrLfLines(dir.Read("DOOR.SYS")).at(18); }
};

// Two guesses off and the third right: the verdicts, the score in the shared file, the Top Ten
// written and shown, and the sysop's five minutes given while the caller guessed.
TEST_F(GuessDoorTest, AWonRoundGoesIntoTheScoresAndTheTopTen) {
  FixedRandomNumbers number{42};
  CallerTypes("n50\r25\r42\r\r\rn");  // no list first, three guesses, two Enters, no second round
  keys->push_back(sysop::kUp.code);
  EXPECT_EQ(ExitCodeOf(GuessMain), 0);
  EXPECT_EQ(dir.Read("GUESS.SCO"), "12-20-1994 3 Lamer Larry\r\n");
  std::string saw = CallerSaw();
  EXPECT_NE(saw.find("50 is too high."), std::string::npos) << saw;
  EXPECT_NE(saw.find("25 is too low."), std::string::npos) << saw;
  EXPECT_NE(saw.find("You got it in 3 guesses!"), std::string::npos) << saw;
  std::vector<std::string> list = CrLfLines(dir.Read("GUESS.TOP"));
  ASSERT_EQ(list.size(), 14u);
  EXPECT_NE(list[3].find("Lamer Larry"), std::string::npos) << list[3];
  EXPECT_EQ(list[3].substr(list[3].size() - 1), "3");
  EXPECT_EQ(MinutesWrittenBack(), "35");
  EXPECT_EQ(number.Left(), 0u);
}

// Answers that are no number in range count as no guess; ten wrong guesses end the round with
// the number told and nothing stored; a second round takes a new number.
TEST_F(GuessDoorTest, OutOfGuessesStoresNothingAndASecondRoundTakesANewNumber) {
  FixedRandomNumbers numbers{100, 7};
  std::string typed = "n0\rabc\r101\r";
  for (int i = 1; i <= 10; ++i) typed += std::to_string(i) + "\r";
  typed += "\ry7\r\r\rn";
  CallerTypes(typed);
  EXPECT_EQ(ExitCodeOf(GuessMain), 0);
  std::string saw = CallerSaw();
  EXPECT_NE(saw.find("That is no number from 1 to 100."), std::string::npos) << saw;
  EXPECT_NE(saw.find("Out of guesses: the number was 100."), std::string::npos) << saw;
  EXPECT_NE(saw.find("Guess 10:"), std::string::npos);
  EXPECT_EQ(saw.find("Guess 11:"), std::string::npos);
  EXPECT_EQ(dir.Read("GUESS.SCO"), "12-20-1994 1 Lamer Larry\r\n");  // the second round's
  EXPECT_EQ(numbers.Left(), 0u);
}

// A caller who hangs up while guessing: the session ends inside the input, the drop file is
// written back and no score is stored.
TEST_F(GuessDoorTest, AHangUpWhileGuessingStoresNoScore) {
  FixedRandomNumbers number{42};
  CallerTypes("n50\r4");
  clock.After(4000, [this] { line->carrier = false; });
  EXPECT_EQ(ExitCodeOf(GuessMain), 0);
  EXPECT_FALSE(lintel::FileExists("GUESS.SCO"));
  EXPECT_EQ(MinutesWrittenBack(), "30");
}

}  // namespace
}  // namespace guess
