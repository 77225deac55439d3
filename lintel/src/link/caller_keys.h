// The caller's cursor keys and other escape sequences told apart from typed text. A terminal
// sends a key such as Up as ESC "[" "A" (or ESC "O" "A"); taken byte by byte as text, its "[A"
// would land in the line being typed. The filter, fed the caller's bytes one at a time, holds
// such a sequence back whole and says which arrow it was; every other byte comes out as it is.
// The filter knows bytes, not time: a sequence is one only when its bytes come together, and the
// input routine gives up one that stops short (AbandonSequence), so that a lone ESC is the ESC
// key and what the caller types after it is text.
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
  // Whether the bytes so far are the start of a sequence, held back until it ends.
  bool InSequence() const { return state_ != State::kText; }
  // The sequence begun is given up, ESC and all; the next byte is taken as text.
  void AbandonSequence() { state_ = State::kText; }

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

// The filter on the link's bytes (serial_link.cpp), shared by an input and the chat nested in
// it. Each input leaves it outside any sequence, and so does a link opened anew.
CallerKeyFilter& LinkKeys();

}  // namespace lintel
