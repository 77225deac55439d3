// The output primitive: everything the caller sees goes through ShowText and NewLines, which
// write the caller's side through the serial link and the local side through the console
// device, keeping the tracked cursor (CursorRow, CursorCol) for both.
#pragma once

#include "lintel/session.h"

namespace lintel {

// Shows a marked-up text to the caller and on the local screen. row and col 0 keep the tracked
// position; centre 1 centres the text; caseMode 1 upper-cases it, -1 lower-cases it.
void ShowText(const Text& text, Int16 fg, Int16 bg, Int16 blink, Int16 beep, Int16 row, Int16 col,
              Int16 newline, Int16 centre, Int16 caseMode);

// n line breaks on both screens.
void NewLines(Int16 n);

// Sends an ANSI music string to the caller (ESC "[M", the music, SO); nothing locally.
void SendMusic(const Text& music);

}  // namespace lintel
