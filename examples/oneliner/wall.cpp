// The one-liner wall as a file: the stored line and its reading, the selection of the last lines
// of a wall that may be growing meanwhile, the append, and where the wall file is.
#include "wall.h"

#include <algorithm>

#include "lintel/clock.h"
#include "lintel/files.h"

namespace oneliner {

namespace {

constexpr char kSeparator = '\t';
constexpr std::string_view kWallFileName = "ONELINER.DAT";
// Longer than any line StoredLine writes (a date, a name, a text, two tabs).
constexpr std::size_t kMaxStoredLine = 256;

}  // namespace

// The date is written unchanged, so it must already have the form IsDate accepts, or
// ParseStoredLine rejects the line later.
Text StoredLine(const OneLiner& entry) {
  Text name = lintel::BlankControlCharacters(entry.name).substr(0, kMaxNameLength);
  return entry.date + kSeparator + name + kSeparator + lintel::BlankControlCharacters(entry.text) +
         "\r\n";
}

std::optional<OneLiner> ParseStoredLine(std::string_view line) {
  std::size_t first = line.find(kSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = line.find(kSeparator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view date = line.substr(0, first);
  if (!lintel::IsDateText(date)) return std::nullopt;
  return OneLiner{Text(date),
                  lintel::BlankControlCharacters(line.substr(first + 1, second - first - 1)),
                  lintel::BlankControlCharacters(line.substr(second + 1))};
}

RecentOneLiners::RecentOneLiners(std::size_t keep)
    : keep_(keep), lines_(kMaxStoredLine, [this](std::string_view line) { Take(line); }) {}

void RecentOneLiners::Take(std::string_view line) {
  std::optional<OneLiner> entry = ParseStoredLine(line);
  if (!entry || keep_ == 0) return;
  if (entries_.size() == keep_) entries_.pop_front();
  entries_.push_back(std::move(*entry));
}

std::vector<OneLiner> ReadRecent(std::string_view wallPath, std::size_t keep) {
  RecentOneLiners recent(keep);
  lintel::ReadAppendedLines(wallPath, kMaxStoredLine,
                            [&](std::string_view line) { recent.Take(line); });
  return recent.Entries();
}

void Add(std::string_view wallPath, const OneLiner& entry) {
  lintel::AppendToFile(wallPath, StoredLine(entry));
}

Text WallPath(std::string_view doorDirectory) {
  Text path(doorDirectory);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + Text(kWallFileName);
}

}  // namespace oneliner
