// What a caller sees: the bytes the caller received, fed to a real terminal emulator (libvterm),
// read back row by row and cell by cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace lintel::testing {

class CallerScreen {
 public:
  // utf8: the bytes are UTF-8 (a sysop's terminal) rather than code page 437 (a caller).
  explicit CallerScreen(int rows = 25, int cols = 80, bool utf8 = false);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  void Feed(std::string_view bytes);
  // A row's text (1-based), trailing blanks removed; UTF-8 encoded when the screen is.
  std::string Row(int row) const;
  // Every row joined with "\n", trailing empty rows removed.
  std::string Text() const;
  // A cell's PC colour 0-15 (bold counts as bright), background 0-7, and blink.
  int Foreground(int row, int col) const;
  int Background(int row, int col) const;
  bool Blinking(int row, int col) const;
  int Bells() const { return bells_; }
  int CursorRow() const;
  int CursorCol() const;
  // Forgets which cells were written so far; ShowsWritten looks only at cells written after.
  void ForgetWritten();
  // Whether a row shows text (UTF-8 on a UTF-8 screen) with at least one of its cells written
  // since ForgetWritten: text that appeared anew, or changed, rather than text left standing.
  bool ShowsWritten(std::string_view text) const;

 private:
  static int OnBell(void* user);
  void MarkWritten(int startRow, int endRow, int startCol, int endCol);  // 0-based, ends excluded
  std::string CellText(int row, int col) const;
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
  bool utf8_;
  int bells_ = 0;
  std::vector<bool> written_;  // rows x cols, row-major
};

}  // namespace lintel::testing
