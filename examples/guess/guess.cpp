// The guessing game: the Top Ten through the face's writer (if the caller wants it), the rules
// shown in colour through the markup, each guess asked for with Ask (so the sysop's keys, the
// status line and the watch over the caller's time keep going while the caller thinks), the
// verdicts, a won round added to the high-score file and the Top Ten shown again, and the way
// back to the BBS.
#include "guess.h"

#include <string>
#include <vector>

#include "lintel/clock.h"
#include "lintel/door_face.h"
#include "lintel/files.h"
#include "lintel/random.h"
#include "round.h"
#include "scores.h"

namespace guess {

namespace {

namespace door = lintel::door;
using door::Colour;

constexpr std::size_t kTopTen = 10;

void ShowRules() {
  door::ClearScreen();
  door::Show("~-=~ {Guess the Number{ ~=-~", {.centre = true, .newline = true});
  door::NewLines();
  door::Show("I am thinking of a number from `" + std::to_string(kLowest) + "` to `" +
                 std::to_string(kHighest) + "`. You have `" + std::to_string(kMostGuesses) +
                 "` guesses.",
             {.newline = true});
}

// Asks until the caller types a number in range; other answers count as no guess.
int AskForGuess(int guessNumber) {
  for (;;) {
    door::Answer answer = door::Ask("@Guess " + std::to_string(guessNumber) + ":@ ",
                                    {.maxLength = 3, .fg = Colour::BrightWhite});
    if (std::optional<int> guess = ParseGuess(answer.text)) return *guess;
    door::Show("^That is no number from 1 to 100.^", {.newline = true});
  }
}

void ShowVerdict(int guess, Verdict verdict, int guesses) {
  const Text number = "}" + std::to_string(guess) + "}";
  switch (verdict) {
    case Verdict::kTooLow:
      door::Show(number + " is too ^low^.", {.newline = true});
      break;
    case Verdict::kTooHigh:
      door::Show(number + " is too ^high^.", {.newline = true});
      break;
    case Verdict::kRight:
      door::Show("`You got it in " + std::to_string(guesses) +
                     (guesses == 1 ? " guess" : " guesses") + "!`",
                 {.fg = Colour::LightGreen, .newline = true, .beep = true});
      break;
  }
}

// The Top Ten of the high-score file, asking the caller first when `ask` is set.
void ShowBest(const Text& scoresPath, bool ask) {
  std::vector<door::Score> places;
  for (const Score& score : ReadBest(scoresPath, kTopTen))
    places.push_back({score.name, score.guesses});
  door::ShowTopTen(places, {.title = "Guess the Number: the fewest guesses",
                            .pointsHeading = "Guesses",
                            .lowestFirst = true,
                            .ask = ask});
}

// One round; a won round is added to the high-score file and the Top Ten shown with it.
void PlayRound(const Text& scoresPath) {
  ShowRules();
  Round round(lintel::RandomNumber(kLowest, kHighest));
  while (!round.Over()) {
    const int guess = AskForGuess(round.Guesses() + 1);
    const Verdict verdict = round.Judge(guess);
    ShowVerdict(guess, verdict, round.Guesses());
  }
  if (!round.Won()) {
    door::Show("Out of guesses: the number was {" + std::to_string(round.Target()) + "{.",
               {.newline = true});
    door::PressEnter();
    return;
  }
  AddScore(scoresPath, {lintel::DateText(), round.Guesses(), door::Caller().userName});
  door::PressEnter();
  ShowBest(scoresPath, false);
}

// One key: Y plays again; anything else, Enter included, does not.
bool CallerPlaysAgain() {
  door::Answer answer = door::Ask("Play again (@Y@/@N@)? ", {.maxLength = 1, .autoReturn = true});
  return lintel::UpperCase(answer.text) == "Y";
}

}  // namespace

void GuessMain() {
  door::Start({.name = "Guess the Number", .version = "1.00", .fileBase = "GUESS"});
  // A drop file says whether the caller takes colour, mostly not whether the terminal takes ANSI;
  // a terminal that shows colour does.
  if (door::Caller().colour) door::SetAnsi(true);
  const Text scoresPath = ScoresPath(door::DoorDirectory());
  ShowBest(scoresPath, true);
  do {
    PlayRound(scoresPath);
  } while (CallerPlaysAgain());
  door::EndSession(door::Farewell::ThankYou);
}

}  // namespace guess
