// The sysop's rows 24 and 25: the status line about the caller and the door, the key legend
// that Home swaps in for it, the notice that stands over the status line for a while, and the
// time accounting (NowMinute, DoorMinutes, MinutesUsed, MinutesLeft) recomputed on every update.
// Only the local screen is written; text that would pass column 80 is cut off there.
#include "lintel/status_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/chat_clock.h"
#include "files/standard_error.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/numbers.h"
#include "lintel/session.h"
#include "lintel/transport.h"
#include "screen/console_companion.h"

namespace lintel {

namespace {

constexpr int kStatusRow = 24;
constexpr int kSecondRow = 25;
constexpr int kLastCol = 80;
// A notice stands over the status line this long, through every redraw of it meanwhile.
constexpr std::int64_t kNoticeStandsMs = 30000;
constexpr std::uint8_t kNoticeAttr = 0x4F;  // bright white on red

struct StandingNotice {
  std::string text;
  std::int64_t untilMs = 0;
} notice;

// The notice over both status rows while it stands, on the model alone: the caller's side, the
// cursor and the colour are untouched, and the next present shows it.
void PutStandingNotice() {
  if (notice.text.empty() || TheClock().MonotonicMs() >= notice.untilMs) return;
  constexpr std::size_t kLength = 2 * LocalScreen::kCols;
  std::string line = notice.text.substr(0, kLength);
  line.resize(kLength, ' ');
  for (std::size_t i = 0; i < kLength; ++i)
    Screen().PutCell(kStatusRow + static_cast<int>(i) / LocalScreen::kCols,
                     static_cast<int>(i) % LocalScreen::kCols + 1,
                     static_cast<std::uint8_t>(line[i]), kNoticeAttr);
}

constexpr int kMinutesPerDay = 1440;

void ComputeMinutes() {
  std::int64_t now = MinuteOfDay(TimeText());
  if (now < Session.DoorStartMinute) now += kMinutesPerDay;
  Session.NowMinute = CheckedInt16(now);
  Session.DoorMinutes = CheckedInt16(now - Session.DoorStartMinute);
  std::int64_t used = now - Session.LogonMinute;
  if (used < 0) used += kMinutesPerDay;
  Session.MinutesUsed = CheckedInt16(used);
  // A chat's minutes are the caller's while it runs too, so that neither the watch nor a drop
  // file written inside it counts them.
  std::int64_t left = static_cast<std::int64_t>(Session.MinutesAllowed) - Session.TimeAdjust -
                      Session.DoorMinutes - Session.MinutesUsedExtra + MinutesInChat();
  // Given time on top of an "unlimited" 32767 minutes is still unlimited, not an overflow.
  Session.MinutesLeft =
      static_cast<Int16>(std::clamp<std::int64_t>(left < 1 ? 0 : left, 0, INT16_MAX));
}

// Writes text from (row, col) in the writer's colour, cut off after column 80; returns the
// column just after the text (past 80 when it was cut off).
int PutText(int row, int col, const Text& text) {
  int end = col + static_cast<int>(std::min<std::size_t>(text.size(), kLastCol + 1));
  if (col > kLastCol) return end;
  Screen().Locate(row, col);
  Screen().Print(std::string_view(text).substr(0, static_cast<std::size_t>(kLastCol + 1 - col)));
  return end;
}

// Digits with a comma between each group of three.
Text GroupedDigits(std::int64_t value) {
  Text digits = NumberText(value < 0 ? -value : value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return value < 0 ? "-" + digits : digits;
}

// A number in a picture of `width` columns ("###", "#,###"): right-aligned, or in full behind
// "%" when it does not fit.
Text Picture(std::int64_t value, std::size_t width, bool commas) {
  Text digits = commas ? GroupedDigits(value) : NumberText(value);
  if (digits.size() > width) return "%" + digits;
  return Text(width - digits.size(), ' ') + digits;
}

Text TimesOnText(Int16 timesOn) {
  if (timesOn > 9999) return Picture(timesOn, 6, true);
  if (timesOn > 999) return Picture(timesOn, 5, true);
  if (timesOn > 99) return Picture(timesOn, 3, false);
  if (timesOn > 9) return Picture(timesOn, 2, false);
  return SignedNumberText(timesOn) + " ";
}

// Minutes used or left: four columns from 70 above 999, else three from 71.
void PutMinutes(int row, Int16 minutes) {
  if (minutes > 999)
    PutText(row, 70, Picture(minutes, 4, false));
  else
    PutText(row, 71, Picture(minutes, 3, false));
}

Text Mark(Int16 flag) {
  return flag == kOn ? "Y" : "N";
}

// Whole-screen scrolling, a hidden cursor and two blank light grey rows, the writer at (24, 1).
void BeginBottomRows() {
  LocalScreen& screen = Screen();
  screen.SetScrollWindow(1, LocalScreen::kRows);
  screen.Locate(kStatusRow, 1);
  screen.SetCursorVisible(false);
  screen.SetColour(0, 7);
  PutText(kStatusRow, 1, Text(kLastCol, ' '));
  PutText(kSecondRow, 1, Text(kLastCol, ' '));
  screen.Locate(kStatusRow, 1);
}

// Output scrolls in rows 1-23 again; the cursor is back at the tracked position.
void EndBottomRows() {
  LocalScreen& screen = Screen();
  screen.SetScrollWindow(1, 23);
  screen.SetColour(15, 0);
  screen.Locate(std::clamp<int>(Session.CursorRow, 1, 23),
                std::clamp<int>(Session.CursorCol, 1, 80));
  screen.SetCursorVisible(true);
  PresentScreen();
}

// The node number in yellow on red at row 24, column 1; returns the column after it.
int PutNodeNumber() {
  Screen().SetColour(14, 4);
  Text node = NumberText(Session.NodeNumber);
  if (Session.NodeNumber < 10) node += ' ';
  int next = PutText(kStatusRow, 1, node);
  Screen().SetColour(0, 7);
  return next;
}

void DrawCallerRow() {
  int next = PutNodeNumber();
  bool errorCorrecting = Session.LocalMode == 0 && Session.ErrorCorrecting != 0;
  next = PutText(kStatusRow, next,
                 "(" + Session.BaudRate + (errorCorrecting ? "E" : "") + ") " + Session.UserName);
  Text title = Session.DoorName + Session.DoorVersion;
  int titleCol = (79 - static_cast<int>(std::min<std::size_t>(title.size(), kLastCol))) / 2;
  if (next > titleCol) titleCol = next + 2;
  PutText(kStatusRow, titleCol, title);
  PutMinutes(kStatusRow, Session.MinutesUsed);
  if (Session.DropFileType == kPcboardSys || Session.DropFileType == kUsersSys) {
    Screen().SetColour(16, 7);
    PutText(kStatusRow, 74, Session.SysopFlag);
    Screen().SetColour(0, 7);
  }
  PutText(kStatusRow, 75, Session.LogonTimeText);
}

void DrawSessionRow() {
  PutText(kSecondRow, 1, Session.AnsiOn == kOn ? "G" : "A");
  PutText(kSecondRow, 3, "(" + Session.LastCallDate + ")  ");
  // The number after "Sec(" stands for nothing the framework keeps; it is always 0.
  PutText(kSecondRow, 15, "Sec(0)=" + NumberText(Session.SecurityLevel));
  int next = PutText(kSecondRow, 27, "Times On=" + TimesOnText(Session.TimesOn));
  Screen().SetColour(0, 7);
  PutText(kSecondRow, next,
          "  Up:Dn=" + NumberText(Session.Uploads) + ":" + NumberText(Session.Downloads));
  PutText(kSecondRow, 60, "HOME=Help");
  PutMinutes(kSecondRow, Session.MinutesLeft);
  PutText(kSecondRow, 75, TimeText().substr(0, 5));
}

void DrawStatusLine() {
  BeginBottomRows();
  Session.KeyHelpShown = 0;
  DrawCallerRow();
  DrawSessionRow();
  PutStandingNotice();
  EndBottomRows();
}

void DrawKeyLegend() {
  BeginBottomRows();
  int next = PutNodeNumber();
  if (Session.DropFileType == kPcboardSys || Session.DropFileType == kUsersSys)
    PutText(kStatusRow, next,
            "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = "
            "Level-");
  else
    PutText(kStatusRow, next,
            " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract "
            "Level ");
  PutText(kSecondRow, 1,
          "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  PutText(kSecondRow, 12, Mark(Session.PrinterOn));
  PutText(kSecondRow, 24, Mark(Session.PageBell));
  PutText(kSecondRow, 47, Mark(Session.CallerAlarm));
  EndBottomRows();
}

bool BottomRowsDrawn() {
  return Session.ScreenOn == kOn && Session.StatusLineOff == 0;
}

// A reset of the console forgets the notice with the screen it stood on.
class NoticeBesideConsole final : public ConsoleCompanion {
 public:
  void Reset() override { ForgetStatusNotice(); }
};

}  // namespace

void UpdateStatusLine() {
  ComputeMinutes();
  if (BottomRowsDrawn()) DrawStatusLine();
}

void ShowKeyHelp() {
  if (Session.KeyHelpShown == 0) {
    Session.KeyHelpShown = 1;
    if (BottomRowsDrawn()) DrawKeyLegend();
  } else if (Session.KeyHelpShown == 1) {
    Session.KeyHelpShown = 0;
    if (Session.ScreenOn == kOn) UpdateStatusLine();
  }
}

void ShowStatusNotice(std::string_view text) {
  static NoticeBesideConsole& companion = *new NoticeBesideConsole;
  JoinConsole(companion);
  notice = {std::string(text), TheClock().MonotonicMs() + kNoticeStandsMs};
  if (BottomRowsDrawn()) PutStandingNotice();
  if (!HasSysopTerminal() && !ReachesTheCaller(STDERR_FILENO)) WriteStandardErrorLine(text);
}

void ForgetStatusNotice() {
  notice = {};
}

}  // namespace lintel
