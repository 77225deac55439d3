// The saved state of an interrupted input and its way back after chat or the sysop's shell.
#include "interaction/interrupted_input.h"

#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/sysop.h"

namespace lintel {

InterruptedInput::InterruptedInput()
    : row_(Session.CursorRow),
      col_(Session.CursorCol),
      text_(Session.InputText),
      skipInputNewline_(Session.SkipInputNewline) {
  ScreenSave(screen_, 0, 1);
  Session.SkipInputNewline = 0;
}

void InterruptedInput::Resume() {
  PressEnter();
  RepaintScreen(screen_);
  Session.CursorRow = row_;
  Session.CursorCol = col_;
  ShowText("", 15, 0, 0, 0, Session.CursorRow, Session.CursorCol, 0, 0, 0);
  Session.InputText = text_;
  Session.SkipInputNewline = skipInputNewline_;
}

}  // namespace lintel
