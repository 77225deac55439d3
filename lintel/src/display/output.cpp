// The output primitive: ShowText and NewLines write the caller's side through the serial link
// and the local side through the console device, and keep the tracked cursor (CursorRow,
// CursorCol) that both sides share; SendMusic sends ANSI music to the caller alone.
#include "lintel/output.h"

#include <algorithm>
#include <cstdint>

#include "lintel/colour_codes.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

constexpr Int16 kLastRow = 23;
constexpr Int16 kLastCol = 80;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kScrollFromLastRow =
    "\x1b[255B\r\n";  // down to the last row, a line end
constexpr char kBell = 7;
constexpr char kShiftOut = 14;  // ends an ANSI music string

Int16 Clamped(std::int64_t value, Int16 low, Int16 high) {
  return static_cast<Int16>(std::clamp<std::int64_t>(value, low, high));
}

// caseMode 1 upper-cases the text, -1 lower-cases it, anything else leaves it.
Text InCase(const Text& text, Int16 caseMode) {
  if (caseMode == 1) return UpperCase(text);
  if (caseMode == -1) return LowerCase(text);
  return text;
}

// The column that centres a plain text of `length` characters.
Int16 CentredColumn(std::size_t length) {
  std::size_t spare = kLastCol - length;
  return spare >= 2 ? static_cast<Int16>(spare / 2) : 1;
}

// What goes to both sides: positioned and coloured for an ANSI caller, else the plain text.
Text OutputString(const Renderings& rendered) {
  if (Session.AnsiOn != kOn) return rendered.plain;
  Text out =
      "\x1b[" + std::to_string(Session.CursorRow) + ";" + std::to_string(Session.CursorCol) + "f";
  out += Session.ColourOn == kOn ? rendered.coloured : rendered.plain;
  out += "\x1b[0m";
  return out;
}

// The line end for the caller. On the bottom row the local text area scrolls; an ANSI caller's
// terminal has a row or more below row 23, however many, and its cursor may already stand on
// the last of them after an earlier line end: a line end from its last row scrolls it by
// exactly one line too, so the next text placed on row 23 stands below this one. A plain
// caller's lines simply follow each other.
std::string_view CallerLineEnd(bool atBottom) {
  if (atBottom && Session.AnsiOn == kOn && Session.InputText != "\r") return kScrollFromLastRow;
  return kCrLf;
}

}  // namespace

void ShowText(const Text& text, Int16 fg, Int16 bg, Int16 blink, Int16 beep, Int16 row, Int16 col,
              Int16 newline, Int16 centre, Int16 caseMode) {
  EndAgainIfEnded();
  if (row != 0) Session.CursorRow = row;
  if (col != 0) Session.CursorCol = col;
  Text shown = InCase(text, caseMode);
  Renderings rendered = RenderColourCodes(shown, fg, bg, blink, Session.RawText);
  Session.CursorRow = Clamped(Session.CursorRow, 1, kLastRow);
  Session.CursorCol = Clamped(Session.CursorCol, 1, kLastCol);
  if (centre == 1 && rendered.plain.size() <= kLastCol)
    Session.CursorCol = CentredColumn(rendered.plain.size());

  Text out = OutputString(rendered);
  if (Session.ScreenOn == kOn) {
    Screen().Locate(Session.CursorRow, Session.CursorCol);
    Screen().ConsoleWrite(out);
    PresentScreen();
  }
  if (Session.LocalMode == 0) {
    if (beep != 0) out += kBell;
    SendToCaller(out);
  }
  Session.CursorCol = Clamped(static_cast<std::int64_t>(Session.CursorCol) +
                                  static_cast<std::int64_t>(rendered.plain.size()),
                              1, kLastCol);
  if (newline != 0) NewLines(1);
  Screen().SetColour(15, 0);
  Session.RawText = 0;
}

void NewLines(Int16 n) {
  EndAgainIfEnded();
  if (n < 1) return;
  for (Int16 i = 0; i < n; ++i) {
    const bool atBottom = Session.CursorRow >= kLastRow;
    if (Session.LocalMode == 0) SendToCaller(CallerLineEnd(atBottom));
    if (Session.ScreenOn == kOn) Screen().LineEnd();
    Session.CursorRow = atBottom ? kLastRow : static_cast<Int16>(Session.CursorRow + 1);
  }
  if (Session.ScreenOn == kOn) PresentScreen();
  Session.CursorCol = 1;
}

void SendMusic(const Text& music) {
  EndAgainIfEnded();
  if (Session.LocalMode == 0) SendToCaller("\x1b[M" + music + kShiftOut);
}

}  // namespace lintel
