// The status line and key legend on rows 24 and 25 of the local screen, and the time accounting.
#include "lintel/status_line.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "lintel/console.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

// 80 blanks with the given texts placed at their 1-based columns.
Text RowOf(std::initializer_list<std::pair<int, Text>> parts) {
  Text row(80, ' ');
  for (const auto& [col, text] : parts)
    row.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  return row;
}

// A typical remote caller of a DOOR.SYS door, the clock at 13:05:09, the door started now.
class StatusLineTest : public testing::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Session.ScreenOn = kOn;
    Session.NodeNumber = 1;
    Session.BaudRate = "38400";
    Session.ErrorCorrecting = 1;
    Session.UserName = "JOHN DOE";
    Session.DoorName = "Shunner";
    Session.DoorVersion = " 2.2";
    Session.DropFileType = kDoorSys;
    Session.LogonTimeText = "12:50";
    Session.LogonMinute = 770;
    Session.DoorStartMinute = 785;
    Session.MinutesAllowed = 60;
    Session.AnsiOn = kOn;
    Session.LastCallDate = "12-19-94";
    Session.SecurityLevel = 100;
    Session.TimesOn = 42;
    Session.Uploads = 3;
    Session.Downloads = 17;
    Session.CursorRow = 6;
    Session.CursorCol = 9;
    Screen().SetScrollWindow(1, 23);
  }

  static Text Row(int row) { return Screen().RowText(row); }
};

TEST_F(StatusLineTest, TypicalCallerRows) {
  UpdateStatusLine();
  EXPECT_EQ(Row(24),
            RowOf({{1, "1 (38400E) JOHN DOE"}, {34, "Shunner 2.2"}, {71, " 15"}, {75, "12:50"}}));
  EXPECT_EQ(Row(25), RowOf({{1, "G"},
                            {3, "(12-19-94)"},
                            {15, "Sec(0)=100"},
                            {27, "Times On=42  Up:Dn=3:17"},
                            {60, "HOME=Help"},
                            {71, " 60"},
                            {75, "13:05"}}));
  EXPECT_EQ(Screen().At(24, 1).attr, 0x4E);  // yellow on red
  EXPECT_EQ(Screen().At(24, 2).attr, 0x4E);
  EXPECT_EQ(Screen().At(24, 3).attr, 0x70);  // black on light grey
  EXPECT_EQ(Screen().At(25, 80).attr, 0x70);
  EXPECT_EQ(Session.KeyHelpShown, 0);
}

TEST_F(StatusLineTest, LeavesTheTextAreaAsOutputExpectsIt) {
  Session.KeyHelpShown = 1;
  UpdateStatusLine();
  EXPECT_EQ(Screen().WindowTop(), 1);
  EXPECT_EQ(Screen().WindowBottom(), 23);
  EXPECT_EQ(Screen().WriterAttribute(), 0x0F);
  EXPECT_TRUE(Screen().CursorVisible());
  EXPECT_EQ(Screen().CursorRow(), 6);
  EXPECT_EQ(Screen().CursorCol(), 9);
  EXPECT_EQ(Session.KeyHelpShown, 0);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Row(row), Text(80, ' ')) << row;
}

struct MinutesCase {
  Int16 used;
  int col;
  const char* text;
};

TEST_F(StatusLineTest, MinutesUsedPictures) {
  Session.LogonTimeText = "";
  const MinutesCase cases[] = {
      {5, 70, "   5"},    {999, 70, " 999"},     {1000, 70, "1000"},
      {9999, 70, "9999"}, {10000, 70, "%10000"}, {0, 70, "   0"},
  };
  for (const auto& c : cases) {
    Session.LogonMinute = static_cast<Int16>(785 - c.used);
    UpdateStatusLine();
    EXPECT_EQ(Session.MinutesUsed, c.used);
    EXPECT_EQ(Row(24).substr(static_cast<std::size_t>(c.col - 1), std::string(c.text).size()),
              c.text)
        << c.used;
  }
}

TEST_F(StatusLineTest, MinutesLeftPictures) {
  const struct {
    Int16 allowed;
    const char* text;  // columns 70-79
  } cases[] = {{60, "  60 13:05"}, {999, " 999 13:05"}, {1500, "1500 13:05"}};
  for (const auto& c : cases) {
    Session.MinutesAllowed = c.allowed;
    UpdateStatusLine();
    EXPECT_EQ(Row(25).substr(69, std::string(c.text).size()), c.text) << c.allowed;
  }
}

struct TimesOnCase {
  Int16 timesOn;
  const char* text;
};

