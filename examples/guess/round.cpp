// A round of the guessing game: judging a guess and reading a typed one.
#include "round.h"

#include <charconv>

namespace guess {

Verdict Round::Judge(int guess) {
  ++guesses_;
  if (guess < target_) return Verdict::kTooLow;
  if (guess > target_) return Verdict::kTooHigh;
  won_ = true;
  return Verdict::kRight;
}

std::optional<int> ParseGuess(std::string_view typed) {
  std::size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  int number = 0;
  auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (error != std::errc{} || end != typed.data() + typed.size()) return std::nullopt;
  if (number < kLowest || number > kHighest) return std::nullopt;
  return number;
}

}  // namespace guess
