// DetectAnsi: the caller's terminal is asked for its cursor position (the ANSI device status
// report); an answer that has begun within two seconds turns AnsiOn on, and is read to its end.
#include "lintel/remote_ansi.h"

#include <cstdint>
#include <optional>
#include <span>

#include "lintel/clock.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

constexpr std::string_view kCursorPositionRequest = " \x1b[6n";  // a blank first, as always
constexpr Int16 kAnswerSeconds = 2;
constexpr std::uint8_t kEsc = 27;
// The bytes of an answer come together; one that the end of the two seconds cut in two has the
// rest of it here within this long.
constexpr std::int64_t kRestOfAnswerMs = 1000;
// More than the longest answer ("[32767;32767R"): what follows is no part of it.
constexpr int kLongestAnswer = 16;

// The caller's next byte, waited for up to `ms`; nothing when none came or the carrier went.
std::optional<std::uint8_t> ByteWithin(std::int64_t ms) {
  const std::int64_t until = TheClock().MonotonicMs() + ms;
  for (;;) {
    while (ComCharReady() == 1) {
      if (std::optional<std::uint8_t> byte = ComTakeByte()) return byte;
    }
    if (ComCarrierLost() == 1 || TheClock().MonotonicMs() >= until) return std::nullopt;
    const int fd = ComPollFd();
    TheClock().WaitForInput(std::span<const int>(&fd, 1), until);
  }
}

// The rest of an answer whose "[" has come: its row, ";", column and final "R".
void TakeRestOfAnswer() {
  for (int taken = 0; taken < kLongestAnswer; ++taken) {
    const std::optional<std::uint8_t> byte = ByteWithin(kRestOfAnswerMs);
    if (!byte || (*byte >= 0x40 && *byte <= 0x7E)) return;
  }
}

}  // namespace

void DetectAnsi() {
  if (Session.LocalMode == 1) {
    Session.AnsiOn = kOn;
    return;
  }
  ComFlush();
  SendToCaller(kCursorPositionRequest);
  Delay(kAnswerSeconds);
  // The answer is ESC "[" row ";" column "R": its "[" is enough. Whatever the caller typed
  // before it is thrown away with it; an answer whose ESC came in time is waited for, and a late
  // answer stays whole for the next input, which knows it for no key.
  bool afterEsc = false;
  while (const std::optional<std::uint8_t> byte = ByteWithin(afterEsc ? kRestOfAnswerMs : 0)) {
    if (*byte == '[') {
      Session.AnsiOn = kOn;
      TakeRestOfAnswer();
      ComFlush();
      return;
    }
    afterEsc = *byte == kEsc;
  }
  ServiceCarrierLost();
}

}  // namespace lintel
