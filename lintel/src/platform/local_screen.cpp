// The local screen model: 80 x 25 cells, the cursor and the three writers that act on them (the
// program's screen writer, BIOS-style calls, and the console device's ANSI interpreter). All
// positions here are 1-based screen coordinates. The model never draws; console.cpp hands it to
// a renderer.
#include "lintel/local_screen.h"

#include <algorithm>

namespace lintel {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDefaultAttr = 0x07;
// Longest parameter text of a console sequence that is kept; longer ones still end at their
// final byte, their numbers saturating.
constexpr std::size_t kMaxParams = 32;
constexpr int kMaxParamValue = 9999;

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The numbers of a parameter text "12;;3": -1 stands for an empty (default) parameter.
int ParamsInto(const std::string& text, int* out, int max) {
  int count = 0;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      if (count < max) out[count] = value;
      ++count;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = std::min(kMaxParamValue, (value < 0 ? 0 : value * 10) + (c - '0'));
    }
  }
  if (count < max) out[count] = value;
  return std::min(count + 1, max);
}

// A count parameter of a cursor move: empty or 0 means 1.
int CountOf(int param) {
  return param <= 0 ? 1 : param;
}

}  // namespace

LocalScreen::LocalScreen() = default;

Cell LocalScreen::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return {};
  return cells_[(row - 1) * kCols + (col - 1)];
}

std::string LocalScreen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  text.reserve(kCols);
  for (int col = 1; col <= kCols; ++col) text += static_cast<char>(At(row, col).ch);
  return text;
}

void LocalScreen::SetCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  Touch();
}

void LocalScreen::Bell() {
  ++bells_;
  Touch();
}

void LocalScreen::MoveCursor(int row, int col) {
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorCol_ = std::clamp(col, 1, kCols);
  wrapPending_ = false;
}

void LocalScreen::Fill(int row, int fromCol, int toCol, std::uint8_t attr) {
  for (int col = fromCol; col <= toCol; ++col) CellAt(row, col) = Cell{' ', attr};
}

// Moves rows top+1..bottom up by one and blanks the bottom row in `fill`.
void LocalScreen::ScrollUp(int top, int bottom, std::uint8_t fill) {
  auto first = cells_.begin() + (top - 1) * kCols;
  auto last = cells_.begin() + bottom * kCols;
  std::copy(first + kCols, last, first);
  Fill(bottom, 1, kCols, fill);
}

// Writes one cell at the cursor; a character in column 80 leaves the cursor there, and the next
// one wraps to the following line first.
void LocalScreen::PutAtCursor(std::uint8_t ch, std::uint8_t attr) {
  if (wrapPending_) NextLine(attr);
  CellAt(cursorRow_, cursorCol_) = Cell{ch, attr};
  if (cursorCol_ < kCols)
    ++cursorCol_;
  else
    wrapPending_ = true;
}

// Column 1 of the next row; at the bottom of the scroll window the window scrolls instead. Below
// the window the cursor moves down to row 25 and stays there.
void LocalScreen::NextLine(std::uint8_t fill) {
  if (cursorRow_ == windowBottom_)
    ScrollUp(windowTop_, windowBottom_, fill);
  else if (cursorRow_ < kRows)
    ++cursorRow_;
  cursorCol_ = 1;
  wrapPending_ = false;
}

// The version grows only when the cursor moved, so that the input routine's placing of the
// cursor on every pass draws nothing while the door waits.
void LocalScreen::Locate(int row, int col) {
  int oldRow = cursorRow_;
  int oldCol = cursorCol_;
  MoveCursor(row, col);
  if (cursorRow_ != oldRow || cursorCol_ != oldCol) Touch();
}

void LocalScreen::SetColour(int fg, int bg) {
  bool blink = (fg & 16) != 0;
  writerAttr_ = static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
  Touch();
}

void LocalScreen::Print(std::string_view text) {
  if (text.empty()) return;
  for (char c : text) PutAtCursor(static_cast<std::uint8_t>(c), writerAttr_);
  Touch();
}

void LocalScreen::LineEnd() {
  NextLine(writerAttr_);
  Touch();
}

// A window outside the screen is clamped to it; top below bottom leaves the window as it was.
void LocalScreen::SetScrollWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (top > bottom) return;
  windowTop_ = top;
  windowBottom_ = bottom;
  Touch();
}

void LocalScreen::Clear() {
  for (int row = windowTop_; row <= windowBottom_; ++row) Fill(row, 1, kCols, writerAttr_);
  MoveCursor(windowTop_, 1);
  Touch();
}

// Positions outside the screen write nothing.
void LocalScreen::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  CellAt(row, col) = Cell{ch, attr};
  Touch();
}

// BIOS teletype: BEL, BS, CR and LF act; any other byte replaces the character at the cursor and
// the cursor advances at once, wrapping after column 80 and scrolling the whole screen at row 25
// (the new row takes the attribute of the cell the cursor stood on).
void LocalScreen::Teletype(std::uint8_t ch) {
  wrapPending_ = false;
  bool lineFeed = false;
  switch (ch) {
    case 7:
      Bell();
      return;
    case 8:
      if (cursorCol_ > 1) --cursorCol_;
      break;
    case 13:
      cursorCol_ = 1;
      break;
    case 10:
      lineFeed = true;
      break;
    default:
      CellAt(cursorRow_, cursorCol_).ch = ch;
      if (cursorCol_ < kCols) {
        ++cursorCol_;
      } else {
        cursorCol_ = 1;
        lineFeed = true;
      }
  }
  if (lineFeed) {
    if (cursorRow_ < kRows)
      ++cursorRow_;
    else
      ScrollUp(1, kRows, CellAt(cursorRow_, cursorCol_).attr);
  }
  Touch();
}

