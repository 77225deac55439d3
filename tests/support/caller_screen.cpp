// A libvterm terminal that plays the caller's screen in tests.
#include "caller_screen.h"

#include <vterm.h>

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

}  // namespace

CallerScreen::CallerScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 0);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  callbacks.bell = &CallerScreen::OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() { vterm_free(vt_); }

int CallerScreen::OnBell(void* user) {
  ++static_cast<CallerScreen*>(user)->bells_;
  return 1;
}

void CallerScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string CallerScreen::Row(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell cell = CellAt(screen_, row, col);
    text += cell.chars[0] ? static_cast<char>(cell.chars[0]) : ' ';
  }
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
  int colour = VTERM_COLOR_IS_INDEXED(&cell.fg) ? PcColour(cell.fg.indexed.idx) : 7;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) colour = 7;
  return colour + (cell.attrs.bold ? 8 : 0);
}

int CallerScreen::Background(int row, int col) const {
  VTermScreenCell cell = CellAt(screen_, row, col);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return 0;
  return PcColour(cell.bg.indexed.idx);
}

bool CallerScreen::Blinking(int row, int col) const {
  return CellAt(screen_, row, col).attrs.blink != 0;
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
