// ShowText, NewLines and SendMusic: the bytes each kind of caller receives, the tracked cursor,
// and what the local screen shows.
#include "lintel/output.h"

#include <gtest/gtest.h>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/console.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

Text E(const Text& rest) {
  return "\x1b" + rest;
}

// A remote ANSI colour caller, the cursor home.
class OutputTest : public testing::RemoteCallerTest {
 protected:
  void SetUp() override {
    RemoteCallerTest::SetUp();
    Session.CursorRow = 1;
    Session.CursorCol = 1;
  }

  // ShowText with the common arguments defaulted.
  static void Show(const Text& text, Int16 row = 0, Int16 col = 0, Int16 centre = 0) {
    ShowText(text, 14, 1, 0, 0, row, col, 0, centre, 0);
  }
};

using ShowTextTest = OutputTest;
using NewLinesTest = OutputTest;

struct CallerCase {
  const char* name;
  Int16 ansiOn;
  Int16 colourOn;
  Text expected;
};

TEST_F(ShowTextTest, SendsWhatEachKindOfCallerTakes) {
  const CallerCase cases[] = {
      {"ANSI colour", kOn, kOn,
       E("[5;10f") + E("[1;33;44m") + "Say " + E("[0m") + E("[0;36;44m") + "hi" + E("[0m") +
           E("[1;33;44m") + "!" + E("[0m")},
      {"ANSI without colour", kOn, kOff, E("[5;10f") + "Say hi!" + E("[0m")},
      {"ANSI with colour 1 counts as no colour", kOn, 1, E("[5;10f") + "Say hi!" + E("[0m")},
      {"plain", kOff, kOn, "Say hi!"},
      {"AnsiOn 1 counts as plain", 1, kOn, "Say hi!"},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    Session.AnsiOn = c.ansiOn;
    Session.ColourOn = c.colourOn;
    Show("Say *@hi@!", 5, 10);
    EXPECT_EQ(line->sent, c.expected) << c.name;
    EXPECT_EQ(Session.CursorRow, 5) << c.name;
    EXPECT_EQ(Session.CursorCol, 17) << c.name;
  }
}

// Code page 437's upper half (accented letters, box drawing, blocks) goes out as it is and
// stands on the caller's screen as typed, one cell a character.
TEST_F(ShowTextTest, TheCallerSeesCodePage437CharactersAsSent) {
  const Text text = "J\x81rgen \xC4\xCD\xB0\xDB\x9B\xFE|";
  Session.RawText = 1;
  Show(text, 5, 10);
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(5), Text(9, ' ') + text);
  EXPECT_EQ(caller.CursorCol(), 10 + static_cast<int>(text.size()));
}

TEST_F(ShowTextTest, TheCallerSeesTheTextInItsColoursAtThePosition) {
  Show("Say @hi@!", 5, 10);
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(5), Text(9, ' ') + "Say hi!");
  EXPECT_EQ(caller.Foreground(5, 10), 14);
  EXPECT_EQ(caller.Background(5, 10), 1);
  EXPECT_EQ(caller.Foreground(5, 14), 11);
  EXPECT_EQ(caller.Foreground(5, 16), 14);
}

TEST_F(ShowTextTest, TheCentredPromptShowsABlinkingWord) {
  ShowText(" Press <%}ENTER}> to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0);
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(23), Text(25, ' ') + " Press <ENTER> to Continue");
  EXPECT_EQ(caller.Foreground(23, 28), 12);
  EXPECT_FALSE(caller.Blinking(23, 28));
  EXPECT_EQ(caller.Foreground(23, 34), 15);
  EXPECT_TRUE(caller.Blinking(23, 34));
  EXPECT_FALSE(caller.Blinking(23, 39));
  EXPECT_EQ(Session.CursorCol, 53);
}

struct PositionCase {
  Int16 row;
  Int16 col;
  const char* position;
};

