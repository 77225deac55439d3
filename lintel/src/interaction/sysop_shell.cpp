// The sysop's shell (F5): the caller is told, the shell runs on the sysop's terminal while the
// link stays open and nothing watches carrier or time, and the caller is welcomed back to the
// screen and the input as they were. The minutes in the shell count against the caller.
#include "interaction/interrupted_input.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/sysop.h"

namespace lintel {

namespace {

// The local screen blank, all 25 rows of it scrolling.
void ClearWholeLocalScreen() {
  LocalScreen& screen = Screen();
  screen.SetScrollWindow(1, LocalScreen::kRows);
  screen.Clear();
  PresentScreen();
}

}  // namespace

void SysopShell() {
  InterruptedInput interrupted;
  NewLines(1);
  ShowText("Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0);
  NewLines(1);
  ClearWholeLocalScreen();

  RunSysopShell();

  ClearWholeLocalScreen();
  // The time in the shell is not the caller's inactivity.
  Session.LastActivity = SecondsOfDay();
  ClearScreen(0);
  NewLines(2);
  ShowText("I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0);
  interrupted.Resume();
}

}  // namespace lintel
