// The sysop key dispatch in both key modes, the flags and the legend, the PCBoard sysop flag,
// the local display switch, and time given on top of unlimited time.
#include <string>

#include "fakes.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/status_line.h"
#include "lintel/sysop.h"

namespace lintel {
namespace {

constexpr Int16 kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr Int16 kPgUp = 0x4900, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300;
constexpr Int16 kHome = 0x4700, kF3 = 0x3D00, kF4 = 0x3E00, kF7 = 0x4100, kF9 = 0x4300;
constexpr Int16 kAltX = 0x2D00, kAltN = 0x3100, kF1 = 0x3B00, kF2 = 0x3C00, kF6 = 0x4000;

class SysopKeysTest : public testing::StartedDoorTest {};

TEST_F(SysopKeysTest, TimeAndLevelKeysInBothModes) {
  struct Case {
    Int16 key;
    Int16 gameKeys;
    int timeAdjust;
    int level;
    const char* word;  // nullptr: the input goes on
  } cases[] = {
      {kUp, 0, -5, 0, nullptr},   {kDown, 0, 5, 0, nullptr}, {kLeft, 0, 0, -1, nullptr},
      {kRight, 0, 0, 1, nullptr}, {kPgUp, 0, 0, 0, nullptr}, {kPgDn, 0, 0, 0, nullptr},
      {kIns, 0, 0, 0, nullptr},   {kDel, 0, 0, 0, nullptr},  {kUp, 1, 0, 0, "UP"},
      {kDown, 1, 0, 0, "DOWN"},   {kLeft, 1, 0, 0, "LEFT"},  {kRight, 1, 0, 0, "RIGHT"},
      {kPgUp, 1, -5, 0, nullptr}, {kPgDn, 1, 5, 0, nullptr}, {kIns, 1, 0, 1, nullptr},
      {kDel, 1, 0, -1, nullptr},  {kUp, 2, 0, 0, "UP"},      {kPgUp, 2, 0, 0, nullptr},
      {kF1, 0, 0, 0, nullptr},    {kF2, 0, 0, 0, nullptr},   {kF6, 0, 0, 0, nullptr},
      {27, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " GameKeys " + std::to_string(c.gameKeys));
    Session.GameKeys = c.gameKeys;
    Session.TimeAdjust = 0;
    Session.SecurityLevel = 0;
    Session.InputText = "typed";
    KeyOutcome outcome = DispatchSysopKey(c.key);
    EXPECT_EQ(Session.TimeAdjust, c.timeAdjust);
    EXPECT_EQ(Session.SecurityLevel, c.level);
    EXPECT_EQ(outcome, c.word ? KeyOutcome::kFinish : KeyOutcome::kContinue);
    EXPECT_EQ(Session.InputText, c.word ? c.word : "typed");
  }
}

TEST_F(SysopKeysTest, UpArrowThreeTimesShowsFifteenMinutesMoreAtOnce) {
  Session.MinutesAllowed = 30;
  for (int i = 0; i < 3; ++i) DispatchSysopKey(kUp);
  EXPECT_EQ(Session.TimeAdjust, -15);
  EXPECT_EQ(Session.MinutesLeft, 45);
  EXPECT_EQ(Screen().RowText(25).substr(70, 3), " 45");
}

TEST_F(SysopKeysTest, GivingTimeOnTopOfUnlimitedTimeKeepsTheDoorRunning) {
  Session.MinutesAllowed = 32767;
  DispatchSysopKey(kUp);
  EXPECT_EQ(Session.MinutesLeft, 32767);
}

TEST_F(SysopKeysTest, DownArrowUntilTimeRunsOutEndsAtTheNextPass) {
  Session.MinutesAllowed = 10;
  SysopTypes({kDown, kDown});
  EXPECT_EQ(ExitCodeOf([] { GetInput(0, 0, 10, 0, 1, "", 0, 0, 1); }), 0);
  EXPECT_NE(line->sent.find("Sorry, but your time has expired!"), std::string::npos);
}

TEST_F(SysopKeysTest, FlagKeysToggleAndShowTheLegend) {
  struct Flag {
    Int16 key;
    Int16* flag;
    int column;
  } flags[] = {
      {kF3, &Session.PrinterOn, 12}, {kF4, &Session.PageBell, 24}, {kF7, &Session.CallerAlarm, 47}};
  // A flag is on only as -1: any other value (a door may have stored 1) is off and turns on.
  for (const Flag& f : flags) {
    for (Int16 start : {Int16{0}, Int16{1}}) {
      *f.flag = start;
      DispatchSysopKey(f.key);
      EXPECT_EQ(*f.flag, kOn) << f.column << " from " << start;
      EXPECT_EQ(Session.KeyHelpShown, 1);
      EXPECT_EQ(Screen().At(25, f.column).ch, 'Y');
      DispatchSysopKey(f.key);  // the legend is showing: it comes up again with the new mark
      EXPECT_EQ(*f.flag, kOff);
      EXPECT_EQ(Screen().At(25, f.column).ch, 'N');
    }
  }
  DispatchSysopKey(kHome);
  EXPECT_EQ(Session.KeyHelpShown, 0);
  EXPECT_NE(Screen().RowText(25).find("HOME=Help"), std::string::npos);
  DispatchSysopKey(kHome);
  EXPECT_NE(Screen().RowText(25).find("F10=Chat"), std::string::npos);
}

TEST_F(SysopKeysTest, SysopFlagOnlyForPcboardFormats) {
  struct Case {
    Int16 type;
    Text before;
    Int16 key;
    Text after;
  } cases[] = {
      {kPcboardSys, "N", kAltX, "X"}, {kPcboardSys, "X", kAltX, " "}, {kUsersSys, " ", kAltN, "N"},
      {kUsersSys, "N", kAltN, " "},   {kDoorSys, "N", kAltX, "N"},    {kDoorSys, " ", kAltN, " "},
  };
  for (const Case& c : cases) {
    Session.DropFileType = c.type;
    Session.SysopFlag = c.before;
    DispatchSysopKey(c.key);
    EXPECT_EQ(Session.SysopFlag, c.after) << c.type << " " << c.key;
  }
}

TEST_F(SysopKeysTest, EscapeEndsOnlyChat) {
  Session.InputText = "x";
  EXPECT_EQ(DispatchSysopKey(27), KeyOutcome::kContinue);
  EXPECT_EQ(Session.InputText, "x");
  Session.ChatActive = 1;
  EXPECT_EQ(DispatchSysopKey(27), KeyOutcome::kReturnNow);
  EXPECT_EQ(Session.InputText, "\x1b");
}

TEST_F(SysopKeysTest, F9SwitchesTheLocalDisplayOffAndOn) {
  ShowText("door output", 15, 0, 0, 0, 3, 1, 0, 0, 0);
  DispatchSysopKey(kF9);
  EXPECT_EQ(Session.ScreenOn, kOff);
  EXPECT_EQ(Screen().RowText(3), std::string(80, ' '));
  EXPECT_EQ(Screen().RowText(25), std::string(80, ' '));
  EXPECT_FALSE(Screen().CursorVisible());
  ShowText("unseen", 15, 0, 0, 0, 4, 1, 0, 0, 0);
  EXPECT_EQ(Screen().RowText(4), std::string(80, ' '));
  line->sent.clear();
  DispatchSysopKey(kF9);
  EXPECT_EQ(Session.ScreenOn, kOn);
  EXPECT_NE(Screen().RowText(25).find("HOME=Help"), std::string::npos);
  EXPECT_EQ(Screen().At(24, 40).attr, 0x70);
  EXPECT_EQ(line->sent, "");  // the caller sees nothing of it
  ShowText("seen", 15, 0, 0, 0, 5, 1, 0, 0, 0);
  EXPECT_EQ(Screen().RowText(5).substr(0, 4), "seen");
}

}  // namespace
}  // namespace lintel
