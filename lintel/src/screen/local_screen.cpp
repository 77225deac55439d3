// The local screen model: 80 x 25 cells, the cursor and the three writers that act on them (the
// program's screen writer, BIOS-style calls, and the console device's ANSI interpreter). All
// positions here are 1-based screen coordinates. The model never draws; console.cpp hands it to
// a renderer.
#include "lintel/local_screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>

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

// What each SGR parameter below 50 does to the attribute: the bits it keeps, then the bits it
// sets (bold, blink, the foreground and background colours, their defaults, and 0 the whole
// attribute); the rest change nothing. Reverse video (7) swaps the colours instead.
struct AttributeChange {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
};
constexpr int kSgrCount = 50;
constexpr int kReverse = 7;
constexpr std::array<AttributeChange, kSgrCount> kSgrChanges = [] {
  std::array<AttributeChange, kSgrCount> changes{};
  changes[0] = {0x00, kDefaultAttr};
  changes[1] = {0xFF, 0x08};
  changes[22] = {0xF7, 0x00};
  changes[5] = changes[6] = {0xFF, 0x80};
  changes[25] = {0x7F, 0x00};
  for (std::size_t c = 0; c < 8; ++c) {
    changes[30 + c] = {0xF8, kPcColour[c]};
    changes[40 + c] = {0x8F, static_cast<std::uint8_t>(kPcColour[c] << 4)};
  }
  changes[39] = {0xF8, 0x07};
  changes[49] = {0x8F, 0x00};
  return changes;
}();

// The numbers of a parameter text "12;;3": -1 stands for an empty (default) parameter.
int ParamsInto(std::string_view text, int* out, int max) {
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

// The bytes the console device acts on; every other byte is a glyph.
bool ConsoleActsOn(std::uint8_t byte) {
  return byte <= kEsc &&
         (byte == kEsc || byte == 13 || byte == 10 || byte == 7 || byte == 8 || byte == 9);
}

// Where the run of glyphs that starts at `from` ends. Art is mostly glyphs: the bytes below 32,
// among which the ones the device acts on are, are found sixteen at a time.
std::size_t GlyphRunEnd(std::string_view bytes, std::size_t from) {
  const std::size_t size = bytes.size();
#if defined(__SSE2__)
  const __m128i highestControl = _mm_set1_epi8(31);
  while (from + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
    // A byte is below 32 where the smaller of it and 31 is the byte itself.
    auto controls = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block)));
    for (; controls != 0; controls &= controls - 1) {
      const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(controls));
      if (ConsoleActsOn(static_cast<std::uint8_t>(bytes[at]))) return at;
    }
    from += 16;
  }
#endif
  while (from < size && !ConsoleActsOn(static_cast<std::uint8_t>(bytes[from]))) ++from;
  return from;
}

// A sequence ESC "[", parameter bytes and a final byte that stands whole at `from`: where it
// ends, or 0 when the bytes there are something else or stop before its final byte.
std::size_t WholeSequenceEnd(std::string_view bytes, std::size_t from) {
  if (bytes[from] != kEsc || from + 1 >= bytes.size() || bytes[from + 1] != '[') return 0;
  for (std::size_t at = from + 2; at < bytes.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte >= 0x40 && byte <= 0x7E) return at + 1;
    if (byte < 0x20 || byte > 0x3F) return 0;
  }
  return 0;
}

}  // namespace

LocalScreen::LocalScreen() {
  for (int row = 0; row < kRows; ++row) rowCells_[static_cast<std::size_t>(row)] = row * kCols;
}

Cell LocalScreen::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return {};
  return cells_[static_cast<std::size_t>(rowCells_[static_cast<std::size_t>(row - 1)] + col - 1)];
}

Cell& LocalScreen::CellAt(int row, int col) {
  return cells_[static_cast<std::size_t>(rowCells_[static_cast<std::size_t>(row - 1)] + col - 1)];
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
  if (fromCol > toCol) return;
  Cell* cell = &CellAt(row, fromCol);
  std::size_t count = static_cast<std::size_t>(toCol - fromCol + 1);
#if defined(__SSE2__)
  // Eight cells a store: every scroll blanks a whole row.
  const __m128i blanks = _mm_set1_epi16(static_cast<short>(' ' | attr << 8));
  for (; count >= 8; count -= 8, cell += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), blanks);
#endif
  std::fill(cell, cell + count, Cell{' ', attr});
}

// Moves rows top+1..bottom up by one and blanks the bottom row in `fill`: the rows' places move,
// and the top row's cells become the bottom row.
void LocalScreen::ScrollUp(int top, int bottom, std::uint8_t fill) {
  auto first = rowCells_.begin() + (top - 1);
  std::rotate(first, first + 1, rowCells_.begin() + bottom);
  Fill(bottom, 1, kCols, fill);
}