TEST_F(ShowTextTest, RowAndColumnAreClampedToTheTextArea) {
  const PositionCase cases[] = {
      {30, 90, "[23;80f"}, {-4, -7, "[1;1f"},         {23, 80, "[23;80f"},
      {24, 81, "[23;80f"}, {32767, -32768, "[23;1f"},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    Show("", c.row, c.col);
    EXPECT_EQ(line->sent.substr(0, line->sent.find('f') + 1), E(c.position))
        << c.row << "," << c.col;
  }
  EXPECT_EQ(Session.CursorRow, 23);
}

TEST_F(ShowTextTest, ZeroRowAndColumnContinueWhereTheLastTextEnded) {
  Show("abc", 3, 1);
  line->sent.clear();
  Show("def");
  EXPECT_EQ(line->sent.substr(0, 6), E("[3;4f"));
  testing::CallerScreen caller;
  caller.Feed(E("[3;1fabc") + line->sent);
  EXPECT_EQ(caller.Row(3), "abcdef");
}

struct CentreCase {
  std::size_t length;
  Int16 centre;
  const char* position;
};

TEST_F(ShowTextTest, CentringDependsOnThePlainLength) {
  const CentreCase cases[] = {
      {20, 1, "[4;30f"}, {27, 1, "[4;26f"}, {0, 1, "[4;40f"},  {78, 1, "[4;1f"},
      {79, 1, "[4;1f"},  {80, 1, "[4;1f"},  {81, 1, "[4;7f"},  {77, 1, "[4;1f"},
      {76, 1, "[4;2f"},  {20, 2, "[4;7f"},  {20, -1, "[4;7f"},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    // Markup does not count towards the length.
    Show("%@" + Text(c.length, 'x'), 4, 7, c.centre);
    EXPECT_EQ(line->sent.substr(0, line->sent.find('f') + 1), E(c.position))
        << c.length << " centre " << c.centre;
  }
}

TEST_F(ShowTextTest, TheColumnAdvancesByThePlainLengthAndStopsAt80) {
  Show("~abc~", 2, 10);
  EXPECT_EQ(Session.CursorCol, 13);
  Show(Text(100, 'x'), 2, 1);
  EXPECT_EQ(Session.CursorCol, 80);
  EXPECT_EQ(Session.CursorRow, 2);
  Show("more");
  EXPECT_EQ(Session.CursorCol, 80);
}