TEST_F(StatusLineTest, TimesOnPictures) {
  const TimesOnCase cases[] = {
      {12345, "12,345"}, {32767, "32,767"}, {10000, "10,000"}, {9999, "9,999"}, {1234, "1,234"},
      {1000, "1,000"},   {999, "999"},      {100, "100"},      {99, "99"},      {10, "10"},
      {9, " 9 "},        {7, " 7 "},        {0, " 0 "},        {-3, "-3 "},
  };
  for (const auto& c : cases) {
    Session.TimesOn = c.timesOn;
    UpdateStatusLine();
    Text expected = Text("Times On=") + c.text + "  Up:Dn=3:17";
    EXPECT_EQ(Row(25).substr(26, expected.size()), expected) << c.timesOn;
  }
}

TEST_F(StatusLineTest, NodeNumberTakesTwoColumnsOrMore) {
  const struct {
    Int16 node;
    const char* start;
    int width;
  } cases[] = {{7, "7 (38400E)", 2},
               {10, "10(38400E)", 2},
               {12, "12(38400E)", 2},
               {123, "123(38400E)", 3},
               {0, "0 (38400E)", 2}};
  for (const auto& c : cases) {
    Session.NodeNumber = c.node;
    UpdateStatusLine();
    EXPECT_EQ(Row(24).substr(0, std::string(c.start).size()), c.start) << c.node;
    EXPECT_EQ(Screen().At(24, c.width).attr, 0x4E) << c.node;  // yellow on red
    EXPECT_EQ(Screen().At(24, c.width + 1).attr, 0x70) << c.node;
  }
}

TEST_F(StatusLineTest, ConnectionMarksAndTerminalLetter) {
  Session.LocalMode = 1;
  Session.AnsiOn = 1;
  UpdateStatusLine();
  EXPECT_EQ(Row(24).substr(0, 10), "1 (38400) ");
  EXPECT_EQ(Row(25)[0], 'A');
  Session.LocalMode = 0;
  Session.ErrorCorrecting = 0;
  UpdateStatusLine();
  EXPECT_EQ(Row(24).substr(0, 10), "1 (38400) ");
}

TEST_F(StatusLineTest, SysopFlagBlinksForPcboardFormats) {
  Session.SysopFlag = "S";
  for (Int16 type : {kPcboardSys, kUsersSys}) {
    Session.DropFileType = type;
    UpdateStatusLine();
    EXPECT_EQ(Screen().At(24, 74), (Cell{'S', 0xF0})) << type;
  }
  Session.DropFileType = kDoorSys;
  UpdateStatusLine();
  EXPECT_EQ(Screen().At(24, 74), (Cell{' ', 0x70}));
}

// The title "Shunner 2.2" (11 columns) is centred at column 34; a name that ends before that
// column leaves it there, a longer one pushes it to two columns after the name's next one.
TEST_F(StatusLineTest, ALongNamePushesTheTitlePastIt) {
  const struct {
    std::size_t nameLength;  // from column 12
    int titleCol;
  } cases[] = {{20, 34}, {22, 34}, {23, 37}, {40, 54}};
  for (const auto& c : cases) {
    Session.UserName = Text(c.nameLength, 'N');
    UpdateStatusLine();
    const Text row = Row(24);
    const auto title = static_cast<std::size_t>(c.titleCol - 1);
    EXPECT_EQ(row.substr(title, 12), "Shunner 2.2 ") << c.nameLength;
    EXPECT_EQ(row.substr(11, c.nameLength), Text(c.nameLength, 'N')) << c.nameLength;
    EXPECT_EQ(row.substr(11 + c.nameLength, title - 11 - c.nameLength),
              Text(title - 11 - c.nameLength, ' '))
        << c.nameLength;
  }
}

TEST_F(StatusLineTest, AVeryLongNameIsCutAtColumn80) {
  Session.UserName = Text(100, 'N');
  Session.LogonTimeText = "";
  UpdateStatusLine();
  Text expected = "1 (38400E) " + Text(69, 'N');
  expected.replace(70, 3, " 15");  // minutes used
  EXPECT_EQ(Row(24), expected);
  EXPECT_EQ(Row(25).substr(0, 12), "G (12-19-94)");
}

TEST_F(StatusLineTest, TheDoorRunningPastMidnightCountsOn) {
  clock.Set({1994, 12, 21, 0, 3, 0});
  Session.DoorStartMinute = 23 * 60 + 58;
  Session.LogonMinute = 23 * 60 + 55;
  Session.MinutesAllowed = 30;
  UpdateStatusLine();
  EXPECT_EQ(Session.NowMinute, 1443);
  EXPECT_EQ(Session.DoorMinutes, 5);
  EXPECT_EQ(Session.MinutesLeft, 25);
  EXPECT_EQ(Session.MinutesUsed, 8);
}

