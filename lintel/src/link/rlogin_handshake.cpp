// The RLogin handshake decoder and the window-size filter: each is fed one byte at a time and
// holds no more than its limits allow.
#include "link/rlogin_handshake.h"

#include <algorithm>
#include <array>

namespace lintel {

namespace {

constexpr std::array<std::size_t, 3> kFieldLimits{kMaxRloginClientUser, kMaxRloginServerUser,
                                                  kMaxRloginTerminal};
constexpr std::array<std::string_view, 3> kTooLong{"client user too long", "server user too long",
                                                   "terminal type too long"};
constexpr std::size_t kMaxSpeedDigits = 9;

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two cookie bytes, two "s", then rows, columns, x and y pixels, two bytes each.
constexpr std::string_view kWindowCookie = "\xff\xffss";
constexpr std::size_t kWindowMessageSize = kWindowCookie.size() + 8;

bool MayBeWindowMessage(std::string_view held) {
  std::size_t cookie = std::min(held.size(), kWindowCookie.size());
  return held.substr(0, cookie) == kWindowCookie.substr(0, cookie);
}

std::uint16_t NumberAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

}  // namespace

RloginHandshakeDecoder::State RloginHandshakeDecoder::Feed(unsigned char byte) {
  if (state_ != State::kPartial) return state_;
  if (field_ < 0) {
    if (byte != 0) return Fail("does not begin with a NUL");
    field_ = 0;
    return state_;
  }
  if (byte == 0) return EndField();
  if (IsControl(byte)) return Fail("control character in a field");
  if (current_.size() == kFieldLimits[static_cast<std::size_t>(field_)])
    return Fail(kTooLong[static_cast<std::size_t>(field_)]);
  current_ += static_cast<char>(byte);
  return state_;
}

RloginHandshakeDecoder::State RloginHandshakeDecoder::EndField() {
  switch (field_) {
    case 0:
      handshake_.clientUser = std::move(current_);
      break;
    case 1:
      if (current_.empty()) return Fail("empty server user");
      handshake_.serverUser = std::move(current_);
      break;
    default: {
      std::size_t slash = current_.find('/');
      handshake_.terminalType = current_.substr(0, slash);
      if (slash != std::string::npos) {
        handshake_.speed = current_.substr(slash + 1);
        if (handshake_.speed.empty() || handshake_.speed.size() > kMaxSpeedDigits ||
            !AllDigits(handshake_.speed))
          return Fail("speed is not a number");
      }
      current_.clear();
      return state_ = State::kComplete;
    }
  }
  current_.clear();
  ++field_;
  return state_;
}

RloginHandshakeDecoder::State RloginHandshakeDecoder::Fail(std::string_view why) {
  failure_ = why;
  current_.clear();
  return state_ = State::kMalformed;
}

void RloginControlFilter::Feed(unsigned char byte, std::string& data) {
  held_ += static_cast<char>(byte);
  while (!held_.empty() && !MayBeWindowMessage(held_)) {
    data += held_.front();
    held_.erase(0, 1);
  }
  if (held_.size() < kWindowMessageSize) return;
  windowSize_ = RloginWindowSize{NumberAt(held_, 4), NumberAt(held_, 6), NumberAt(held_, 8),
                                 NumberAt(held_, 10)};
  held_.clear();
}

}  // namespace lintel
