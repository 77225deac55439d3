// The escape-sequence filter on the caller's bytes: ESC "[", parameter and intermediate bytes,
// a final byte (ECMA-48's control sequence), ESC "O" and one byte (the cursor keys of a
// terminal in application mode), or ESC "[" "[" and one byte (the Linux console's F1 to F5). A
// sequence ends with its final byte; a byte that cannot belong to one (a control character,
// Enter, a byte above 126) breaks it off and is text again.
#include "link/caller_keys.h"

namespace lintel {

namespace {

constexpr std::uint8_t kEsc = 27;
// A control sequence longer than this is not a key: it is given up, so that a stray ESC "["
// cannot swallow what the caller types after it.
constexpr int kMaxSequence = 16;

bool IsFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
// Parameter bytes (digits, ";" and the like) and intermediate bytes.
bool IsInSequence(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

CallerKey Nothing() {
  return {CallerKey::Kind::kNothing};
}

// The final byte of a cursor key's sequence; any other final byte ends a sequence that is no
// key the door knows, and is dropped with it.
CallerKey Final(std::uint8_t byte) {
  switch (byte) {
    case 'A':
      return {CallerKey::Kind::kArrow, 0, CallerArrow::kUp};
    case 'B':
      return {CallerKey::Kind::kArrow, 0, CallerArrow::kDown};
    case 'C':
      return {CallerKey::Kind::kArrow, 0, CallerArrow::kRight};
    case 'D':
      return {CallerKey::Kind::kArrow, 0, CallerArrow::kLeft};
    default:
      return Nothing();
  }
}

}  // namespace

CallerKey CallerKeyFilter::AsText(std::uint8_t byte) {
  state_ = State::kText;
  if (byte == kEsc) {
    state_ = State::kEscape;
    return Nothing();
  }
  return {CallerKey::Kind::kByte, byte};
}

CallerKey CallerKeyFilter::Take(std::uint8_t byte) {
  switch (state_) {
    case State::kText:
      return AsText(byte);
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kControlSequence;
        sequenceLength_ = 0;
        return Nothing();
      }
      if (byte == 'O') {
        state_ = State::kSingleShift;
        return Nothing();
      }
      return AsText(byte);  // ESC and a letter is Alt and the letter: the letter counts
    case State::kControlSequence:
      if (byte == '[' && sequenceLength_ == 0) {
        state_ = State::kConsoleFunctionKey;
        return Nothing();
      }
      if (IsInSequence(byte)) {
        if (++sequenceLength_ > kMaxSequence) state_ = State::kText;
        return Nothing();
      }
      if (IsFinal(byte)) {
        state_ = State::kText;
        return Final(byte);
      }
      return AsText(byte);
    case State::kConsoleFunctionKey:
      if (IsFinal(byte)) {
        state_ = State::kText;
        return Nothing();
      }
      return AsText(byte);
    case State::kSingleShift:
      if (IsFinal(byte)) {
        state_ = State::kText;
        return Final(byte);
      }
      return AsText(byte);
  }
  return AsText(byte);
}

}  // namespace lintel
