// The local screen model: tables of what goes in (console bytes, writer calls, teletype bytes)
// and the rows, cells and cursor that come out. Every case starts as the door runs: output
// scrolls in rows 1-23, and rows 24 and 25 hold a status line that scrolling must not touch.
#include "lintel/local_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lintel {
namespace {

struct RowIs {
  int row;
  std::string text;  // trailing blanks removed
};

struct CellIs {
  int row;
  int col;
  std::uint8_t ch;
  std::uint8_t attr;
};

struct Case {
  const char* name;
  std::function<void(LocalScreen&)> act;
  std::vector<RowIs> rows;
  std::vector<CellIs> cells;
  int cursorRow;
  int cursorCol;
  bool statusRowsKept = true;
};

constexpr std::uint8_t kStatusAttr = 0x70;
const std::string kStatus24 = "STATUS ROW 24";
const std::string kStatus25 = "STATUS ROW 25";

std::string Trimmed(std::string text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Console-device writes, one ConsoleWrite call per piece.
std::function<void(LocalScreen&)> Console(std::vector<std::string> pieces) {
  return [pieces](LocalScreen& screen) {
    for (const std::string& piece : pieces) screen.ConsoleWrite(piece);
  };
}

void PutStatusRows(LocalScreen& screen) {
  for (int col = 1; col <= LocalScreen::kCols; ++col) {
    std::size_t at = static_cast<std::size_t>(col - 1);
    screen.PutCell(24, col, at < kStatus24.size() ? kStatus24[at] : ' ', kStatusAttr);
    screen.PutCell(25, col, at < kStatus25.size() ? kStatus25[at] : ' ', kStatusAttr);
  }
}

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  LocalScreen screen;
  screen.SetScrollWindow(1, 23);
  PutStatusRows(screen);
  c.act(screen);
  for (const RowIs& row : c.rows)
    EXPECT_EQ(Trimmed(screen.RowText(row.row)), row.text) << "row " << row.row;
  for (const CellIs& cell : c.cells) {
    Cell got = screen.At(cell.row, cell.col);
    EXPECT_EQ(got.ch, cell.ch) << "cell " << cell.row << "," << cell.col;
    EXPECT_EQ(got.attr, cell.attr) << "cell " << cell.row << "," << cell.col;
  }
  EXPECT_EQ(screen.CursorRow(), c.cursorRow);
  EXPECT_EQ(screen.CursorCol(), c.cursorCol);
  if (c.statusRowsKept) {
    EXPECT_EQ(Trimmed(screen.RowText(24)), kStatus24);
    EXPECT_EQ(Trimmed(screen.RowText(25)), kStatus25);
    EXPECT_EQ(screen.At(24, 80).attr, kStatusAttr);
  }
}

const std::string k80(80, 'x');

TEST(LocalScreenConsoleTest, Table) {
  const Case cases[] = {
      // Text and the cursor.
      {"plain text", Console({"Hello"}), {{1, "Hello"}}, {{1, 1, 'H', 0x07}}, 1, 6},
      {"every other byte is a glyph",
       Console({"\x01\x7f\xff\x0c"}),
       {},
       {{1, 1, 0x01, 0x07}, {1, 2, 0x7f, 0x07}, {1, 3, 0xff, 0x07}, {1, 4, 0x0c, 0x07}},
       1,
       5},
      {"CR LF", Console({"ab\r\ncd"}), {{1, "ab"}, {2, "cd"}}, {}, 2, 3},
      {"LF alone keeps the column", Console({"ab\ncd"}), {{1, "ab"}, {2, "  cd"}}, {}, 2, 5},
      {"BS moves left, BS at column 1 stays",
       Console({"abc\b\bX", "\r\b"}),
       {{1, "aXc"}},
       {},
       1,
       1},
      {"TAB blanks to the next stop", Console({"a\tb"}), {{1, "a       b"}}, {}, 1, 10},
      {"BEL writes nothing",
       Console({"a\x07"
                "b"}),
       {{1, "ab"}},
       {},
       1,
       3},
      // Cursor position, with defaults and clamping.
      {"H", Console({"\x1b[5;10HX"}), {{5, "         X"}}, {}, 5, 11},
      {"f", Console({"\x1b[5;10fX"}), {{5, "         X"}}, {}, 5, 11},
      {"H split over five writes",
       Console({"\x1b", "[1", "2;3", "H", "Y"}),
       {{12, "  Y"}},
       {},
       12,
       4},
      {"H without parameters homes", Console({"abc\x1b[H"}), {}, {}, 1, 1},
      {"H with an empty row", Console({"\x1b[9;9H\x1b[;5H"}), {}, {}, 1, 5},
      {"H with zeros", Console({"\x1b[9;9H\x1b[0;0H"}), {}, {}, 1, 1},
      {"H with the row only", Console({"\x1b[7H"}), {}, {}, 7, 1},
      {"H clamped to the screen", Console({"\x1b[99;999H"}), {}, {}, 25, 80},
      {"A", Console({"\x1b[10;10H\x1b[3A"}), {}, {}, 7, 10},
      {"A without a count", Console({"\x1b[10;10H\x1b[A"}), {}, {}, 9, 10},
      {"A clamped at row 1", Console({"\x1b[10;10H\x1b[50A"}), {}, {}, 1, 10},
      {"B", Console({"\x1b[10;10H\x1b[2B"}), {}, {}, 12, 10},
      {"B clamped at row 25", Console({"\x1b[10;10H\x1b[99B"}), {}, {}, 25, 10},
      {"C with a count of 0 moves one", Console({"\x1b[10;10H\x1b[0C"}), {}, {}, 10, 11},
      {"C clamped at column 80", Console({"\x1b[10;10H\x1b[200C"}), {}, {}, 10, 80},
      {"D", Console({"\x1b[10;10H\x1b[4D"}), {}, {}, 10, 6},
      {"D clamped at column 1", Console({"\x1b[10;10H\x1b[40D"}), {}, {}, 10, 1},
      {"s and u", Console({"\x1b[5;6H\x1b[s\x1b[10;10Hab\x1b[u"}), {}, {}, 5, 6},
      {"s and u across writes",
       Console({"\x1b[5;6H\x1b[", "s", "\x1b[10;10H", "\x1b[u"}),
       {},
       {},
       5,
       6},
      {"unknown final ignored", Console({"\x1b[5;5Ha\x1b[3Xb"}), {{5, "    ab"}}, {}, 5, 7},
      {"private sequence ignored", Console({"a\x1b[?25lb\x1b[=7hc"}), {{1, "abc"}}, {}, 1, 4},
      // Colour.
      {"bright yellow on blue", Console({"\x1b[1;33;44mA"}), {}, {{1, 1, 'A', 0x1E}}, 1, 2},
      {"ANSI red is PC red, ANSI blue is PC blue",
       Console({"\x1b[31mr\x1b[34mb\x1b[36mc"}),
       {},
       {{1, 1, 'r', 0x04}, {1, 2, 'b', 0x01}, {1, 3, 'c', 0x03}},
       1,
       4},
      {"0 resets to light grey on black",
       Console({"\x1b[1;31;46m\x1b[0mA"}),
       {},
       {{1, 1, 'A', 0x07}},
       1,
       2},
      {"m without parameters resets",
       Console({"\x1b[1;31m\x1b[mA"}),
       {},
       {{1, 1, 'A', 0x07}},
       1,
       2},
      {"5 blinks", Console({"\x1b[5;31;40mA"}), {}, {{1, 1, 'A', 0x84}}, 1, 2},
      {"bright then blink",
       Console({"\x1b[1;37;40m\x1b[5;37;40mA"}),
       {},
       {{1, 1, 'A', 0x8F}},
       1,
       2},
      {"0 inside a list", Console({"\x1b[0;30;47mA"}), {}, {{1, 1, 'A', 0x70}}, 1, 2},
      {"7 reverses", Console({"\x1b[7mA"}), {}, {{1, 1, 'A', 0x70}}, 1, 2},
      {"22, 25, 39 and 49 take back bold, blink and each colour",
       Console({"\x1b[1;5;31;44mA\x1b[22;25;39;49mB\x1b[1;5;31;44m\x1b[49;22mC"}),
       {},
       {{1, 1, 'A', 0x9C}, {1, 2, 'B', 0x07}, {1, 3, 'C', 0x84}},
       1,
       4},
      {"unknown attributes ignored",
       Console({"\x1b[32m\x1b[4;38;99mA"}),
       {},
       {{1, 1, 'A', 0x02}},
       1,
       2},
      {"colour split mid-number",
       Console({"\x1b[1;3", "3;4", "4mA"}),
       {},
       {{1, 1, 'A', 0x1E}},
       1,
       2},
      // Erasing.
      {"2J clears the whole screen in the console colour and homes",
       Console({"abc\x1b[10;10Hdef\x1b[44m\x1b[2J"}),
       {{1, ""}, {10, ""}, {24, ""}, {25, ""}},
       {{1, 1, ' ', 0x17}, {25, 80, ' ', 0x17}},
       1,
       1,
       false},
      {"J without 2 ignored", Console({"abc\x1b[J"}), {{1, "abc"}}, {}, 1, 4},
      {"K erases to the end of the line",
       Console({"abcdef\x1b[1;3H\x1b[41m\x1b[K"}),
       {{1, "ab"}},
       {{1, 3, ' ', 0x47}, {1, 80, ' ', 0x47}, {1, 2, 'b', 0x07}},
       1,
       3},
      {"0K", Console({"abcdef\x1b[1;3H\x1b[0K"}), {{1, "ab"}}, {}, 1, 3},
      // Malformed sequences.
      {"ESC not followed by [ shows as a glyph",
       Console({"\x1bX"}),
       {},
       {{1, 1, 27, 0x07}, {1, 2, 'X', 0x07}},
       1,
       3},
      {"a control byte abandons a sequence", Console({"ab\x1b[3\rZ"}), {{1, "Zb"}}, {}, 1, 2},
      {"[ after another control byte than ESC is text",
       Console({"abcde\r[1mX"}),
       {{1, "[1mXe"}},
       {{1, 1, '[', 0x07}},
       1,
       5},
      {"overlong parameters saturate",
       Console({"\x1b[" + std::string(100, '9') + ";1H"}),
       {},
       {},
       25,
       1},
      // Wrapping and scrolling inside the window.
      {"80 characters leave the cursor in column 80",
       Console({k80}),
       {{1, k80}, {2, ""}},
       {},
       1,
       80},
      {"80 characters and CR LF make no blank line",
       Console({k80, "\r\nab"}),
       {{1, k80}, {2, "ab"}},
       {},
       2,
       3},
      {"the 81st character wraps", Console({k80 + "y"}), {{1, k80}, {2, "y"}}, {}, 2, 2},
      {"LF on row 23 scrolls rows 1-23 only",
       Console({"top\x1b[23;1Hbottom\r\n"}),
       {{1, ""}, {22, "bottom"}, {23, ""}},
       {},
       23,
       1},
      {"wrapping on row 23 scrolls the window",
       Console({"\x1b[23;1H" + k80 + "z"}),
       {{22, k80}, {23, "z"}},
       {},
       23,
       2},
      {"the scrolled-in row takes the console colour",
       Console({"\x1b[44m\x1b[23;1H\n"}),
       {},
       {{23, 1, ' ', 0x17}, {23, 43, ' ', 0x17}, {23, 80, ' ', 0x17}, {22, 1, ' ', 0x07}},
       23,
       1},
      {"every glyph of a long run takes the console colour",
       Console({"\x1b[1;33;44m\x1b[1;70H" + std::string(19, '\xdb') + "\x1b[0mz"}),
       {{2, std::string(8, '\xdb') + "z"}},
       {{1, 70, 0xdb, 0x1E},
        {1, 77, 0xdb, 0x1E},
        {1, 80, 0xdb, 0x1E},
        {2, 1, 0xdb, 0x1E},
        {2, 8, 0xdb, 0x1E},
        {2, 9, 'z', 0x07}},
       2,
       10},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LocalScreenConsoleTest, KeepsItsColourAndParseStateApartFromTheWriter) {
  LocalScreen screen;
  screen.ConsoleWrite("\x1b[1;32");
  screen.SetColour(4, 1);
  screen.Print("w");
  screen.ConsoleWrite("mc");
  EXPECT_EQ(screen.At(1, 1).attr, 0x14);
  EXPECT_EQ(screen.At(1, 2).attr, 0x0A);
  EXPECT_EQ(screen.ConsoleAttribute(), 0x0A);
  EXPECT_EQ(screen.WriterAttribute(), 0x14);
}

// Art as the door shows it in block mode, with every kind of byte the device knows and some it
// does not, in a fixed pseudo-random order: one write of all of it leaves the same screen, cursor,
// colour and bells as the bytes written one at a time, which go through the parser byte by byte
// (as a sequence split between writes does), and as the bytes in pieces of every length up to 40.
TEST(LocalScreenConsoleTest, OneWriteAndAByteAtATimeLeaveTheSameScreen) {
  const std::vector<std::string> pieces = {"\x1b[",
                                           "\x1b",
                                           "[",
                                           ";",
                                           "m",
                                           "A",
                                           "B",
                                           "C",
                                           "D",
                                           "H",
                                           "f",
                                           "s",
                                           "u",
                                           "J",
                                           "K",
                                           "2",
                                           "1",
                                           "3",
                                           "0",
                                           "9",
                                           "\r",
                                           "\n",
                                           "\b",
                                           "\t",
                                           "\a",
                                           "?",
                                           "=",
                                           "\x01",
                                           "\xb0",
                                           "\xdb",
                                           "\x7f",
                                           " ",
                                           "25",
                                           "22",
                                           "39",
                                           "49",
                                           "\xff",
                                           "1;33",
                                           "5;44",
                                           "7",
                                           "\x1b[s",
                                           "\x1b[u",
                                           std::string(40, '4')};
  std::mt19937 random(15);
  std::string art;
  for (int i = 0; i < 20000; ++i) {
    if (random() % 3 == 0)
      art += std::string(random() % 120, "ab\xb0\xdb"[random() % 4]);
    else
      art += pieces[random() % pieces.size()];
  }
  auto screenAfter = [&art](std::size_t pieceLength) {
    LocalScreen screen;
    screen.SetScrollWindow(1, 23);
    for (std::size_t at = 0; at < art.size(); at += pieceLength)
      screen.ConsoleWrite(std::string_view(art).substr(at, pieceLength));
    screen.ConsoleWrite("\x1b[uQ\x1b[m");  // the saved cursor and the colour, shown
    return screen;
  };
  const LocalScreen whole = screenAfter(art.size());
  for (std::size_t pieceLength = 1; pieceLength <= 40; ++pieceLength) {
    SCOPED_TRACE(pieceLength);
    const LocalScreen inPieces = screenAfter(pieceLength);
    for (int row = 1; row <= LocalScreen::kRows; ++row)
      for (int col = 1; col <= LocalScreen::kCols; ++col)
        ASSERT_EQ(inPieces.At(row, col), whole.At(row, col)) << "cell " << row << "," << col;
    EXPECT_EQ(inPieces.CursorRow(), whole.CursorRow());
    EXPECT_EQ(inPieces.CursorCol(), whole.CursorCol());
    EXPECT_EQ(inPieces.ConsoleAttribute(), whole.ConsoleAttribute());
    EXPECT_EQ(inPieces.BellCount(), whole.BellCount());
  }
}

TEST(LocalScreenConsoleTest, BelRingsTheLocalBell) {
  LocalScreen screen;
  screen.ConsoleWrite("\x07x\x07");
  EXPECT_EQ(screen.BellCount(), 2);
}

TEST(LocalScreenWriterTest, Table) {
  const Case cases[] = {
      {"print in the writer's colour",
       [](LocalScreen& s) {
         s.Locate(3, 5);
         s.SetColour(14, 1);
         s.Print("Hi");
       },
       {{3, "    Hi"}},
       {{3, 5, 'H', 0x1E}, {3, 6, 'i', 0x1E}},
       3,
       7},
      {"print writes control bytes as glyphs",
       [](LocalScreen& s) { s.Print(std::string("\r\n\x07\x1b[2J\0", 9)); },
       {},
       {{1, 1, 13, 0x07}, {1, 2, 10, 0x07}, {1, 3, 7, 0x07}, {1, 4, 27, 0x07}, {1, 9, 0, 0x07}},
       1,
       10},
      {"line end",
       [](LocalScreen& s) {
         s.Print("ab");
         s.LineEnd();
         s.Print("c");
       },
       {{1, "ab"}, {2, "c"}},
       {},
       2,
       2},
      {"line end on row 23 scrolls the window",
       [](LocalScreen& s) {
         s.Print("top");
         s.Locate(23, 1);
         s.Print("last");
         s.LineEnd();
       },
       {{1, ""}, {22, "last"}, {23, ""}},
       {},
       23,
       1},
      {"80 characters then line end make no blank line",
       [](LocalScreen& s) {
         s.Print(k80);
         s.LineEnd();
         s.Print("n");
       },
       {{1, k80}, {2, "n"}},
       {},
       2,
       2},
      {"printing past column 80 wraps",
       [](LocalScreen& s) {
         s.Locate(4, 79);
         s.Print("abc");
       },
       {{4, std::string(78, ' ') + "ab"}, {5, "c"}},
       {},
       5,
       2},
      {"wrapping on row 23 scrolls the window",
       [](LocalScreen& s) {
         s.Locate(23, 78);
         s.Print("abcd");
       },
       {{22, std::string(77, ' ') + "abc"}, {23, "d"}},
       {},
       23,
       2},
      {"the scrolled-in row takes the writer's colour",
       [](LocalScreen& s) {
         s.SetColour(15, 2);
         s.Locate(23, 1);
         s.LineEnd();
       },
       {},
       {{23, 1, ' ', 0x2F}, {23, 80, ' ', 0x2F}},
       23,
       1},
      {"80 blanks on row 25 with the whole screen scrolling do not scroll",
       [](LocalScreen& s) {
         s.SetScrollWindow(1, 25);
         s.SetColour(0, 7);
         s.Locate(24, 1);
         s.Print(std::string(80, ' '));
         s.Locate(25, 1);
         s.Print(std::string(80, ' '));
       },
       {{23, ""}, {24, ""}, {25, ""}},
       {{24, 1, ' ', 0x70}, {25, 80, ' ', 0x70}},
       25,
       80,
       false},
      {"clear clears the window only, in the writer's colour",
       [](LocalScreen& s) {
         s.Print("abc");
         s.Locate(23, 1);
         s.Print("def");
         s.SetColour(7, 1);
         s.Clear();
       },
       {{1, ""}, {23, ""}},
       {{1, 1, ' ', 0x17}, {23, 80, ' ', 0x17}},
       1,
       1},
      {"clear in a smaller window homes to its top left",
       [](LocalScreen& s) {
         s.Locate(4, 1);
         s.Print("keep");
         s.Locate(5, 1);
         s.Print("gone");
         s.SetScrollWindow(5, 20);
         s.Clear();
       },
       {{4, "keep"}, {5, ""}},
       {},
       5,
       1},
      {"locate clamps to the screen", [](LocalScreen& s) { s.Locate(0, 100); }, {}, {}, 1, 80},
      {"locate clamps low", [](LocalScreen& s) { s.Locate(30, -3); }, {}, {}, 25, 1},
      {"put cell keeps the cursor",
       [](LocalScreen& s) {
         s.PutCell(10, 20, '#', 0xCF);
         s.PutCell(0, 20, '#', 0xCF);
         s.PutCell(10, 81, '#', 0xCF);
       },
       {{10, std::string(19, ' ') + "#"}},
       {{10, 20, '#', 0xCF}},
       1,
       1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LocalScreenWriterTest, ColourToAttribute) {
  struct {
    int fg, bg;
    std::uint8_t attr;
  } const cases[] = {
      {7, 0, 0x07},  {15, 0, 0x0F}, {14, 4, 0x4E}, {0, 7, 0x70},
      {16, 7, 0xF0}, {31, 4, 0xCF}, {20, 0, 0x84}, {15, 9, 0x1F},
  };
  for (const auto& c : cases) {
    LocalScreen screen;
    screen.SetColour(c.fg, c.bg);
    EXPECT_EQ(screen.WriterAttribute(), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(LocalScreenWriterTest, ScrollWindowIsClampedAndTopBelowBottomIgnored) {
  LocalScreen screen;
  screen.SetScrollWindow(0, 30);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
  screen.SetScrollWindow(20, 10);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
  screen.SetScrollWindow(1, 23);
  EXPECT_EQ(screen.WindowBottom(), 23);
}

TEST(LocalScreenTeletypeTest, Table) {
  auto teletype = [](int row, int col, std::string bytes) {
    return [=](LocalScreen& s) {
      s.Locate(row, col);
      for (char c : bytes) s.Teletype(static_cast<std::uint8_t>(c));
    };
  };
  const Case cases[] = {
      {"writes and advances", teletype(5, 1, "ab"), {{5, "ab"}}, {}, 5, 3},
      {"wraps at once after column 80",
       teletype(5, 79, "AB"),
       {{5, std::string(78, ' ') + "AB"}},
       {},
       6,
       1},
      {"keeps the cell's attribute",
       [](LocalScreen& s) {
         s.PutCell(3, 3, 'x', 0x1E);
         s.Locate(3, 3);
         s.Teletype(' ');
       },
       {},
       {{3, 3, ' ', 0x1E}},
       3,
       4},
      {"BS moves left and stays at column 1", teletype(2, 5, "\b\b"), {}, {}, 2, 3},
      {"BS at column 1", teletype(2, 1, "\b"), {}, {}, 2, 1},
      {"CR and LF", teletype(2, 5, "\r\nz"), {{3, "z"}}, {}, 3, 2},
      {"LF on row 23 goes on to row 24", teletype(23, 1, "\n"), {}, {}, 24, 1},
      {"LF on row 25 scrolls the whole screen",
       [](LocalScreen& s) {
         s.Locate(1, 1);
         s.Print("first");
         s.Locate(25, 1);
         s.Teletype('\n');
       },
       {{1, ""}, {23, kStatus24}, {24, kStatus25}, {25, ""}},
       {{25, 1, ' ', kStatusAttr}},
       25,
       1,
       false},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LocalScreenTeletypeTest, BelRingsAndWritesNothing) {
  LocalScreen screen;
  screen.Teletype(7);
  EXPECT_EQ(screen.BellCount(), 1);
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(LocalScreenTest, StartsBlankLightGreyOnBlackWithTheCursorHome) {
  LocalScreen screen;
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.At(0, 1), Cell{});
  EXPECT_EQ(screen.RowText(26), "");
}

TEST(LocalScreenTest, EveryChangeBumpsTheVersion) {
  const std::function<void(LocalScreen&)> changes[] = {
      [](LocalScreen& s) { s.Print("a"); },    [](LocalScreen& s) { s.LineEnd(); },
      [](LocalScreen& s) { s.Locate(3, 3); },  [](LocalScreen& s) { s.SetCursorVisible(false); },
      [](LocalScreen& s) { s.Clear(); },       [](LocalScreen& s) { s.PutCell(2, 2, 'x', 7); },
      [](LocalScreen& s) { s.Teletype('x'); }, [](LocalScreen& s) { s.ConsoleWrite("\x1b[2J"); },
      [](LocalScreen& s) { s.Bell(); },
  };
  for (const auto& change : changes) {
    LocalScreen screen;
    std::uint64_t before = screen.Version();
    change(screen);
    EXPECT_GT(screen.Version(), before);
  }
}

}  // namespace
}  // namespace lintel