TEST_F(ShowTextTest, BeepAddsABellForTheCallerOnly) {
  Session.ScreenOn = kOn;
  ShowText("Wake", 12, 0, 0, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(line->sent, E("[1;1f") + E("[1;31;40m") + "Wake" + E("[0m") + "\a");
  EXPECT_EQ(Screen().BellCount(), 0);
  EXPECT_EQ(Screen().RowText(1).substr(0, 4), "Wake");
}

TEST_F(ShowTextTest, BlinkMakesTheCallsOwnTextBlink) {
  ShowText("x", 3, 0, 1, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(line->sent, E("[1;1f") + E("[5;36;40m") + "x" + E("[0m"));
}

TEST_F(ShowTextTest, CaseModeConvertsLettersOnly) {
  const struct {
    Int16 mode;
    const char* expected;
  } cases[] = {
      {1, "MIXED 42 TEXT!"}, {-1, "mixed 42 text!"}, {2, "MiXed 42 Text!"}, {0, "MiXed 42 Text!"}};
  Session.AnsiOn = kOff;
  for (const auto& c : cases) {
    line->sent.clear();
    ShowText("MiXed 42 Text!", 7, 0, 0, 0, 1, 1, 0, 0, c.mode);
    EXPECT_EQ(line->sent, c.expected) << c.mode;
  }
}

TEST_F(ShowTextTest, RawTextSuppressesSpansForOneCall) {
  Session.RawText = 1;
  Show("@x@", 1, 1);
  EXPECT_EQ(line->sent, E("[1;1f") + E("[1;33;44m") + "@x@" + E("[0m"));
  EXPECT_EQ(Session.RawText, 0);
  line->sent.clear();
  Show("@x@", 1, 1);
  EXPECT_NE(line->sent.find(E("[1;36;44m") + "x"), Text::npos);
}

TEST_F(ShowTextTest, NewlineEndsTheLineAfterTheText) {
  ShowText("Hi", 7, 0, 0, 0, 4, 5, 1, 0, 0);
  EXPECT_EQ(line->sent, E("[4;5f") + E("[0;37;40m") + "Hi" + E("[0m") + "\r\n");
  EXPECT_EQ(Session.CursorRow, 5);
  EXPECT_EQ(Session.CursorCol, 1);
}

TEST_F(ShowTextTest, OnlyLocalModeZeroReachesTheCaller) {
  for (Int16 mode : {1, -1, 2}) {
    Session.LocalMode = mode;
    ShowText("quiet", 7, 0, 0, 1, 1, 1, 1, 0, 0);
    EXPECT_EQ(line->sent, "") << mode;
  }
}

TEST_F(ShowTextTest, TheLocalScreenShowsTheTextWhenScreenOnIsExactlyOn) {
  Session.ScreenOn = 1;
  Show("Hidden", 5, 10);
  EXPECT_EQ(Screen().RowText(5), Text(80, ' '));
  Session.ScreenOn = kOn;
  Show("Hello", 5, 10);
  EXPECT_EQ(Screen().RowText(5).substr(9, 5), "Hello");
  EXPECT_EQ(Screen().At(5, 10).attr, 0x1E);  // yellow on blue
  EXPECT_EQ(Screen().WriterAttribute(), 0x0F);
}

TEST_F(ShowTextTest, APlainCallerStillMovesTheLocalCursor) {
  Session.ScreenOn = kOn;
  Session.AnsiOn = kOff;
  Show("Hello", 6, 20);
  EXPECT_EQ(line->sent, "Hello");
  EXPECT_EQ(Screen().RowText(6).substr(19, 5), "Hello");
}

bool carrierHandled = false;
void NoteCarrierLoss() {
  carrierHandled = true;
}

TEST_F(ShowTextTest, ALostCarrierIsHandledRightAfterTheSend) {
  carrierHandled = false;
  CarrierLostEvent(NoteCarrierLoss);
  EnableCarrierLostEvent();
  line->carrier = false;
  Show("gone", 1, 1);
  EXPECT_TRUE(carrierHandled);
}

TEST_F(NewLinesTest, EachBreakSendsCrLfAndMovesDownARow) {
  Session.CursorRow = 10;
  Session.CursorCol = 33;
  NewLines(3);
  EXPECT_EQ(line->sent, "\r\n\r\n\r\n");
  EXPECT_EQ(Session.CursorRow, 13);
  EXPECT_EQ(Session.CursorCol, 1);
}

TEST_F(NewLinesTest, AtTheBottomRowABreakScrollsTheCallersScreenFromItsLastRow) {
  Session.CursorRow = 22;
  NewLines(3);
  EXPECT_EQ(line->sent, "\r\n" + E("[255B") + "\r\n" + E("[255B") + "\r\n");
  EXPECT_EQ(Session.CursorRow, 23);
  line->sent.clear();
  Session.InputText = "\r";
  NewLines(1);
  EXPECT_EQ(line->sent, "\r\n");
  EXPECT_EQ(Session.CursorRow, 23);
}

// Lines written past the bottom row scroll up on the caller's screen as on the local one, one
// after the other, whatever the height of the caller's terminal; a plain caller's lines follow
// each other with no blank line between them.
TEST_F(NewLinesTest, LinesPastTheBottomRowFollowEachOtherOnTheCallersScreen) {
  struct HeightCase {
    Int16 ansiOn;
    int rows;
  };
  for (const HeightCase c :
       {HeightCase{kOn, 24}, HeightCase{kOn, 25}, HeightCase{kOn, 50}, HeightCase{kOff, 25}}) {
    line->sent.clear();
    Session.AnsiOn = c.ansiOn;
    Session.CursorRow = 1;
    for (int i = 1; i <= 30; ++i) ShowText("line " + std::to_string(i), 7, 0, 0, 0, 0, 0, 1, 0, 0);
    ShowText("last", 7, 0, 0, 0, 0, 0, 0, 0, 0);
    testing::CallerScreen caller(c.rows, 80);
    caller.Feed(line->sent);
    const int last = c.ansiOn == kOn ? 23 : c.rows;  // where the last line stands
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(caller.Row(last - i), i == 0 ? "last" : "line " + std::to_string(31 - i))
          << c.rows << " rows, AnsiOn " << c.ansiOn << ", row " << last - i;
    }
  }
}

// Blank lines at the bottom row (line breaks in a row) scroll the caller's screen as far as the
// local one, whatever the height of the caller's terminal.
TEST_F(NewLinesTest, BlankLinesAtTheBottomRowScrollTheCallerAsFarAsTheLocalScreen) {
  Session.ScreenOn = kOn;
  for (int rows : {24, 25, 50}) {
    line->sent.clear();
    ClearScreen(0);
    for (int i = 1; i <= 30; ++i) {
      ShowText("line " + std::to_string(i), 7, 0, 0, 0, 0, 0, 1, 0, 0);
      if (i % 3 == 0) NewLines(i % 2 + 1);
    }
    ShowText("last", 7, 0, 0, 0, 0, 0, 0, 0, 0);
    testing::CallerScreen caller(rows, 80);
    caller.Feed(line->sent);
    for (int row = 1; row <= 23; ++row) {
      std::string local = Screen().RowText(row);
      local.erase(local.find_last_not_of(' ') + 1);
      EXPECT_EQ(caller.Row(row), local) << rows << " rows, row " << row;
    }
  }
}

TEST_F(NewLinesTest, ACountBelowOneChangesNothing) {
  Session.CursorRow = 5;
  Session.CursorCol = 40;
  for (Int16 n : {0, -1, -32768}) {
    NewLines(n);
    EXPECT_EQ(line->sent, "") << n;
    EXPECT_EQ(Session.CursorRow, 5) << n;
    EXPECT_EQ(Session.CursorCol, 40) << n;
  }
}

TEST_F(NewLinesTest, LocalLineEndsGoThroughTheScreenWriter) {
  Session.ScreenOn = kOn;
  Session.LocalMode = 1;
  Screen().SetScrollWindow(1, 23);
  Show("top", 22, 1);
  NewLines(1);
  EXPECT_EQ(Screen().CursorRow(), 23);
  EXPECT_EQ(Screen().CursorCol(), 1);
  NewLines(1);  // scrolls the text area
  EXPECT_EQ(Screen().RowText(21).substr(0, 3), "top");
  EXPECT_EQ(Session.CursorRow, 23);
  EXPECT_EQ(line->sent, "");
}

// ANSI music: ESC "[M", the music, SO, as one string to the caller; nothing locally.
TEST_F(OutputTest, SendMusicFramesTheMusicForTheCallerOnly) {
  Session.ScreenOn = kOn;
  Screen().PutCell(5, 5, 'x', 0x07);
  const std::pair<Text, Text> cases[] = {{"T120 O3 C E G", E("[MT120 O3 C E G\x0e")},
                                         {"", E("[M\x0e")}};
  for (const auto& [music, expected] : cases) {
    line->sent.clear();
    SendMusic(music);
    EXPECT_EQ(line->sent, expected) << music;
  }
  Session.LocalMode = 1;
  line->sent.clear();
  SendMusic("C");
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(Screen().RowText(5), Text(4, ' ') + "x" + Text(75, ' '));
  EXPECT_EQ(Session.CursorRow, 1);
  EXPECT_EQ(Session.CursorCol, 1);
}

}  // namespace
}  // namespace lintel
