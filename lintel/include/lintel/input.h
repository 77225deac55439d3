// The input routine: GetInput is the framework's one way of waiting. It builds a line from the
// caller's bytes and the sysop's keys (echo, backspace, word wrap, length and time limits, game
// words) and, while it waits, keeps the watch, the status line, the carrier test and the sysop
// keys going. Between passes it sleeps until a byte, a key or the next second of the clock.
#pragma once

#include "lintel/session.h"

namespace lintel {

// Reads a line into InputText. maxLength is the length of the whole text (0 with autoReturn 0
// refuses every character); timeLimit in seconds, 0 for none (InputText "-1" when it runs out);
// fg and bg colour the prompt and the echo; autoReturn 1 returns as soon as the text reaches
// maxLength; prompt (with colour-code markup) is shown at (row, col) first; echo 1 shows what is
// typed on both screens. The caller's cursor keys and other escape sequences are never text;
// with GameKeys 1 the cursor keys return the game words. Never returns when the session ends
// inside it.
void GetInput(Int16 maxLength, Int32 timeLimit, Int16 fg, Int16 bg, Int16 autoReturn,
              const Text& prompt, Int16 row, Int16 col, Int16 echo);

// Sets LastKeyCode from a key's text: its first byte low, its second byte high ("" gives 0).
void KeyCode(const Text& keyText);

// The key text of a local key code: one character, or NUL and the scan code of an extended key.
Text LocalKeyText(std::uint16_t code);

}  // namespace lintel
