// A door's use of the typed face as door authors write it, designated initialisers naming only
// some options: the install check compiles it against the installed headers with GCC and Clang
// under the strict warnings a door's own project may turn on, where it must draw none.
#include <lintel/door_face.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace lintel::door;

void Guess() {
  Start({.name = "Guess the Number", .version = "1.00", .fileBase = "GUESS"});
  SetAnsi(Caller().colour);
  SetGameKeys(false);
  SetIdleLimit(3min);
  ClearScreen();
  Show("~Guess~ the number!", {.fg = Colour::LightRed, .centre = true, .newline = true});
  ShowRaw(Caller().firstName, {.fg = Colour::Yellow});
  NewLines(2);
  std::vector<Score> scores;
  for (int tries = 1; tries <= 10; ++tries) {
    const Answer answer = Ask("Your guess? ", {.maxLength = 3, .timeLimit = 30s});
    if (answer.end == InputEnd::TimeLimit || answer.end == InputEnd::CallerGone) break;
    if (answer.text == "42") {
      scores.push_back({.name = Caller().userName, .points = tries});
      break;
    }
  }
  if (Caller().minutesLeft < 5) ChargeMinutes(-1);
  ShowFile(DoorDirectory() + "/GUESS.ANS", {.mode = FileMode::Markup, .pauseAtEnd = true});
  ShowTopTen(scores, {.lowestFirst = true, .ask = true});
  if (ReadKey(5s).end == InputEnd::Enter && PressEnterOrExit() == Paging::Exit) Pause(1s);
  PressEnter();
  EndSession(DetectAnsi() ? Farewell::ThankYou : Farewell::None);
}

}  // namespace

int main(int argc, char** argv) {
  return RunDoor(argc, argv, Guess);
}
