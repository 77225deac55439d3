// The sysop key dispatch: every key of the local keyboard that GetInput takes is looked up here.
// The arrows adjust time and level, or with GameKeys return game words (PgUp, PgDn, Ins and Del
// then adjust instead); F3, F4 and F7 toggle flags, Alt-X and Alt-N the PCBoard sysop flag,
// Home the key legend, F9 the local display; F8 ends the call; F10 opens chat (not within chat)
// and F5 the sysop's shell. Bytes from the caller never come here.
#include <cstdint>

#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/numbers.h"
#include "lintel/status_line.h"
#include "lintel/sysop.h"

namespace lintel {

namespace {

enum SysopKey : std::uint16_t {
  kEscape = 27,
  kAltX = 0x2D00,
  kAltN = 0x3100,
  kF3 = 0x3D00,
  kF4 = 0x3E00,
  kF5 = 0x3F00,
  kF7 = 0x4100,
  kF8 = 0x4200,
  kF9 = 0x4300,
  kF10 = 0x4400,
  kHome = 0x4700,
  kUp = 0x4800,
  kPageUp = 0x4900,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kDown = 0x5000,
  kPageDown = 0x5100,
  kInsert = 0x5200,
  kDelete = 0x5300,
};

void Toggle(Int16& flag) {
  flag = flag == kOn ? kOff : kOn;
}

// Minutes taken from the caller: less of them gives the caller time.
void TakeMinutes(int minutes) {
  Session.TimeAdjust = CheckedInt16(std::int64_t{Session.TimeAdjust} + minutes);
  UpdateStatusLine();
}

void ChangeLevel(int by) {
  Session.SecurityLevel = CheckedInt32(std::int64_t{Session.SecurityLevel} + by);
  UpdateStatusLine();
}

// F3, F4 and F7: the flag, then the legend with its new mark, whether it was showing or not.
void ToggleWithLegend(Int16& flag) {
  Toggle(flag);
  Session.KeyHelpShown = 0;
  ShowKeyHelp();
}

// Alt-X and Alt-N: the PCBoard flag for the BBS (exit to DOS, sysop next) on or off; the status
// line is drawn again whatever the format.
void ToggleSysopFlag(const char* flag) {
  if (Session.DropFileType == kPcboardSys || Session.DropFileType == kUsersSys)
    Session.SysopFlag = Session.SysopFlag == flag ? " " : flag;
  if (Session.ScreenOn == kOn) UpdateStatusLine();
}

KeyOutcome GameWord(const char* word) {
  Session.InputText = word;
  return KeyOutcome::kFinish;
}

}  // namespace

KeyOutcome DispatchSysopKey(Int16 code) {
  const bool arrowsAdjust = Session.GameKeys == 0;
  const bool keypadAdjusts = Session.GameKeys == 1;
  switch (static_cast<std::uint16_t>(code)) {
    case kUp:
      if (!arrowsAdjust) return GameWord("UP");
      TakeMinutes(-5);
      break;
    case kDown:
      if (!arrowsAdjust) return GameWord("DOWN");
      TakeMinutes(5);
      break;
    case kLeft:
      if (!arrowsAdjust) return GameWord("LEFT");
      ChangeLevel(-1);
      break;
    case kRight:
      if (!arrowsAdjust) return GameWord("RIGHT");
      ChangeLevel(1);
      break;
    case kPageUp:
      if (keypadAdjusts) TakeMinutes(-5);
      break;
    case kPageDown:
      if (keypadAdjusts) TakeMinutes(5);
      break;
    case kInsert:
      if (keypadAdjusts) ChangeLevel(1);
      break;
    case kDelete:
      if (keypadAdjusts) ChangeLevel(-1);
      break;
    case kEscape:
      if (Session.ChatActive != 1) break;
      Session.InputText = Session.EscChar;
      return KeyOutcome::kReturnNow;
    case kHome:
      ShowKeyHelp();
      break;
    case kF3:
      ToggleWithLegend(Session.PrinterOn);
      break;
    case kF4:
      ToggleWithLegend(Session.PageBell);
      break;
    case kF5:
      SysopShell();
      break;
    case kF7:
      ToggleWithLegend(Session.CallerAlarm);
      break;
    case kF8:
      EndSession("Y");
    case kF9:
      SwitchLocalDisplay();
      break;
    case kF10:
      if (Session.ChatActive == 0) SysopChat();
      break;
    case kAltX:
      ToggleSysopFlag("X");
      break;
    case kAltN:
      ToggleSysopFlag("N");
      break;
    default:
      break;
  }
  return KeyOutcome::kContinue;
}

// Switching on leaves rows 1 to 23 as they are and draws the bottom rows again; switching off
// blanks the whole local screen and hides the cursor. The caller sees nothing of either.
void SwitchLocalDisplay() {
  LocalScreen& screen = Screen();
  screen.SetScrollWindow(1, LocalScreen::kRows);
  if (Session.ScreenOn == kOff) {
    Session.ScreenOn = kOn;
    screen.Locate(24, 1);
    screen.SetCursorVisible(true);
    screen.SetColour(0, 7);
    screen.Print(std::string(80, ' '));
    screen.Locate(25, 1);
    screen.Print(std::string(80, ' '));
    screen.SetColour(7, 0);
    screen.SetScrollWindow(1, 23);
    screen.Locate(1, 1);
    screen.SetCursorVisible(true);
    UpdateStatusLine();
  } else {
    Session.ScreenOn = kOff;
    screen.SetColour(7, 0);
    screen.Locate(1, 1);
    screen.SetCursorVisible(false);
    screen.Clear();
  }
  PresentScreen();
}

}  // namespace lintel
