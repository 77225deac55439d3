// The one-liner wall as a file: the stored form of a one-liner (date, name and text on one line,
// separated by tabs), reading it back, and picking the last lines of a wall that other nodes may
// be adding to while it is read. No output here, so all of it is tested without a caller.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "lintel/appended_lines.h"
#include "lintel/session.h"

namespace oneliner {

using lintel::Text;

// The longest one-liner a caller may type, and the part of a stored name that is kept.
constexpr std::size_t kMaxTextLength = 60;
constexpr std::size_t kMaxNameLength = 40;

struct OneLiner {
  Text date;  // "12-20-1994", as lintel::DateText() gives it
  Text name;
  Text text;
  bool operator==(const OneLiner&) const = default;
};

// The line a one-liner is stored as, CR LF included: "12-20-1994\tJoe Caller\tHello!\r\n".
// Control characters in the name and the text are stored as blanks, so neither can split the
// line or add a field; the name is cut to kMaxNameLength characters.
Text StoredLine(const OneLiner& entry);

// The one-liner of a stored line (without its line end), or nothing for a line that is not one:
// fewer than three fields or a date that is not MM-DD-YYYY. A tab in the text, and any other
// control character a hand edit left in the line, comes back as a blank, so that what a caller is
// shown can never move the cursor or start an escape sequence.
std::optional<OneLiner> ParseStoredLine(std::string_view line);

// The last `keep` one-liners of a wall, fed the file's bytes in pieces. Only lines that have
// their line end count: the line another node is appending at this moment may be only partly
// there, and it is left for the next reader. A line longer than any stored one-liner is
// passed over without being held.
class RecentOneLiners {
 public:
  explicit RecentOneLiners(std::size_t keep);
  RecentOneLiners(const RecentOneLiners&) = delete;
  RecentOneLiners& operator=(const RecentOneLiners&) = delete;
  void Feed(std::string_view bytes) { lines_.Feed(bytes); }
  // One stored line that has ended, without its line end.
  void Take(std::string_view line);
  // Oldest first.
  std::vector<OneLiner> Entries() const { return {entries_.begin(), entries_.end()}; }

 private:
  std::size_t keep_;
  std::deque<OneLiner> entries_;
  lintel::AppendedLines lines_;
};

// The last `keep` one-liners of the wall file; none when it does not exist yet.
std::vector<OneLiner> ReadRecent(std::string_view wallPath, std::size_t keep);

// Adds a one-liner at the wall's end in one write, so that nodes adding at the same time never
// tear or interleave each other's lines.
void Add(std::string_view wallPath, const OneLiner& entry);

// Where the wall is: "ONELINER.DAT" in the door's directory (lintel::door::DoorDirectory(), where
// its configuration file lies), so that every node started with a configuration from the door's
// directory shares one wall; in the current directory when the directory is empty.
Text WallPath(std::string_view doorDirectory);

}  // namespace oneliner
