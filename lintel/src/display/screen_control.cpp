// Operations on the screen as a whole: clearing both screens or the rest of a line, blanking a
// field, saving the local text screen, big block letters and the "ERROR!" notice, local
// backspace, and the PC attribute byte. Everything but the two clears and the field blank acts on
// the local screen model only.
#include "lintel/screen_control.h"

#include <algorithm>
#include <cstdint>

#include "lintel/colour_codes.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/output.h"
#include "lintel/serial_link.h"
#include "lintel/status_line.h"

namespace lintel {

namespace {

constexpr char kFormFeed = 12;
constexpr std::uint8_t kFullBlock = 219;
constexpr std::string_view kConsoleLineEnd = "\r\n";
constexpr std::string_view kCursorHome = "\x1b[H";

// Backgrounds 8-31 lose their bright and blink bits; 32 and above become black.
Int16 NormalisedBackground(Int16 bg) {
  if (bg >= 32) return 0;
  if (bg >= 8) return static_cast<Int16>(bg % 8);
  return bg;
}

// Bright white on bg followed by an erase sequence.
Text ClearString(Int16 bg, std::string_view erase) {
  AnsiParts parts = AnsiColour(15, bg);
  return parts.fg + parts.bg + "\x1b[" + Text(erase);
}

void ConsoleWriteAt(Int16 row, Int16 col, const Text& bytes) {
  Screen().Locate(row, col);
  Screen().ConsoleWrite(bytes);
  PresentScreen();
}

}  // namespace

void ClearScreen(Int16 bg) {
  EndAgainIfEnded();
  Session.CursorRow = 1;
  Session.CursorCol = 1;
  Text clear = ClearString(NormalisedBackground(bg), "2J");
  // ANSI.SYS and BBS terminals home the cursor when they erase the screen; xterm-like terminals
  // leave it where it was, so the caller is told where home is.
  if (Session.LocalMode == 0)
    SendToCaller(Session.AnsiOn == kOn ? clear + Text(kCursorHome) : Text(1, kFormFeed));
  if (Session.ScreenOn == kOn) {
    ConsoleWriteAt(1, 1, clear + Text(kConsoleLineEnd));
    UpdateStatusLine();
  }
}

void ClearToEol(Int16 row, Int16 col, Int16 bg) {
  EndAgainIfEnded();
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  Text clear = ClearString(bg, "0K");
  // No line end after it: on row 23 it would scroll the local text area.
  if (Session.ScreenOn == kOn) ConsoleWriteAt(row, col, clear);
  if (Session.LocalMode == 0) {
    ShowText("", 0, 0, 0, 0, row, col, 0, 0, 0);
    if (Session.AnsiOn == kOn) SendToCaller(clear);
  }
  ShowText("", 0, 0, 0, 0, Session.CursorRow, Session.CursorCol, 0, 0, 0);
  Screen().Locate(Session.CursorRow, Session.CursorCol);
  PresentScreen();
}

void BlankField(Int16 row, Int16 rightCol, Int16 width) {
  // A negative width blanks nothing, rather than asking for an impossible string.
  width = std::clamp<Int16>(width, 0, std::max<Int16>(rightCol, 0));
  auto start = static_cast<Int16>(rightCol - width + 1);
  ShowText(Text(static_cast<std::size_t>(width), ' '), 15, 0, 0, 0, row, start, 0, 0, 0);
  ShowText("", 15, 0, 0, 0, row, start, 0, 0, 0);
}

void ScreenSave(SavedScreen& buffer, Int16 page, Int16 fast) {
  // The model holds one page and has no retrace to wait for.
  static_cast<void>(page);
  static_cast<void>(fast);
  const LocalScreen& screen = Screen();
  std::size_t i = 0;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int col = 1; col <= LocalScreen::kCols; ++col) {
      Cell cell = screen.At(row, col);
      buffer[i++] = static_cast<Int16>(static_cast<std::uint16_t>(cell.ch | cell.attr << 8));
    }
  }
}

void ShowBanner(const Text& text, const Text& blockChar, Int16 row, Int16 col, Int16 attr) {
  if (text.empty()) return;
  std::uint8_t block = blockChar.empty() ? kFullBlock : static_cast<std::uint8_t>(blockChar[0]);
  LocalScreen& screen = Screen();
  for (int r = 0; r < 8; ++r) {
    int screenRow = row + r;
    int screenCol = col;
    for (char ch : text) {
      std::uint8_t bits = BannerGlyph(static_cast<std::uint8_t>(ch))[static_cast<std::size_t>(r)];
      for (int bit = 7; bit >= 0; --bit, ++screenCol) {
        // Dots that fall off the screen are dropped by the model.
        if (bits >> bit & 1)
          screen.PutCell(screenRow, screenCol, block, static_cast<std::uint8_t>(attr & 0xFF));
      }
    }
  }
  PresentScreen();
}

Int16 PackAttribute(Int16 fg, Int16 bg) {
  return static_cast<Int16>((fg & 16) << 3 | (bg & 15) << 4 | (fg & 15));
}

void UnpackAttribute(Int16 attr, Int16& fg, Int16& bg) {
  fg = static_cast<Int16>((attr & 15) + ((attr & 128) != 0 ? 16 : 0));
  bg = static_cast<Int16>(attr >> 4 & 7);
}

void LocalBackspace(Int16& row, Int16& col) {
  LocalScreen& screen = Screen();
  int r = screen.CursorRow() - 1;
  int c = screen.CursorCol() - 1;
  if (c > 0) {
    --c;
  } else if (r > 0) {
    --r;
    c = LocalScreen::kCols - 1;
  }
  screen.Locate(r + 1, c + 1);
  screen.Teletype(' ');
  PresentScreen();
  row = static_cast<Int16>(r + 1);
  col = static_cast<Int16>(c + 1);
}

void ShowErrorBanner(Int16 attr) {
  LocalScreen& screen = Screen();
  screen.Clear();
  screen.Bell();
  ShowBanner("ERROR!", "#", 8, 20, attr);
  screen.Locate(20, 20);
  PresentScreen();
}

}  // namespace lintel
