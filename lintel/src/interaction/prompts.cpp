// The press-Enter prompts: row 23 made free, the prompt shown (in colour on row 23 for an ANSI
// caller, as an indented line for a plain one), one key or Enter read without echo, and for an
// ANSI caller row 23 cleared again and the tracked cursor put back where the text stood.
#include "lintel/prompts.h"

#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/session.h"

namespace lintel {

namespace {

constexpr Int16 kPromptRow = 23;

struct PromptTexts {
  const char* ansi;   // centred on row 23 in light red, with colour-code markup
  const char* plain;  // a line of its own in white
};

// The tracked position to come back to is where the text stood once row 23 is free; the clear
// of row 23 would otherwise leave it there, and the prompt could neither vanish without a trace
// nor, for a plain caller, start a line of its own.
void Prompt(const PromptTexts& texts) {
  const bool onPromptRow = Session.CursorRow == kPromptRow;
  if (onPromptRow) NewLines(1);
  const Int16 savedRow = Session.CursorRow;
  const Int16 savedCol = Session.CursorCol;
  if (!onPromptRow) {
    ClearToEol(kPromptRow, 1, 0);
    Session.CursorRow = savedRow;
    Session.CursorCol = savedCol;
  }
  const bool ansi = Session.AnsiOn == kOn;
  if (ansi) {
    ShowText(texts.ansi, 12, 0, 0, 0, kPromptRow, 1, 0, 1, 0);
  } else {
    if (Session.CursorRow < kPromptRow) NewLines(1);
    ShowText(texts.plain, 15, 0, 0, 0, 0, 0, 1, 0, 0);
  }
  Session.SkipInputNewline = 1;
  GetInput(1, 0, 10, 0, 1, "", 0, 0, 0);
  if (ansi) {
    ClearToEol(kPromptRow, 1, 0);
    Session.CursorRow = savedRow;
    Session.CursorCol = savedCol;
  }
}

}  // namespace

void PressEnter() {
  Prompt(
      {" Press <%}ENTER}> to Continue ", "                            Press <ENTER> to Continue "});
}

void PressEnterOrExit() {
  Prompt({" Press <%}ENTER}> to Continue or <%}E}> to Exit ",
          "                    Press <ENTER> to Continue or <E> to Exit"});
}

}  // namespace lintel
