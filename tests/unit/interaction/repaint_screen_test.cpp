// The repaint of a saved screen: which ShowText calls it makes (seen by the positioning sequences
// an ANSI caller receives, one per call), and that both screens show rows 1 to 23 exactly as
// saved afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/console.h"
#include "lintel/screen_control.h"
#include "lintel/sysop.h"

namespace lintel {
namespace {

using Position = std::pair<int, int>;

// Cells of one attribute from column `from` to `to` of a row, all with the character `ch`, or
// with the characters of `text` when it is given.
struct Segment {
  int row;
  int from;
  int to;
  std::uint8_t attr;
  char ch = 'x';
  Text text = {};
};

SavedScreen Saved(const std::vector<Segment>& segments, std::uint8_t baseAttr = 0x07) {
  SavedScreen buffer;
  for (Int16& cell : buffer) cell = static_cast<Int16>('.' | baseAttr << 8);
  for (const Segment& s : segments) {
    for (int col = s.from; col <= s.to; ++col) {
      std::size_t i = static_cast<std::size_t>(col - s.from);
      auto ch = static_cast<std::uint8_t>(i < s.text.size() ? s.text[i] : s.ch);
      buffer[static_cast<std::size_t>((s.row - 1) * 80 + col - 1)] =
          static_cast<Int16>(static_cast<std::uint16_t>(ch | s.attr << 8));
    }
  }
  return buffer;
}

// Where each ShowText call put the caller's cursor (ESC [ row ; col f), in order.
std::vector<Position> Positions(const std::string& sent) {
  std::vector<Position> positions;
  for (std::size_t at = sent.find("\x1b["); at != std::string::npos;
       at = sent.find("\x1b[", at + 1)) {
    int row = 0;
    int col = 0;
    char separator = 0;
    char final = 0;
    if (std::sscanf(sent.c_str() + at + 2, "%d%c%d%c", &row, &separator, &col, &final) == 4 &&
        separator == ';' && final == 'f')
      positions.emplace_back(row, col);
  }
  return positions;
}

std::vector<Position> OnRowsUpTo(const std::vector<Position>& positions, int lastRow) {
  std::vector<Position> kept;
  for (const Position& p : positions)
    if (p.first <= lastRow) kept.push_back(p);
  return kept;
}

// A remote ANSI colour caller and the local display on.
class RepaintScreenTest : public testing::RemoteCallerTest {
 protected:
  void SetUp() override {
    RemoteCallerTest::SetUp();
    Session.ScreenOn = kOn;
  }

  // Repaints, then checks that the local screen and the caller's screen show rows 1 to 23 of the
  // buffer, character and colour.
  void RepaintAndCompare(const SavedScreen& buffer) {
    line->sent.clear();
    RepaintScreen(buffer);
    testing::CallerScreen caller;
    caller.Feed(line->sent);
    std::vector<Text> callerRows(24);
    for (int row = 1; row <= 23; ++row) {
      callerRows[static_cast<std::size_t>(row)] = caller.Row(row);
      callerRows[static_cast<std::size_t>(row)].resize(80, ' ');
    }
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) {
        auto saved =
            static_cast<std::uint16_t>(buffer[static_cast<std::size_t>((row - 1) * 80 + col - 1)]);
        auto ch = static_cast<std::uint8_t>(saved & 0xFF);
        auto attr = static_cast<std::uint8_t>(saved >> 8);
        SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << col);
        EXPECT_EQ(Screen().At(row, col), (Cell{ch, attr}));
        // A terminal takes a NUL for padding and shows nothing for it.
        if (ch == 0) continue;
        EXPECT_EQ(callerRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col - 1)],
                  static_cast<char>(ch));
        EXPECT_EQ(caller.Foreground(row, col), attr & 15);
        EXPECT_EQ(caller.Background(row, col), attr >> 4 & 7);
        EXPECT_EQ(caller.Blinking(row, col), (attr & 0x80) != 0);
      }
    }
  }
};

TEST_F(RepaintScreenTest, AOneColourScreenIsOneCallPerRowAndRowsTwentyFourAndFiveAreLeft) {
  SavedScreen buffer = Saved({{24, 1, 80, 0x70, 'S'}, {25, 1, 80, 0x70, 'S'}}, 0x1E);
  RepaintAndCompare(buffer);
  std::vector<Position> expected;
  for (int row = 1; row <= 23; ++row) expected.emplace_back(row, 1);
  EXPECT_EQ(Positions(line->sent), expected);
  EXPECT_EQ(Screen().RowText(24).find("SSSS"), std::string::npos);
  EXPECT_EQ(Screen().RowText(25).find("SSSS"), std::string::npos);
  // Row 23 ends without a line break: nothing scrolls, on either side.
  EXPECT_EQ(Session.CursorRow, 23);
  EXPECT_EQ(Session.CursorCol, 80);
  EXPECT_TRUE(line->sent.ends_with("\x1b[0m"));
}

struct RunCase {
  const char* what;
  std::vector<Segment> segments;
  std::vector<Position> calls;  // on rows 1 and 2
};

TEST_F(RepaintScreenTest, RunsOfOneColourEachGoInOneCall) {
  const RunCase cases[] = {
      {"a colour change in the row: the run before, the new colour's first cell alone, the rest",
       {{1, 1, 4, 0x0C}},
       {{1, 1}, {1, 5}, {1, 6}, {2, 1}}},
      {"one cell of its own colour: an empty run follows it at the next change",
       {{1, 10, 10, 0x0E}},
       {{1, 1}, {1, 10}, {1, 11}, {1, 11}, {1, 12}, {2, 1}}},
      {"the first cell blinking: the starting colour never blinks",
       {{1, 1, 1, 0x87}},
       {{1, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 3}, {2, 1}}},
      {"a change at a row's start: the run goes on from the row before",
       {{2, 1, 80, 0x1F}},
       {{1, 1}, {2, 1}, {2, 1}, {2, 2}}},
      {"three colours in a row",
       {{1, 1, 2, 0x4F}, {1, 3, 5, 0x2A}, {1, 6, 80, 0x07}},
       {{1, 1}, {1, 3}, {1, 4}, {1, 6}, {1, 7}, {2, 1}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    RepaintAndCompare(Saved(c.segments));
    EXPECT_EQ(OnRowsUpTo(Positions(line->sent), 2), c.calls);
  }
}

TEST_F(RepaintScreenTest, ACellWithCharacterZeroAndBlinkIsRepaintedLikeAnyOther) {
  SavedScreen buffer = Saved({{5, 10, 10, 0x8C, '\0'}});
  RepaintAndCompare(buffer);
  EXPECT_NE(line->sent.find("\x1b[5;10f\x1b[1;31;40m\x1b[5;31;40m" + Text(1, '\0') + "\x1b[0m"),
            std::string::npos);
}

// What the screen showed comes back as it stood: markup characters in it are not taken for
// colour codes again.
TEST_F(RepaintScreenTest, MarkupCharactersOnTheSavedScreenStayAsTheyWere) {
  SavedScreen buffer = Saved({{1, 1, 80, 0x07, ' ', "mail a@b or c@d; ~art~ |x| ^y^ {z} `w`"},
                              {2, 1, 80, 0x0B, ' ', "*@dim@ %}blink}"}});
  RepaintAndCompare(buffer);
}

}  // namespace
}  // namespace lintel
