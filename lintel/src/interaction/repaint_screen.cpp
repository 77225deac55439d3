// The repaint of a saved local screen on both screens after chat or the sysop's shell: rows 1 to
// 23 (the status line is drawn on its own), written through ShowText in runs of one colour, so
// that the caller gets each run with its colour and position.
#include <cstdint>

#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/sysop.h"

namespace lintel {

namespace {

constexpr int kCols = 80;
constexpr int kRepaintedRows = 23;

struct CellColour {
  Int16 fg = 0;
  Int16 bg = 0;
  Int16 blink = 0;
  bool operator==(const CellColour&) const = default;
};

CellColour ColourOf(Int16 cell) {
  CellColour colour;
  UnpackAttribute(static_cast<Int16>(static_cast<std::uint16_t>(cell) >> 8), colour.fg, colour.bg);
  if (colour.fg > 15) {
    colour.fg = static_cast<Int16>(colour.fg - 16);
    colour.blink = 1;
  }
  return colour;
}

char CharOf(Int16 cell) {
  return static_cast<char>(cell & 0xFF);
}

// The saved characters are what the screen showed: a run is written as it stands, never taken
// for colour-code markup (ASCII art full of "~", "|" and "^" would otherwise lose characters
// and shift the rest of its row).
void ShowRun(const Text& run, const CellColour& colour, Int16 newline) {
  Session.RawText = 1;
  ShowText(run, colour.fg, colour.bg, colour.blink, 0, 0, 0, newline, 0, 0);
}

}  // namespace

void RepaintScreen(const SavedScreen& buffer) {
  ClearScreen(0);
  CellColour previous = ColourOf(buffer[0]);
  previous.blink = 0;
  Text run;
  for (int row = 1; row <= kRepaintedRows; ++row) {
    CellColour colour;
    for (int col = 1; col <= kCols; ++col) {
      Int16 cell = buffer[static_cast<std::size_t>((row - 1) * kCols + (col - 1))];
      colour = ColourOf(cell);
      if (colour == previous) {
        run += CharOf(cell);
      } else {
        ShowRun(run, previous, 0);
        ShowRun(Text(1, CharOf(cell)), colour, 0);
        run.clear();
      }
      previous = colour;
    }
    ShowRun(run, colour, row < kRepaintedRows ? 1 : 0);
    run.clear();
  }
}

}  // namespace lintel
