// Clearing both screens, clearing to the end of a line, blanking a field, the screen save, the
// attribute byte, local backspace, and the big-letter banner.
#include "lintel/screen_control.h"

#include <gtest/gtest.h>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/console.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

Text E(const Text& rest) {
  return "\x1b" + rest;
}

// Fills every cell of the local screen with `ch` in light grey on black.
void FillScreen(std::uint8_t ch) {
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    for (int col = 1; col <= LocalScreen::kCols; ++col) Screen().PutCell(row, col, ch, 0x07);
}

// A remote ANSI colour caller, the cursor inside the text area.
class ScreenControlTest : public testing::RemoteCallerTest {
 protected:
  void SetUp() override {
    RemoteCallerTest::SetUp();
    Session.CursorRow = 7;
    Session.CursorCol = 12;
    Screen().SetScrollWindow(1, 23);
  }
};

using BannerTest = ScreenControlTest;

struct ClearCase {
  Int16 ansiOn;
  Int16 bg;
  Text expected;
};

TEST_F(ScreenControlTest, ClearScreenSendsTheClearStringOrAFormFeed) {
  const ClearCase cases[] = {
      {kOn, 0, E("[1;37;40m") + E("[2J") + E("[H")},
      {kOn, 4, E("[1;37;41m") + E("[2J") + E("[H")},
      {kOn, 12, E("[1;37;41m") + E("[2J") + E("[H")},
      {kOn, 17, E("[1;37;44m") + E("[2J") + E("[H")},
      {kOn, 31, E("[1;37;47m") + E("[2J") + E("[H")},
      {kOn, 32, E("[1;37;40m") + E("[2J") + E("[H")},
      {kOn, 40, E("[1;37;40m") + E("[2J") + E("[H")},
      {kOn, -3, E("[1;37;40m") + E("[2J") + E("[H")},
      {kOff, 4, "\f"},
      {1, 0, "\f"},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    Session.AnsiOn = c.ansiOn;
    ClearScreen(c.bg);
    EXPECT_EQ(line->sent, c.expected) << "bg " << c.bg << " ansi " << c.ansiOn;
  }
}

TEST_F(ScreenControlTest, ClearScreenHomesTheCursorEvenWhenNothingIsWritten) {
  Session.LocalMode = 1;
  ClearScreen(0);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(Session.CursorRow, 1);
  EXPECT_EQ(Session.CursorCol, 1);
}

TEST_F(ScreenControlTest, ClearScreenClearsTheLocalScreenAndRedrawsTheStatusLine) {
  FillScreen('x');
  Session.ScreenOn = kOn;
  ClearScreen(12);
  for (int row : {1, 12, 23}) {
    EXPECT_EQ(Screen().RowText(row), Text(80, ' ')) << row;
    EXPECT_EQ(Screen().At(row, 40).attr, 0x4F) << row;  // bright white on red
  }
  EXPECT_EQ(Screen().RowText(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_EQ(Screen().CursorCol(), 1);
}

struct EolRange {
  Int16 row;
  Int16 col;
};

TEST_F(ScreenControlTest, ClearToEolOutsideTheTextAreaDoesNothing) {
  Session.ScreenOn = kOn;
  FillScreen('x');
  const EolRange cases[] = {{24, 1}, {0, 1}, {1, 0}, {1, 81}, {-1, 5}, {23, -80}};
  for (const auto& c : cases) {
    ClearToEol(c.row, c.col, 0);
    EXPECT_EQ(line->sent, "") << c.row << "," << c.col;
    EXPECT_EQ(Session.CursorRow, 7);
    EXPECT_EQ(Session.CursorCol, 12);
  }
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Screen().RowText(row), Text(80, 'x')) << row;
}

struct EolCase {
  const char* name;
  Int16 ansiOn;
  Int16 colourOn;
  Text expected;
};

TEST_F(ScreenControlTest, ClearToEolBytesForEachKindOfCaller) {
  const Text position = E("[5;10f");
  const EolCase cases[] = {
      {"ANSI colour", kOn, kOn,
       position + E("[0;30;40m") + E("[0m") + E("[1;37;44m") + E("[0K") + position +
           E("[0;30;40m") + E("[0m")},
      {"ANSI without colour", kOn, kOff,
       position + E("[0m") + E("[1;37;40m") + E("[0K") + position + E("[0m")},
      {"plain", kOff, kOn, ""},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    Session.AnsiOn = c.ansiOn;
    Session.ColourOn = c.colourOn;
    Session.CursorRow = 7;
    Session.CursorCol = 12;
    ClearToEol(5, 10, 1);
    EXPECT_EQ(line->sent, c.expected) << c.name;
    EXPECT_EQ(Session.CursorRow, 5) << c.name;
    EXPECT_EQ(Session.CursorCol, 10) << c.name;
  }
}

TEST_F(ScreenControlTest, ClearToEolClearsTheRestOfTheLineForTheCaller) {
  testing::CallerScreen caller;
  caller.Feed(E("[5;1f") + Text(80, 'x'));
  ClearToEol(5, 10, 0);
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(5), Text(9, 'x'));
}

