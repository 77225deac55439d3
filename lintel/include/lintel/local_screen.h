// The sysop's local screen as a PC text screen in memory: 80 x 25 cells of character and
// attribute, a cursor, the writer's colour and the scroll window. Three writers act on it as on
// DOS: the program's own screen writer, BIOS-style calls, and the console device "CONS:" (a
// small ANSI.SYS interpreter). The model is pure; the renderer (console.h) mirrors it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lintel {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  LocalScreen();

  // Cells and cursor; rows and columns are 1-based.
  Cell At(int row, int col) const;
  // The 80 characters of a row.
  std::string RowText(int row) const;
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible);
  // Grows with every change, so a renderer can tell when to redraw.
  std::uint64_t Version() const { return version_; }
  // Local bells sounded so far (the renderer beeps for each new one).
  int BellCount() const { return bells_; }
  void Bell();

  // The program's own screen writer: position, colour, print, line end, scroll window.
  void Locate(int row, int col);
  // fg 0-15 (16-31 blinking 0-15), bg 0-7.
  void SetColour(int fg, int bg);
  std::uint8_t WriterAttribute() const { return writerAttr_; }
  // Writes every byte as a glyph at the cursor in the writer's colour. A character in column 80
  // leaves the cursor there; the next one wraps to the next row, scrolling the window at its
  // bottom (so 80 characters on row 25 do not scroll).
  void Print(std::string_view text);
  // Cursor to column 1 of the next row, scrolling the window at its bottom.
  void LineEnd();
  // Output scrolls within rows top..bottom (1-23 normally, 1-25 while the status line draws).
  void SetScrollWindow(int top, int bottom);
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }
  // Clears the scroll window to the writer's colour and puts the cursor at its top left (as CLS
  // does).
  void Clear();

  // BIOS-style calls.
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // Teletype output of one character at the cursor, keeping the cell's attribute: BEL, BS, CR
  // and LF act; the cursor wraps at once after column 80 and row 25 scrolls the whole screen.
  void Teletype(std::uint8_t ch);

  // The console device: bytes go through the ANSI interpreter (H f A B C D s u m 2J K), which
  // keeps its own colour and its parse state from one write to the next. CR, LF (down a row in
  // the same column, scrolling the window), BEL, BS and TAB act; every other byte is a glyph,
  // wrapping as Print does.
  void ConsoleWrite(std::string_view bytes);
  std::uint8_t ConsoleAttribute() const { return consoleAttr_; }

 private:
  Cell& CellAt(int row, int col);
  void MoveCursor(int row, int col);
  void Fill(int row, int fromCol, int toCol, std::uint8_t attr);
  void ScrollUp(int top, int bottom, std::uint8_t fill);
  void PutGlyphs(std::string_view glyphs, std::uint8_t attr);
  void NextLine(std::uint8_t fill);
  void ConsoleByte(std::uint8_t byte);
  void ConsoleLineFeed();
  void ConsoleTab();
  void ConsoleSequence(char final, std::string_view params);
  std::size_t TakeColourSequence(std::string_view bytes, std::size_t from);
  void SelectGraphicRenditions(std::string_view params);
  void SelectGraphicRendition(int param);
  void Touch() { ++version_; }

  std::array<Cell, kRows * kCols> cells_{};
  // Where each row's cells begin in cells_: scrolling moves these, not the cells.
  std::array<int, kRows> rowCells_{};
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  // A character was written in column 80: the next one wraps first (as the program's PRINT does).
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  std::uint8_t writerAttr_ = 0x07;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  std::uint64_t version_ = 0;
  int bells_ = 0;

  // Console-device state.
  std::uint8_t consoleAttr_ = 0x07;
  enum class ParseState { kText, kEscape, kCsi } parse_ = ParseState::kText;
  std::string params_;
  int savedRow_ = 1;
  int savedCol_ = 1;
};

}  // namespace lintel