TEST_F(StatusLineTest, MinutesUsedCountsFromALogonBeforeMidnight) {
  clock.Set({1994, 12, 21, 0, 5, 0});
  Session.LogonMinute = 23 * 60 + 50;
  Session.DoorStartMinute = 2;
  UpdateStatusLine();
  EXPECT_EQ(Session.NowMinute, 5);
  EXPECT_EQ(Session.MinutesUsed, 15);
  EXPECT_EQ(Session.DoorMinutes, 3);
}

TEST_F(StatusLineTest, MinutesLeftFollowsTheAdjustmentsAndNeverGoesNegative) {
  clock.Set({1994, 12, 20, 13, 15, 0});  // 10 minutes in the door
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 50);
  Session.TimeAdjust = -5;
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 55);
  Session.MinutesUsedExtra = 7;
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 48);
  Session.TimeAdjust = 0;
  Session.MinutesUsedExtra = 0;
  for (Int16 allowed : {3, 10, -32768}) {
    Session.MinutesAllowed = allowed;
    UpdateStatusLine();
    EXPECT_EQ(Session.MinutesLeft, 0) << allowed;
  }
  Session.MinutesAllowed = 11;
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 1);
}

TEST_F(StatusLineTest, MinutesLeftBeyondItsFieldStayAtTheLargest) {
  // "Unlimited" time, and the sysop gives five minutes more.
  Session.MinutesAllowed = 32767;
  Session.TimeAdjust = -5;
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 32767);
  // Other fields still overflow: a log-on minute far outside the day.
  Session.LogonMinute = -32000;
  try {
    UpdateStatusLine();
    FAIL() << "no overflow";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kOverflow);
  }
}

TEST_F(StatusLineTest, NothingIsDrawnWithTheScreenOffButTheMinutesAreCounted) {
  for (Int16 screenOn : {kOff, Int16{1}}) {
    Session.ScreenOn = screenOn;
    Session.MinutesLeft = -1;
    UpdateStatusLine();
    EXPECT_EQ(Session.MinutesLeft, 60);
    EXPECT_EQ(Row(24), Text(80, ' '));
  }
  Session.ScreenOn = kOn;
  Session.StatusLineOff = 1;
  UpdateStatusLine();
  EXPECT_EQ(Row(25), Text(80, ' '));
  EXPECT_EQ(Session.MinutesUsed, 15);
}

TEST_F(StatusLineTest, KeyLegendForAPcboardDoor) {
  Session.DropFileType = kPcboardSys;
  Session.PrinterOn = kOn;
  Session.CallerAlarm = kOn;
  ShowKeyHelp();
  EXPECT_EQ(Session.KeyHelpShown, 1);
  EXPECT_EQ(Row(24), RowOf({{1,
                             "1 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = "
                             "Level+   \x1b = Level-"}}));
  EXPECT_EQ(Row(25),
            RowOf({{1,
                    "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  "
                    "F10=Chat"}}));
  EXPECT_EQ(Screen().At(24, 1).attr, 0x4E);
  EXPECT_EQ(Screen().At(24, 3).attr, 0x70);
  EXPECT_EQ(Screen().WindowBottom(), 23);
  EXPECT_EQ(Screen().CursorRow(), 6);
  EXPECT_EQ(Screen().CursorCol(), 9);
}

TEST_F(StatusLineTest, KeyLegendForOtherDoors) {
  Session.PageBell = kOn;
  Session.PrinterOn = 1;
  ShowKeyHelp();
  EXPECT_EQ(Row(24), RowOf({{1,
                             "1  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
                             "\x1b = Subtract Level "}}));
  EXPECT_EQ(Row(25).substr(0, 25), "  F3=Print[N]  F4=Page[Y]");
}

TEST_F(StatusLineTest, HomeTogglesLegendAndStatusLine) {
  ShowKeyHelp();
  EXPECT_EQ(Row(25).substr(0, 10), "  F3=Print");
  ShowKeyHelp();
  EXPECT_EQ(Session.KeyHelpShown, 0);
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");
}

TEST_F(StatusLineTest, HomeWithTheScreenOffOnlySetsTheFlag) {
  Session.ScreenOn = kOff;
  ShowKeyHelp();
  EXPECT_EQ(Session.KeyHelpShown, 1);
  EXPECT_EQ(Row(25), Text(80, ' '));
  Session.ScreenOn = kOn;
  ShowKeyHelp();
  EXPECT_EQ(Session.KeyHelpShown, 0);
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");
}

TEST_F(StatusLineTest, AnyOtherLegendStateIsLeftAlone) {
  Session.KeyHelpShown = 2;
  ShowKeyHelp();
  EXPECT_EQ(Session.KeyHelpShown, 2);
  EXPECT_EQ(Row(24), Text(80, ' '));
}

}  // namespace
}  // namespace lintel