// Writes the glyphs from the cursor on, a row's part at a time; a character in column 80 leaves
// the cursor there, and the next one wraps to the following line first.
void LocalScreen::PutGlyphs(std::string_view glyphs, std::uint8_t attr) {
  while (!glyphs.empty()) {
    if (wrapPending_) NextLine(attr);
    const std::size_t room = static_cast<std::size_t>(kCols - cursorCol_ + 1);
    const std::size_t count = std::min(room, glyphs.size());
    Cell* cell = &CellAt(cursorRow_, cursorCol_);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight glyphs a store, each byte paired with the attribute.
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    for (; i + 8 <= count; i += 8) {
      const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(glyphs.data() + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + i), _mm_unpacklo_epi8(chars, attrs));
    }
#endif
    for (; i < count; ++i) cell[i] = Cell{static_cast<std::uint8_t>(glyphs[i]), attr};
    glyphs.remove_prefix(count);
    cursorCol_ += static_cast<int>(count);
    if (cursorCol_ > kCols) {
      cursorCol_ = kCols;
      wrapPending_ = true;
    }
  }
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
  PutGlyphs(text, writerAttr_);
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

// Runs of glyphs, and sequences that stand whole in the bytes, are taken in one step each; the
// byte-by-byte parser takes the rest (a sequence split between writes among them), so the
// screen is the same however the bytes are split.
void LocalScreen::ConsoleWrite(std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (parse_ == ParseState::kText) {
      if (const std::size_t end = GlyphRunEnd(bytes, at); end > at) {
        PutGlyphs(bytes.substr(at, end - at), consoleAttr_);
        at = end;
        continue;
      }
      if (const std::size_t end = TakeColourSequence(bytes, at); end != 0) {
        at = end;
        continue;
      }
      if (const std::size_t end = WholeSequenceEnd(bytes, at); end != 0) {
        const std::string_view params = bytes.substr(at + 2, end - 1 - (at + 2));
        ConsoleSequence(bytes[end - 1], params.substr(0, kMaxParams));
        at = end;
        continue;
      }
    }
    ConsoleByte(static_cast<std::uint8_t>(bytes[at++]));
  }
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
      PutGlyphs("\x1b", consoleAttr_);
      break;
    case ParseState::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        parse_ = ParseState::kText;
        ConsoleSequence(static_cast<char>(byte), params_);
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
      PutGlyphs(std::string_view(reinterpret_cast<const char*>(&byte), 1), consoleAttr_);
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

void LocalScreen::ConsoleSequence(char final, std::string_view params) {
  // Private sequences (ESC [ = 7 h, ESC [ ? 25 l) and ones with intermediate bytes are ignored.
  bool privateOrIntermediate =
      (!params.empty() && params[0] >= 0x3C) ||
      std::any_of(params.begin(), params.end(), [](char c) { return c < 0x30; });
  if (privateOrIntermediate) return;
  if (final == 'm') {
    SelectGraphicRenditions(params);
    return;
  }
  int p[16];
  int count = ParamsInto(params, p, 16);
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

// Each SGR parameter in turn (an empty one is 0), as many as a sequence keeps numbers of. Taken
// straight from the text, since art selects a colour every few characters.
void LocalScreen::SelectGraphicRenditions(std::string_view params) {
  constexpr int kMaxCount = 16;
  int count = 0;
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      if (count++ < kMaxCount) SelectGraphicRendition(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = std::min(kMaxParamValue, value * 10 + (c - '0'));
    }
  }
  if (count < kMaxCount) SelectGraphicRendition(value);
}

// Art selects a colour every few characters: a colour sequence that stands whole at `from`, ESC
// "[", numbers and ";" only, and "m", is carried out as its bytes are read, as
// SelectGraphicRenditions would. Where it ends, or 0 with the colour as it was when the bytes
// there turn out to be anything else.
std::size_t LocalScreen::TakeColourSequence(std::string_view bytes, std::size_t from) {
  constexpr int kMaxCount = 16;
  const std::size_t size = bytes.size();
  if (from + 2 >= size || bytes[from] != static_cast<char>(kEsc) || bytes[from + 1] != '[')
    return 0;
  const std::size_t paramsEnd = std::min(size, from + 2 + kMaxParams + 1);
  const std::uint8_t before = consoleAttr_;
  int count = 0;
  int value = 0;
  for (std::size_t at = from + 2; at < paramsEnd; ++at) {
    const char c = bytes[at];
    if (c >= '0' && c <= '9') {
      value = std::min(kMaxParamValue, value * 10 + (c - '0'));
    } else if (c == ';') {
      if (count++ < kMaxCount) SelectGraphicRendition(value);
      value = 0;
    } else {
      if (c != 'm' || at - (from + 2) > kMaxParams) break;
      if (count < kMaxCount) SelectGraphicRendition(value);
      return at + 1;
    }
  }
  consoleAttr_ = before;
  return 0;
}

// One SGR parameter on the console attribute; unknown ones change nothing.
void LocalScreen::SelectGraphicRendition(int param) {
  const std::uint8_t attr = consoleAttr_;
  if (param == kReverse)
    consoleAttr_ =
        static_cast<std::uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
  else if (param >= 0 && param < kSgrCount)
    consoleAttr_ =
        static_cast<std::uint8_t>((attr & kSgrChanges[static_cast<std::size_t>(param)].keep) |
                                  kSgrChanges[static_cast<std::size_t>(param)].set);
}

}  // namespace lintel