void LocalScreen::ConsoleWrite(std::string_view bytes) {
  if (bytes.empty()) return;
  for (char c : bytes) ConsoleByte(static_cast<std::uint8_t>(c));
  Touch();
}

void LocalScreen::ConsoleByte(std::uint8_t byte) {
  switch (parse_) {
    case ParseState::kText:
      break;
    case ParseState::kEscape:
      parse_ = ParseState::kText;
      if (byte == '[') {
        parse_ = ParseState::kCsi;
        params_.clear();
        return;
      }
      // Not a sequence: the ESC shows as its glyph and the byte counts on its own.
      PutAtCursor(kEsc, consoleAttr_);
      break;
    case ParseState::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        parse_ = ParseState::kText;
        ConsoleSequence(static_cast<char>(byte));
        return;
      }
      if (byte >= 0x20 && byte <= 0x3F) {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(byte);
        return;
      }
      // A control or high byte inside a sequence abandons the sequence and counts on its own.
      parse_ = ParseState::kText;
      break;
  }
  switch (byte) {
    case kEsc:
      parse_ = ParseState::kEscape;
      break;
    case 13:
      cursorCol_ = 1;
      wrapPending_ = false;
      break;
    case 10:
      ConsoleLineFeed();
      break;
    case 7:
      Bell();
      break;
    case 8:
      if (cursorCol_ > 1) --cursorCol_;
      wrapPending_ = false;
      break;
    case 9:
      ConsoleTab();
      break;
    default:
      PutAtCursor(byte, consoleAttr_);
  }
}

// Down one row in the same column, scrolling the window at its bottom.
void LocalScreen::ConsoleLineFeed() {
  int col = cursorCol_;
  NextLine(consoleAttr_);
  cursorCol_ = col;
}

// Blanks up to the next tab stop (every 8 columns), never past column 80.
void LocalScreen::ConsoleTab() {
  if (wrapPending_) return;
  int stop = std::min(kCols, (cursorCol_ - 1) / 8 * 8 + 9);
  Fill(cursorRow_, cursorCol_, stop - 1, consoleAttr_);
  cursorCol_ = stop;
}

void LocalScreen::ConsoleSequence(char final) {
  // Private sequences (ESC [ = 7 h, ESC [ ? 25 l) and ones with intermediate bytes are ignored.
  bool privateOrIntermediate =
      (!params_.empty() && params_[0] >= 0x3C) ||
      std::any_of(params_.begin(), params_.end(), [](char c) { return c < 0x30; });
  if (privateOrIntermediate) return;
  int p[16];
  int count = ParamsInto(params_, p, 16);
  switch (final) {
    case 'H':
    case 'f':
      MoveCursor(CountOf(p[0]), count > 1 ? CountOf(p[1]) : 1);
      break;
    case 'A':
      MoveCursor(cursorRow_ - CountOf(p[0]), cursorCol_);
      break;
    case 'B':
      MoveCursor(cursorRow_ + CountOf(p[0]), cursorCol_);
      break;
    case 'C':
      MoveCursor(cursorRow_, cursorCol_ + CountOf(p[0]));
      break;
    case 'D':
      MoveCursor(cursorRow_, cursorCol_ - CountOf(p[0]));
      break;
    case 's':
      savedRow_ = cursorRow_;
      savedCol_ = cursorCol_;
      break;
    case 'u':
      MoveCursor(savedRow_, savedCol_);
      break;
    case 'm':
      for (int i = 0; i < count; ++i) SelectGraphicRendition(p[i] < 0 ? 0 : p[i]);
      break;
    case 'J':
      if (p[0] == 2) {
        for (int row = 1; row <= kRows; ++row) Fill(row, 1, kCols, consoleAttr_);
        MoveCursor(1, 1);
      }
      break;
    case 'K':
      if (p[0] <= 0)
        Fill(cursorRow_, cursorCol_, kCols, consoleAttr_);
      else if (p[0] == 1)
        Fill(cursorRow_, 1, cursorCol_, consoleAttr_);
      else if (p[0] == 2)
        Fill(cursorRow_, 1, kCols, consoleAttr_);
      break;
    default:
      break;
  }
}

// One SGR parameter on the console attribute; unknown ones change nothing.
void LocalScreen::SelectGraphicRendition(int param) {
  std::uint8_t attr = consoleAttr_;
  if (param == 0) {
    attr = kDefaultAttr;
  } else if (param == 1) {
    attr |= 0x08;
  } else if (param == 22) {
    attr &= ~0x08;
  } else if (param == 5 || param == 6) {
    attr |= 0x80;
  } else if (param == 25) {
    attr &= ~0x80;
  } else if (param == 7) {
    attr = static_cast<std::uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
  } else if (param >= 30 && param <= 37) {
    attr = static_cast<std::uint8_t>((attr & 0xF8) | kPcColour[param - 30]);
  } else if (param == 39) {
    attr = static_cast<std::uint8_t>((attr & 0xF8) | 0x07);
  } else if (param >= 40 && param <= 47) {
    attr = static_cast<std::uint8_t>((attr & 0x8F) | (kPcColour[param - 40] << 4));
  } else if (param == 49) {
    attr &= 0x8F;
  }
  consoleAttr_ = attr;
}

}  // namespace lintel
