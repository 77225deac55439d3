// A libvterm terminal that plays the caller's screen in tests.
#include "caller_screen.h"

#include <vterm.h>

#include <cstdint>

#include "link/utf8_codec.h"
#include "session/cp437.h"

namespace lintel::testing {

namespace {

VTermScreenCell CellAt(VTermScreen* screen, int row, int col) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
int PcColour(int ansi) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7];
}

void AppendUtf8(std::string& text, std::uint32_t ch) {
  auto byte = [&text](std::uint32_t b) { text += static_cast<char>(b); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
    byte(0xC0 | (ch >> 6));
    byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    byte(0xE0 | (ch >> 12));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  } else {
    byte(0xF0 | (ch >> 18));
    byte(0x80 | ((ch >> 12) & 0x3F));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  }
}

}  // namespace

CallerScreen::CallerScreen(int rows, int cols, bool utf8)
    : rows_(rows),
      cols_(cols),
      utf8_(utf8),
      written_(static_cast<std::size_t>(rows * cols), false) {
  vt_ = vterm_new(rows, cols);
  // A caller's bytes 128-255 are code page 437 characters, not 8-bit controls: they reach the
  // terminal as the characters a PC shows for them (Feed), and Row gives back their codes.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &CallerScreen::OnBell;
  // Without a moverect callback, libvterm reports scrolled cells as damage too.
  callbacks.damage = [](VTermRect rect, void* user) {
    static_cast<CallerScreen*>(user)->MarkWritten(rect.start_row, rect.end_row, rect.start_col,
                                                  rect.end_col);
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Like the terminals it stands for, it has the alternate screen that curses programs use.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() {
  vterm_free(vt_);
}

int CallerScreen::OnBell(void* user) {
  ++static_cast<CallerScreen*>(user)->bells_;
  return 1;
}

void CallerScreen::MarkWritten(int startRow, int endRow, int startCol, int endCol) {
  for (int row = startRow; row < endRow; ++row) {
    for (int col = startCol; col < endCol; ++col)
      written_[static_cast<std::size_t>(row * cols_ + col)] = true;
  }
}

void CallerScreen::Feed(std::string_view bytes) {
  if (utf8_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  const std::string characters = Utf8Encode(bytes);
  vterm_input_write(vt_, characters.data(), characters.size());
}

std::string CallerScreen::CellText(int row, int col) const {
  VTermScreenCell cell = CellAt(screen_, row, col);
  std::uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
  std::string text;
  if (utf8_)
    AppendUtf8(text, ch);
  else
    text += static_cast<char>(Cp437FromUnicode(ch).value_or('?'));
  return text;
}

std::string CallerScreen::Row(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) text += CellText(row, col);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string CallerScreen::Text() const {
  std::string all;
  for (int row = 1; row <= rows_; ++row) all += Row(row) + "\n";
  while (all.size() >= 2 && all[all.size() - 1] == '\n' && all[all.size() - 2] == '\n')
    all.pop_back();
  return all == "\n" ? std::string() : all;
}

int CallerScreen::Foreground(int row, int col) const {
  VTermScreenCell cell = CellAt(screen_, row, col);
  int index = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 7;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) index = 7;
  // The bright colours come as bold or, on a 16-colour terminal, as indexes 8-15.
  int colour = PcColour(index) | (index >= 8 && index < 16 ? 8 : 0);
  return cell.attrs.bold ? colour | 8 : colour;
}

int CallerScreen::Background(int row, int col) const {
  VTermScreenCell cell = CellAt(screen_, row, col);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return 0;
  return PcColour(cell.bg.indexed.idx);
}

bool CallerScreen::Blinking(int row, int col) const {
  return CellAt(screen_, row, col).attrs.blink != 0;
}

void CallerScreen::ForgetWritten() {
  written_.assign(written_.size(), false);
}

bool CallerScreen::ShowsWritten(std::string_view text) const {
  if (text.empty()) return false;
  for (int row = 1; row <= rows_; ++row) {
    // The row's text with the column of each of its bytes.
    std::string line;
    std::vector<int> columnOf;
    for (int col = 1; col <= cols_; ++col) {
      std::string cell = CellText(row, col);
      line += cell;
      columnOf.insert(columnOf.end(), cell.size(), col);
    }
    for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
      for (std::size_t i = at; i < at + text.size(); ++i) {
        if (written_[static_cast<std::size_t>((row - 1) * cols_ + columnOf[i] - 1)]) return true;
      }
    }
  }
  return false;
}

int CallerScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int CallerScreen::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace lintel::testing
