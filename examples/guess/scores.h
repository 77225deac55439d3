// The high-score file that every node of the guessing game shares: one line a won game
// ("12-20-1994 7 Lamer Larry": the date, the guesses it took and the caller's name), appended
// whole, and the best of them picked for the Top Ten while other nodes may be appending. No
// output here, so all of it is tested without a caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "lintel/session.h"

namespace guess {

using lintel::Text;

// The part of a caller's name that is stored.
constexpr std::size_t kMaxNameLength = 40;

struct Score {
  Text date;  // "12-20-1994", as lintel::DateText() gives it
  int guesses = 0;
  Text name;
  bool operator==(const Score&) const = default;
};

// The line a score is stored as, without its line end: the name is cut to kMaxNameLength
// characters and goes last, so that whatever it holds cannot move the other fields.
Text StoredLine(const Score& score);

// The score of a stored line, or nothing for a line that is not one: a date that is not
// MM-DD-YYYY, a count of guesses that is not a number from 1 to 999, or no name.
std::optional<Score> ParseStoredLine(std::string_view line);

// The `keep` best scores, fewest guesses first; of equal ones, the earlier game first.
class BestScores {
 public:
  explicit BestScores(std::size_t keep) : keep_(keep) {}
  void Add(Score score);
  const std::vector<Score>& Entries() const { return best_; }

 private:
  std::size_t keep_;
  std::vector<Score> best_;
};

// The `keep` best scores of the file; none when it does not exist yet. A line another node is
// appending at this moment is left out, and so is every line that is not a score.
std::vector<Score> ReadBest(std::string_view path, std::size_t keep);

// Adds a score at the file's end in one append, so that nodes adding at the same time never tear
// or interleave each other's lines; control characters in the name are stored as blanks.
void AddScore(std::string_view path, const Score& score);

// Where the file is: "GUESS.SCO" in the door's directory, which every node shares; in the current
// directory when it is empty.
Text ScoresPath(std::string_view doorDirectory);

}  // namespace guess