TEST_F(ScreenControlTest, ClearToEolInALocalSessionKeepsTheTrackedPosition) {
  Session.LocalMode = 1;
  Session.ScreenOn = kOn;
  FillScreen('x');
  ClearToEol(5, 10, 4);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(Session.CursorRow, 7);
  EXPECT_EQ(Session.CursorCol, 12);
  EXPECT_EQ(Screen().RowText(5), Text(9, 'x') + Text(71, ' '));
  EXPECT_EQ(Screen().At(5, 10).attr, 0x4F);
  EXPECT_EQ(Screen().At(5, 9).attr, 0x07);
  EXPECT_EQ(Screen().CursorRow(), 7);
  EXPECT_EQ(Screen().CursorCol(), 12);
}

TEST_F(ScreenControlTest, ClearToEolOnTheBottomRowDoesNotScrollTheTextArea) {
  Session.ScreenOn = kOn;
  FillScreen('x');
  ClearToEol(23, 1, 0);
  EXPECT_EQ(Screen().RowText(22), Text(80, 'x'));
  EXPECT_EQ(Screen().RowText(23), Text(80, ' '));
  EXPECT_EQ(Screen().CursorRow(), 23);
  EXPECT_EQ(Screen().CursorCol(), 1);
}

TEST_F(ScreenControlTest, ScreenSaveCopiesCharacterAndAttributeOfEveryCell) {
  Screen().PutCell(1, 1, 'A', 0x1E);
  Screen().PutCell(12, 40, 'm', 0x4F);
  Screen().PutCell(25, 80, 'Z', 0xCF);
  SavedScreen saved{};
  ScreenSave(saved, 0, 1);
  EXPECT_EQ(saved[0], 0x1E41);
  EXPECT_EQ(saved[11 * 80 + 39], 0x4F6D);
  EXPECT_EQ(saved[1], 0x0720);
  // A blinking attribute makes the cell negative.
  EXPECT_EQ(saved[1999], static_cast<Int16>(0xCF5A));
  EXPECT_LT(saved[1999], 0);
}

struct AttributeCase {
  Int16 fg;
  Int16 bg;
  Int16 attr;
};

