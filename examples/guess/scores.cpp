// The high-score file: the stored line and its reading, the best scores of a file that other
// nodes may be appending to, the append, and where the file is.
#include "scores.h"

#include <algorithm>
#include <charconv>

#include "lintel/appended_lines.h"
#include "lintel/clock.h"
#include "lintel/files.h"

namespace guess {

namespace {

// Longer than any line StoredLine writes: a date, up to three digits, a name, two blanks.
constexpr std::size_t kMaxStoredLine = 64;
constexpr int kMostGuesses = 999;

}  // namespace

Text StoredLine(const Score& score) {
  return score.date + " " + std::to_string(score.guesses) + " " +
         lintel::BlankControlCharacters(score.name).substr(0, kMaxNameLength);
}

std::optional<Score> ParseStoredLine(std::string_view line) {
  std::size_t first = line.find(' ');
  if (first == std::string_view::npos || !lintel::IsDateText(line.substr(0, first)))
    return std::nullopt;
  std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || second + 1 == line.size()) return std::nullopt;
  std::string_view count = line.substr(first + 1, second - first - 1);
  int guesses = 0;
  auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), guesses);
  if (error != std::errc{} || end != count.data() + count.size() || guesses < 1 ||
      guesses > kMostGuesses)
    return std::nullopt;
  return Score{Text(line.substr(0, first)), guesses,
               lintel::BlankControlCharacters(line.substr(second + 1))};
}

void BestScores::Add(Score score) {
  // After every equal score: the earlier game keeps its place.
  auto at = std::upper_bound(best_.begin(), best_.end(), score,
                             [](const Score& a, const Score& b) { return a.guesses < b.guesses; });
  if (static_cast<std::size_t>(at - best_.begin()) >= keep_) return;
  best_.insert(at, std::move(score));
  if (best_.size() > keep_) best_.pop_back();
}

std::vector<Score> ReadBest(std::string_view path, std::size_t keep) {
  BestScores best(keep);
  lintel::ReadAppendedLines(path, kMaxStoredLine, [&](std::string_view line) {
    if (std::optional<Score> score = ParseStoredLine(line)) best.Add(std::move(*score));
  });
  return best.Entries();
}

void AddScore(std::string_view path, const Score& score) {
  lintel::AppendLines(path, {StoredLine(score)});
}

Text ScoresPath(std::string_view doorDirectory) {
  Text path(doorDirectory);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "GUESS.SCO";
}

}  // namespace guess
