// The guessing game run as BBS software runs it: the built door in a scratch directory, the
// caller on a socket, the Top Ten of the shared file shown in its colours with a caller's markup
// in a name made harmless, a hang-up while guessing, a caller without colour, and the sysop's
// keys while the caller guesses; the caller's screen through libvterm, the score file and the
// drop file checked afterwards. The number to guess is the system's own here, so these runs
// never depend on a round being won; the in-process tests fix it.
#include <gtest/gtest.h>
#include <lintel/clock.h>
#include <lintel/testing/caller_screen.h>
#include <lintel/testing/door_process.h>
#include <lintel/testing/drop_files.h>
#include <lintel/testing/fakes.h>
#include <lintel/testing/sysop_keys.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace lintel::testing {
namespace {

const std::string kListQuestion = "Would you like to see the Top Ten List? [Y/n] > ";
const std::string kPressEnter = "Press <ENTER> to Continue";
const std::string kFirstGuess = "Guess 1: ";
const std::string kScores =
    "12-18-1994 6 Sam Sysop\r\n12-19-1994 9 Joe Caller\r\n12-19-1994 5 *@Lamer{ Larry\r\n"
    "12-20-1994 1 Half writ";

class GuessEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { WriteSession(DoorSys{}); }

  void WriteSession(const DoorSys& caller) {
    WriteDoorConfig(dir.path(), caller.Write(dir.path()));
  }

  DoorOutcome Run(const std::vector<DoorStep>& steps, bool sysopTerminal = false) {
    DoorProcess run;
    run.program = GUESS_PATH;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.steps = steps;
    run.sysopTerminal = sysopTerminal;
    run.timeout = std::chrono::seconds(30);
    return RunDoorToItsEnd(run);
  }

  std::vector<std::string> DropFile() const { return CrLfLines(dir.Read("DOOR.SYS")); }

  ScratchDir dir;
};

// The list the caller asked for: each line in its colour, the best first, a name's markup
// characters made harmless; then a hang-up while guessing writes the drop file back and
// stores no score.
TEST_F(GuessEndToEnd, ShowsTheTopTenInItsColoursAndAHangUpStoresNoScore) {
  dir.Write("GUESS.SCO", kScores);
  DoorOutcome outcome = Run({{.waitFor = kListQuestion, .callerTypes = "y"},
                             {.waitFor = kPressEnter, .callerTypes = "\r"},
                             {.waitFor = kFirstGuess, .callerTypes = "4"},
                             {.waitFor = "4", .hangUp = true}});
  CallerScreen screen;
  screen.Feed(outcome.callerReceived.substr(0, outcome.callerReceived.find(" Press <")));
  EXPECT_NE(screen.Row(1).find("Guess the Number: the fewest guesses"), std::string::npos);
  // The name's markup characters stand for themselves, in the line's own colour.
  EXPECT_NE(screen.Row(4).find("1.  *aLamer( Larry"), std::string::npos) << screen.Text();
  EXPECT_NE(screen.Row(5).find("2.  Sam Sysop"), std::string::npos) << screen.Text();
  EXPECT_NE(screen.Row(6).find("3.  Joe Caller"), std::string::npos) << screen.Text();
  EXPECT_EQ(screen.Text().find("Half"), std::string::npos);
  // The list's colours by line: white title, light green rule, yellow heads, light red first
  // place, light cyan for the others, a yellow rule.
  const std::pair<int, int> colours[] = {{2, 10}, {3, 14}, {4, 12}, {5, 11}, {13, 11}, {14, 14}};
  for (const auto& [row, colour] : colours) {
    std::size_t col = screen.Row(row).find_first_not_of(' ');
    ASSERT_NE(col, std::string::npos) << row;
    EXPECT_EQ(screen.Foreground(row, static_cast<int>(col) + 1), colour) << row;
  }
  for (int col = 20; col <= 40; ++col) EXPECT_EQ(screen.Foreground(4, col), 12) << col;
  EXPECT_EQ(dir.Read("GUESS.SCO"), kScores);
  EXPECT_TRUE(outcome.exitAfterHangUp.has_value());
  EXPECT_EQ(DropFile().at(9), "Joe Caller");
}

// A caller without colour (DOOR.SYS line 20 "NG") gets plain lines, no escape sequence at all.
TEST_F(GuessEndToEnd, APlainCallerGetsNoEscapeSequences) {
  WriteSession(DoorSys{}.Colour(false));
  DoorOutcome outcome = Run({{.waitFor = kListQuestion, .callerTypes = "n"},
                             {.waitFor = kFirstGuess, .callerTypes = "x\r"},
                             {.waitFor = "That is no number", .hangUp = true}});
  EXPECT_EQ(outcome.callerReceived.find('\x1b'), std::string::npos);
  std::vector<std::string> lines = CrLfLines(outcome.callerReceived);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "I am thinking of a number from 1 to 100. You have 10 guesses."),
            lines.end())
      << outcome.callerReceived;
}

// The sysop's keys and status line work while the caller guesses: the up arrow gives five
// minutes in the middle of a guess, and F8 ends the call.
TEST_F(GuessEndToEnd, SysopKeysWorkWhileTheCallerGuesses) {
  // The door's minutes left must not also change by the clock's next minute meanwhile.
  while (SecondsOfDay() % 60 >= 45) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  DoorOutcome outcome = Run(
      {
          {.waitFor = kListQuestion, .callerTypes = "n"},
          {.waitFor = kFirstGuess, .callerTypes = "5"},
          {.waitFor = "5", .sysopTypes = sysop::kUp.xterm},
          {.waitFor = "HOME=Help   65",
           .on = Side::kSysop,
           .seen = Seen::kScreen,
           .callerTypes = "0\r"},
          {.waitFor = "0", .sysopTypes = sysop::kF8.xterm},
      },
      true);
  EXPECT_EQ(DropFile().at(18), "65");
  CallerScreen sysop(25, 80, true);
  sysop.Feed(outcome.sysopReceived.substr(0, outcome.sysopReceived.find("Thank you for using")));
  EXPECT_NE(sysop.Text().find("Guess 1: 50"), std::string::npos) << sysop.Text();
  EXPECT_TRUE(outcome.callerSawEnd);
}

}  // namespace
}  // namespace lintel::testing
