// GTUSER.BBS, the one-line text drop file whose fields are separated by blanks. The reader finds
// nine blank positions, takes the words between them into the session record and works out the
// minutes left from the log-on time at the end of the line. The file is never written back.
#include <algorithm>
#include <array>

#include "drop_file_fields.h"
#include "lintel/clock.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr std::size_t kBlankCount = 9;
constexpr Int16 kMinutesPerDay = 1440;
constexpr TextDropFile kGtUserFile{kGtUserBbs, kGtUserLocation, 1, 1};

// The security level coded in the line's first character.
Int32 SecurityLevelOfCode(char code) {
  auto c = static_cast<unsigned char>(code);
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

// The 0-based positions of the nine blanks that end words 1 to 9. Blank 7 is searched from two
// positions past blank 6, which lets a doubled blank stand before the date. A line with fewer
// blanks cannot be taken apart: the error trap ends the door.
std::array<std::size_t, kBlankCount + 1> BlankPositions(const Text& line) {
  std::array<std::size_t, kBlankCount + 1> blank{};  // blank[0] unused
  std::size_t from = 0;
  for (std::size_t k = 1; k <= kBlankCount; ++k) {
    blank[k] = line.find(' ', from);
    if (blank[k] == Text::npos)
      RaiseError(kIllegalFunctionCall, kGtUserLocation,
                 "GTUSER.BBS line has fewer than nine blanks: \"" + line + "\"");
    from = blank[k] + (k == 6 ? 2 : 1);
  }
  return blank;
}

// Word 5: "port,connect" or "connect"; a local log-on has "LOCAL" in it.
void ApplySpeeds(const Text& word) {
  SessionRecord& s = Session;
  std::size_t comma = word.find(',');
  if (comma != Text::npos) {
    s.LockedRate = word.substr(0, comma);
    s.BaudRate = Trim(word.substr(comma + 1));
  } else {
    s.BaudRate = word;
  }
  if (Contains(word, "LOCAL")) s.BaudRate = "LOCAL";
}

// The smaller limit less the minutes since log-on, counted across midnight.
Int16 MinutesAllowedOf(const Text& limitA, const Text& limitB) {
  Int16 since = CheckedInt16(std::int64_t{MinuteOfDay(TimeText())} - Session.LogonMinute);
  if (since < 0) since = CheckedInt16(std::int64_t{since} + kMinutesPerDay);
  Int16 limit = std::min(TextToInt16(limitA), TextToInt16(limitB));
  return CheckedInt16(std::int64_t{limit} - since);
}

}  // namespace

void ReadGtUser() {
  SessionRecord& s = Session;
  const Text line = OpenTextDropFile(kGtUserFile)[1];

  const auto blank = BlankPositions(line);
  auto word = [&](std::size_t k) { return Trim(CharsBetween(line, blank[k - 1], blank[k])); };

  s.SecurityLevel = SecurityLevelOfCode(line.front());
  s.FirstName = word(2);
  s.LastName = word(3) == ";" ? Text(" ") : word(3);
  s.UserName = s.FirstName + " " + s.LastName;
  if (Contains(line, " SY ")) s.IsSysop = 1;
  ApplySpeeds(word(5));
  if (word(6) == "ANSI") s.ColourOn = kOn;
  s.LastCallDate = word(7);
  s.LogonTimeText = RightChars(line, 5);
  s.LogonMinute = LogonMinuteOf(s.LogonTimeText);
  s.MinutesAllowed = MinutesAllowedOf(word(8), word(9));
  s.ScreenOn = kOn;
}

}  // namespace lintel
