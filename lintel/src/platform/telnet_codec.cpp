// The telnet decoder and encoder (RFC 854 and RFC 855).
#include "platform/telnet_codec.h"

namespace lintel {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;  // WILL, WONT, DO and DONT (251-254) name one option
constexpr unsigned char kCr = 13;

}  // namespace

std::optional<unsigned char> TelnetDecoder::Feed(unsigned char byte) {
  switch (state_) {
    case State::kAfterCr:
      state_ = State::kData;
      if (byte == 0) return std::nullopt;
      return Feed(byte);
    case State::kCommand:
      return Command(byte);
    case State::kOption:
      state_ = State::kData;
      return std::nullopt;
    case State::kSub:
      if (byte == kIac) state_ = State::kSubCommand;
      return std::nullopt;
    case State::kSubCommand:
      state_ = byte == kSe ? State::kData : State::kSub;
      return std::nullopt;
    case State::kData:
      break;
  }
  if (byte == kIac) {
    state_ = State::kCommand;
    return std::nullopt;
  }
  if (byte == kCr) state_ = State::kAfterCr;
  return byte;
}

// The byte after IAC: an escaped 255, the start of a negotiation or subnegotiation, or a
// command of its own (NOP, break, go ahead, ...).
std::optional<unsigned char> TelnetDecoder::Command(unsigned char byte) {
  state_ = State::kData;
  if (byte == kIac) return kIac;
  if (byte == kSb) {
    state_ = State::kSub;
  } else if (byte >= kWill) {
    state_ = State::kOption;
  }
  return std::nullopt;
}

std::string TelnetEncode(std::string_view data) {
  std::string bytes;
  bytes.reserve(data.size());
  for (char c : data) {
    bytes += c;
    if (static_cast<unsigned char>(c) == kIac) bytes += c;
  }
  return bytes;
}

}  // namespace lintel
