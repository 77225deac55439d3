// Sysop chat (F10): sysop and caller type to each other on a cleared screen, both sides echoed
// in light green, until the sysop's ESC; the chat's whole clock minutes are given back to the
// caller (counted for the caller while the chat runs, too), and the screen and the interrupted
// input come back.
#include <cstdint>
#include <optional>

#include "display/chat_clock.h"
#include "interaction/interrupted_input.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/input.h"
#include "lintel/numbers.h"
#include "lintel/output.h"
#include "lintel/status_line.h"
#include "lintel/sysop.h"

namespace lintel {

namespace {

Text ClockMinute() {
  return TimeText().substr(0, 5);
}

// When the door goes on without a caller who hung up (HangupEndsSession 0), every input returns
// within a second: the chat ends as if the sysop had pressed ESC.
bool CallerLeft() {
  return Session.HangupEndsSession == 0 && Session.CarrierGone == 1;
}

// One line after another from either side, each ended with Enter and followed by a new line; the
// sysop's ESC (F10 does nothing meanwhile) makes the input return EscChar. The lines are text even
// in a door that reads game keys, whose H or arrow would end a line with a game word.
void ChatLines() {
  const Int16 gameKeys = Session.GameKeys;
  Session.GameKeys = 0;
  do {
    GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
    Screen().Locate(Session.CursorRow, Session.CursorCol);
    PresentScreen();
  } while (Session.InputText != Session.EscChar && !CallerLeft());
  Session.GameKeys = gameKeys;
}

}  // namespace

void SysopChat() {
  const Int16 savedScreenOn = Session.ScreenOn;
  // The sysop sees the chat even with the local display off.
  Session.ScreenOn = kOn;
  InterruptedInput interrupted;
  ClearScreen(0);
  ShowText("Sysop CHAT active at " + ClockMinute(), 15, 0, 0, 0, Session.CursorRow,
           Session.CursorCol, 1, 0, 0);
  std::optional<RunningChat> chat(std::in_place);
  Session.ChatActive = 1;
  Session.CursorRow = 3;
  Session.CursorCol = 1;
  Screen().Locate(3, 1);

  ChatLines();

  Session.InputText.clear();
  NewLines(2);
  ShowText("Sysop CHAT ended at " + ClockMinute(), 15, 0, 0, 0, Session.CursorRow,
           Session.CursorCol, 1, 0, 0);
  Session.TimeAdjust = CheckedInt16(std::int64_t{Session.TimeAdjust} - MinutesInChat());
  chat.reset();
  UpdateStatusLine();
  Session.ChatActive = 0;
  Session.ScreenOn = savedScreenOn;
  if (Session.ScreenOn == kOff) {
    LocalScreen& screen = Screen();
    screen.SetColour(7, 0);
    screen.SetScrollWindow(1, LocalScreen::kRows);
    screen.Clear();
    PresentScreen();
  }
  interrupted.Resume();
}

}  // namespace lintel