TEST_F(ScreenControlTest, PackAttributeLaysOutTheAttributeByte) {
  const AttributeCase cases[] = {{31, 4, 207}, {15, 0, 15}, {0, 7, 112},  {16, 0, 128},
                                 {7, 9, 151},  {14, 1, 30}, {-1, 0, 143}, {47, -1, 255}};
  for (const auto& c : cases) EXPECT_EQ(PackAttribute(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST_F(ScreenControlTest, UnpackAttributeInvertsPackForBackgroundsUpTo7) {
  Int16 fg = -99;
  Int16 bg = -99;
  UnpackAttribute(207, fg, bg);
  EXPECT_EQ(fg, 31);
  EXPECT_EQ(bg, 4);
  UnpackAttribute(112, fg, bg);
  EXPECT_EQ(fg, 0);
  EXPECT_EQ(bg, 7);
  for (Int16 f = 0; f <= 31; ++f) {
    for (Int16 b = 0; b <= 7; ++b) {
      UnpackAttribute(PackAttribute(f, b), fg, bg);
      EXPECT_EQ(fg, f);
      EXPECT_EQ(bg, b);
    }
  }
}

struct BackspaceCase {
  int row;
  int col;
  Int16 erasedRow;
  Int16 erasedCol;
};

TEST_F(ScreenControlTest, LocalBackspaceErasesTheCellBeforeTheCursor) {
  const BackspaceCase cases[] = {{3, 10, 3, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}, {25, 80, 25, 79}};
  for (const auto& c : cases) {
    FillScreen('x');
    Screen().Locate(c.row, c.col);
    Int16 row = 0;
    Int16 col = 0;
    LocalBackspace(row, col);
    EXPECT_EQ(row, c.erasedRow) << c.row << "," << c.col;
    EXPECT_EQ(col, c.erasedCol) << c.row << "," << c.col;
    EXPECT_EQ(Screen().At(row, col).ch, ' ') << c.row << "," << c.col;
    int blanks = 0;
    for (int r = 1; r <= 25; ++r)
      for (char ch : Screen().RowText(r)) blanks += ch == ' ';
    EXPECT_EQ(blanks, 1) << c.row << "," << c.col;
  }
}

TEST_F(BannerTest, RomGlyphsOfKnownCharacters) {
  using Glyph = std::array<std::uint8_t, 8>;
  EXPECT_EQ(BannerGlyph('A'), (Glyph{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
  EXPECT_EQ(BannerGlyph('E'), (Glyph{0xFE, 0x62, 0x68, 0x78, 0x68, 0x62, 0xFE, 0x00}));
  EXPECT_EQ(BannerGlyph(' '), Glyph{});
  EXPECT_EQ(BannerGlyph(1), (Glyph{0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}));
  EXPECT_EQ(BannerGlyph(200), Glyph{});
}

TEST_F(BannerTest, LightsExactlyTheGlyphDotsAndLeavesTheRestAlone) {
  FillScreen('.');
  const Text word = "ERROR!";
  ShowBanner(word, "#", 8, 20, 207);
  int lit = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool dot = false;
      int r = row - 8;
      int c = col - 20;
      if (r >= 0 && r < 8 && c >= 0 && c < 48) {
        std::uint8_t bits = BannerGlyph(static_cast<std::uint8_t>(word[c / 8]))[r];
        dot = (bits >> (7 - c % 8) & 1) != 0;
      }
      Cell expected = dot ? Cell{'#', 207} : Cell{'.', 0x07};
      EXPECT_EQ(Screen().At(row, col), expected) << row << "," << col;
      lit += dot;
    }
  }
  EXPECT_GT(lit, 100);
}

TEST_F(BannerTest, EmptyBlockCharacterMeansFullBlock) {
  ShowBanner("E", "", 1, 1, 0x0E);
  EXPECT_EQ(Screen().At(1, 1), (Cell{219, 0x0E}));
  ShowBanner("E", "xyz", 1, 1, 0x0E);
  EXPECT_EQ(Screen().At(1, 1), (Cell{'x', 0x0E}));
}

TEST_F(BannerTest, NothingIsWrittenForAnEmptyTextOrCharactersWithoutAGlyph) {
  FillScreen('.');
  ShowBanner("", "#", 1, 1, 207);
  ShowBanner("\xC8\xFF", "#", 1, 1, 207);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Screen().RowText(row), Text(80, '.')) << row;
}

TEST_F(BannerTest, DotsPastTheScreenEdgeAreDropped) {
  FillScreen('.');
  ShowBanner("A", "#", 22, 78, 7);
  EXPECT_EQ(Screen().RowText(22).substr(76), "...#");  // row 0 of 'A' is 0x30: columns 80, 81
  EXPECT_EQ(Screen().RowText(25).substr(76), ".##.");  // row 3 is 0xCC: columns 78, 79, 82, 83
}

TEST_F(BannerTest, ErrorBannerClearsRingsAndParksTheCursor) {
  FillScreen('x');
  Screen().SetColour(7, 0);
  ShowErrorBanner(207);
  EXPECT_EQ(Screen().BellCount(), 1);
  EXPECT_EQ(Screen().RowText(1), Text(80, ' '));
  EXPECT_EQ(Screen().RowText(8).substr(19, 8), "####### ");  // top row of 'E' is 0xFE
  EXPECT_EQ(Screen().At(8, 20).attr, 207);
  EXPECT_EQ(Screen().RowText(16), Text(80, ' '));
  EXPECT_EQ(Screen().RowText(24), Text(80, 'x'));  // the status rows lie outside the window
  EXPECT_EQ(Screen().CursorRow(), 20);
  EXPECT_EQ(Screen().CursorCol(), 20);
}

struct BlankFieldCase {
  Int16 row, rightCol, width;
  int firstBlank, lastBlank;  // the columns blanked; none when firstBlank > lastBlank
};

// A field of a screen full of "#" is blanked on both sides, the cursor left at its start.
TEST_F(ScreenControlTest, BlankFieldBlanksTheColumnsEndingAtRightColAndReturnsToTheStart) {
  const BlankFieldCase cases[] = {
      {5, 40, 10, 31, 40}, {3, 10, 15, 1, 10}, {23, 80, 80, 1, 80},
      {9, 20, 1, 20, 20},  {9, 20, 0, 21, 20}, {9, 20, -5, 21, 20},
  };
  Session.ScreenOn = kOn;
  for (const BlankFieldCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.rightCol << "," << c.width);
    FillScreen('#');
    testing::CallerScreen caller;
    for (int row = 1; row <= 23; ++row)
      caller.Feed(E("[" + std::to_string(row) + ";1f") + Text(80, '#'));
    line->sent.clear();
    BlankField(c.row, c.rightCol, c.width);
    caller.Feed(line->sent);
    Text expected = Text(80, '#');
    if (c.firstBlank <= c.lastBlank)
      expected.replace(c.firstBlank - 1, c.lastBlank - c.firstBlank + 1,
                       c.lastBlank - c.firstBlank + 1, ' ');
    EXPECT_EQ(Screen().RowText(c.row), expected);
    EXPECT_EQ(caller.Row(c.row), expected.substr(0, expected.find_last_not_of(' ') + 1));
    EXPECT_EQ(Screen().RowText(c.row == 23 ? 22 : c.row + 1), Text(80, '#'));
    EXPECT_EQ(Session.CursorRow, c.row);
    EXPECT_EQ(Session.CursorCol, c.firstBlank);
    EXPECT_EQ(caller.CursorRow(), c.row);
    EXPECT_EQ(caller.CursorCol(), c.firstBlank);
    EXPECT_EQ(Screen().CursorCol(), c.firstBlank);
  }
}

}  // namespace
}  // namespace lintel
