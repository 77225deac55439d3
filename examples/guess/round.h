// One round of the guessing game, without any output: the number to find, the caller's guesses
// judged against it, and what a typed answer means. Tested without a caller.
#pragma once

#include <optional>
#include <string_view>

namespace guess {

constexpr int kLowest = 1;
constexpr int kHighest = 100;
// Seven guesses always do; three more forgive a slip.
constexpr int kMostGuesses = 10;

enum class Verdict { kTooLow, kTooHigh, kRight };

class Round {
 public:
  explicit Round(int target) : target_(target) {}
  // Counts the guess and says how it stands to the number.
  Verdict Judge(int guess);
  int Guesses() const { return guesses_; }
  bool Won() const { return won_; }
  // Won, or out of guesses.
  bool Over() const { return won_ || guesses_ >= kMostGuesses; }
  int Target() const { return target_; }

 private:
  int target_;
  int guesses_ = 0;
  bool won_ = false;
};

// The number a caller typed, blanks around it allowed; nothing for anything else or a number
// outside kLowest to kHighest.
std::optional<int> ParseGuess(std::string_view typed);

}  // namespace guess
