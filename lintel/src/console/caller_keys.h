// The caller's cursor keys and other escape sequences told apart from typed text. A terminal
// sends a key such as Up as ESC "[" "A" (or ESC "O" "A"); taken byte by byte as text, its "[A"
// would land in the line being typed. The filter, fed the caller's bytes one at a time, holds
// such a sequence back whole and says which arrow it was; every other byte comes out as it is.
#pragma once

#include <cstdint>

namespace lintel {

enum class CallerArrow : std::uint8_t { kUp, kDown, kRight, kLeft };

struct CallerKey {
  enum class Kind : std::uint8_t {
    kNothing,  // the byte was part of an escape sequence (or the ESC that opens one)
    kByte,     // an ordinary byte, for the text
    kArrow,    // the sequence of a cursor key ended with this byte
  } kind;
  std::uint8_t byte = 0;                 // kByte
  CallerArrow arrow = CallerArrow::kUp;  // kArrow
};

class CallerKeyFilter {
 public:
  CallerKey Take(std::uint8_t byte);

 private:
  enum class State : std::uint8_t {
    kText,
    kEscape,
    kControlSequence,
    kSingleShift,
    kConsoleFunctionKey,  // ESC "[" "[": the Linux console's F1 to F5 end with one more byte
  };
  // A byte that breaks off a sequence is taken as text again.
  CallerKey AsText(std::uint8_t byte);

  State state_ = State::kText;
  int sequenceLength_ = 0;
};

// The filter on the link's bytes. It lives as long as the link (serial_link.cpp), so that a key
// whose bytes the end of one input cut in two (a time limit, the sysop's Enter) is finished by
// the next input instead of typing its "[A"; a link opened anew starts outside any sequence.
CallerKeyFilter& LinkKeys();

}  // namespace lintel
