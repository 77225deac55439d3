// Field conversions shared by the text drop-file readers and writers.
#include "drop_file_fields.h"

#include <algorithm>
#include <limits>
#include <string>

#include "lintel/clock.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

NumberedLines ReadNumberedLines(const TextDropFile& format) {
  NumberedLines lines(ReadDropFileLines(format.lineCount, format.trim), format.lineCount);
  if (lines.Present() < format.nameLine)
    RaiseError(kInputPastEnd, format.location,
               Session.DropFilePath + " ends before line " + std::to_string(format.nameLine) +
                   ", the caller's name");
  return lines;
}

NumberedLines OpenTextDropFile(const TextDropFile& format) {
  Session.DropFileType = format.type;
  CheckDropFileExists(Session.DropFilePath, format.location);
  return ReadNumberedLines(format);
}

Text LeftChars(std::string_view text, std::size_t count) {
  return Text(text.substr(0, count));
}

Text RightChars(std::string_view text, std::size_t count) {
  return Text(text.substr(text.size() - std::min(count, text.size())));
}

Text CharsBetween(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin >= text.size() || end <= begin) return {};
  return Text(text.substr(begin, end - begin));
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool SplitAtFirstBlank(const Text& text, Text& before, Text& after) {
  std::size_t blank = text.find(' ');
  if (blank == Text::npos) return false;
  before = text.substr(0, blank);
  after = text.substr(blank + 1);
  return true;
}

namespace {

enum class Meridiem { kNone, kAm, kPm };

// "am" or "pm" in any letter case.
Meridiem MeridiemOf(std::string_view suffix) {
  Text lower = LowerCase(suffix);
  return lower == "am" ? Meridiem::kAm : lower == "pm" ? Meridiem::kPm : Meridiem::kNone;
}

// Takes an "am" or "pm", and the blanks before it, off the end of a time.
Meridiem TakeMeridiem(std::string_view& time) {
  Meridiem meridiem = MeridiemOf(RightChars(time, 2));
  if (meridiem == Meridiem::kNone) return meridiem;
  time.remove_suffix(2);
  while (time.ends_with(' ')) time.remove_suffix(1);
  return meridiem;
}

}  // namespace

Int16 LogonMinuteOf(std::string_view time) {
  Meridiem meridiem = TakeMeridiem(time);
  int hour = TextToInt16(LeftChars(time, 2));
  // 12 am is the hour 0 and 12 pm the hour 12; an hour a 12-hour clock cannot show stays.
  if (meridiem != Meridiem::kNone && hour >= 1 && hour <= 12)
    hour = hour % 12 + (meridiem == Meridiem::kPm ? 12 : 0);
  // Both parts are at most two characters, so the sum always fits.
  return static_cast<Int16>(hour * 60 + TextToInt16(RightChars(time, 2)));
}

void SetLogonTimeFromLine(std::string_view line) {
  Session.LogonTimeText = Trim(LeftChars(line, 5));
  // "4:59pm", "4:59 pm" and "04:59 pm" reach past the five characters: an "am" or "pm" that
  // ends a word within the first eight still counts for the minute.
  for (std::size_t at = 4; at + 2 <= std::min<std::size_t>(line.size(), 8); ++at) {
    bool wordEnds = at + 2 == line.size() || line[at + 2] == ' ';
    if (MeridiemOf(line.substr(at, 2)) != Meridiem::kNone && wordEnds) {
      Session.LogonMinute = LogonMinuteOf(line.substr(0, at + 2));
      return;
    }
  }
  Session.LogonMinute = LogonMinuteOf(Session.LogonTimeText);
}

void SetFreshCallValues(const Text& lastCallDate) {
  Session.ScreenOn = kOn;
  SetLogonTimeFromLine(TimeText());
  Session.TimesOn = 1;
  Session.LastCallDate = lastCallDate;
}

Text DashedDate(std::string_view line) {
  Text date = LeftChars(line, 8);
  std::replace(date.begin(), date.end(), '/', '-');
  return date;
}

Text TodayShortDate() {
  Text today = DateText();  // "12-20-1994"
  return LeftChars(today, 6) + RightChars(today, 2);
}

Int16 PortNumberOf(std::string_view line) {
  Text text = UpperCase(line);
  std::string_view digits = text;
  if (digits.starts_with("COM")) digits.remove_prefix(3);
  if (digits.ends_with(':')) digits.remove_suffix(1);
  bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '9'; });
  return allDigits ? TextToInt16(digits) : -1;
}

Text ZeroWhenLocal(const Text& rate) {
  return rate == "LOCAL" ? "0" : rate;
}

Int16 HeldInt16(std::int64_t value) {
  return static_cast<Int16>(std::clamp<std::int64_t>(value, std::numeric_limits<Int16>::min(),
                                                     std::numeric_limits<Int16>::max()));
}

}  // namespace lintel
