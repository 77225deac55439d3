// Operations on the screen as a whole: clearing both screens, clearing to the end of a line,
// saving the local screen, big block letters, local backspace and the attribute byte.
#pragma once

#include <array>
#include <cstdint>

#include "lintel/session.h"

namespace lintel {

// Clears both screens to background bg and homes the cursor; redraws the status line.
void ClearScreen(Int16 bg);
// Clears from (row, col) to the end of the line on both screens; rows 1-23, columns 1-80.
void ClearToEol(Int16 row, Int16 col, Int16 bg);

// 80 x 25 cells, row-major; each the character in the low byte and the attribute in the high.
using SavedScreen = std::array<Int16, 2000>;
// Copies local text page `page` into the buffer (the framework passes page 0, fast 1).
void ScreenSave(SavedScreen& buffer, Int16 page, Int16 fast);

// Blanks `width` columns of `row` ending at column rightCol (width cut down to rightCol) and
// leaves the cursor at the field's start.
void BlankField(Int16 row, Int16 rightCol, Int16 width);

// Writes text in 8-by-8 big letters on the local screen, each lit dot the first character of
// blockChar (219 when empty) in attribute attr, its top-left dot at (row, col).
void ShowBanner(const Text& text, const Text& blockChar, Int16 row, Int16 col, Int16 attr);
// The 8-by-8 glyph of a character 0-127, top row first, most significant bit leftmost.
const std::array<std::uint8_t, 8>& BannerGlyph(std::uint8_t ch);

// fg 0-31 (16-31 blinking) and bg to the PC attribute byte, and back.
Int16 PackAttribute(Int16 fg, Int16 bg);
void UnpackAttribute(Int16 attr, Int16& fg, Int16& bg);

// Erases the character before the local cursor; returns the erased cell's position.
void LocalBackspace(Int16& row, Int16& col);

// Shows the "ERROR!" notice of the error screens: cleared local screen, bell, big "ERROR!" at
// row 8, column 20 in attribute attr, cursor at row 20, column 20.
void ShowErrorBanner(Int16 attr);

}  // namespace lintel
