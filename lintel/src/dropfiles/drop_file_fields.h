// Field conversions that several text drop-file formats share: the opening of a text drop file
// (a file cut short before the caller's name refused) and numbered line access, substrings by
// character positions that never reach past a short line, log-on times, dates, COM-port lines
// and the speed lines where "0" stands for a local session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "lintel/session.h"

namespace lintel {

// The lines of a text drop file, numbered from 1 as the format tables number them; the lines
// past the end of the file are empty.
class NumberedLines {
 public:
  NumberedLines(std::vector<Text> lines, std::size_t count)
      : present_(lines.size()), lines_(std::move(lines)) {
    lines_.resize(count);
  }
  const Text& operator[](std::size_t number) const { return lines_.at(number - 1); }
  // How many lines the file held.
  std::size_t Present() const { return present_; }

 private:
  std::size_t present_;
  std::vector<Text> lines_;
};

// What the shared reading steps need to know of a text format.
struct TextDropFile {
  Int16 type;
  Int16 location;
  std::size_t lineCount;  // the lines the reader takes
  std::size_t nameLine;   // the line that names the caller
  bool trim = true;
};

// Reads the format's lines from the drop file. A file that ends before the line naming the
// caller is the run-time error "Input Past End" at the format's location: a BBS that crashed
// while writing leaves such a file, and it must not run as an unnamed caller.
NumberedLines ReadNumberedLines(const TextDropFile& format);
// How a text drop-file reader starts: marks the session's drop file as of the format's type,
// checks that it exists (its notice and error 53 at the format's location when not) and reads
// its lines.
NumberedLines OpenTextDropFile(const TextDropFile& format);

// The first or last `count` characters; the whole text when it is shorter.
Text LeftChars(std::string_view text, std::size_t count);
Text RightChars(std::string_view text, std::size_t count);
// The characters from 0-based `begin` up to `end`, as far as the text reaches.
Text CharsBetween(std::string_view text, std::size_t begin, std::size_t end);

bool Contains(std::string_view text, std::string_view part);

// Splits a text at its first blank; false (and nothing changed) when it has none.
bool SplitAtFirstBlank(const Text& text, Text& before, Text& after);

// Minute of day of an "HH:MM" time: the number of characters 1-2 x 60 + that of the last two.
// A time that ends in "am" or "pm" (any letter case, a blank before it or not) is on a 12-hour
// clock: "4:59 pm" is minute 1019, "12:10 am" minute 10.
Int16 LogonMinuteOf(std::string_view time);
// LogonTimeText = the first five characters of the line with blanks removed; LogonMinute from it,
// or from the time with the "am" or "pm" that follows it ("4:59 pm 12/20/94").
void SetLogonTimeFromLine(std::string_view line);
// The values of a format that says nothing about earlier calls: ScreenOn on, the log-on now,
// TimesOn 1 and the given date of the last call.
void SetFreshCallValues(const Text& lastCallDate);

// A line starting MM/DD/YY as MM-DD-YY: its first eight characters with "/" turned into "-".
Text DashedDate(std::string_view line);
// Today as MM-DD-YY.
Text TodayShortDate();

// The port number of a COM-port line: "COM" (any letter case) or nothing, then digits, then an
// optional ":" ("COM2:", "com2", "2" all give 2); -1 when the line has another form.
Int16 PortNumberOf(std::string_view line);

// "0" for the speed "LOCAL", else the speed as it stands.
Text ZeroWhenLocal(const Text& rate);

// A value computed from a drop-file number, held at the int16 field's nearest limit.
Int16 HeldInt16(std::int64_t value);

}  // namespace lintel
