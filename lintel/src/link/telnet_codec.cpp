// The telnet decoder and encoder (RFC 854 and RFC 855), with the door's option negotiation: it
// offers ECHO and SUPPRESS-GO-AHEAD, takes DO and DONT for those two, and refuses every other
// option. Only a request is ever answered, never an answer, so no negotiation can loop
// (RFC 1143).
#include "link/telnet_codec.h"

namespace lintel {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;  // WILL, WONT, DO and DONT (251-254) name one option
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;
constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

}  // namespace

std::string TelnetOffer() {
  return std::string{static_cast<char>(kIac),  static_cast<char>(kWill),
                     static_cast<char>(kEcho), static_cast<char>(kIac),
                     static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead)};
}

std::optional<unsigned char> TelnetDecoder::Feed(unsigned char byte) {
  switch (state_) {
    case State::kAfterCr:
      state_ = State::kData;
      if (byte == 0 || byte == kLf) return std::nullopt;
      return Feed(byte);
    case State::kCommand:
      return Command(byte);
    case State::kOption:
      state_ = State::kData;
      Negotiate(verb_, byte);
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

std::string TelnetDecoder::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

// The byte after IAC: an escaped 255, the start of a negotiation or subnegotiation, or a
// command of its own (NOP, break, go ahead, ...).
std::optional<unsigned char> TelnetDecoder::Command(unsigned char byte) {
  state_ = State::kData;
  if (byte == kIac) return kIac;
  if (byte == kSb) {
    state_ = State::kSub;
  } else if (byte >= kWill) {
    verb_ = byte;
    state_ = State::kOption;
  }
  return std::nullopt;
}

TelnetDecoder::Side* TelnetDecoder::OwnSide(unsigned char option) {
  if (option == kEcho) return &own_[0];
  if (option == kSuppressGoAhead) return &own_[1];
  return nullptr;
}

// DO and DONT are about the door's side of an option, WILL and WONT about the client's. The
// client may switch off what it asked for and ask for it again; every option the door does not
// offer stays off on both sides.
void TelnetDecoder::Negotiate(unsigned char verb, unsigned char option) {
  Side* own = OwnSide(option);
  switch (verb) {
    case kDo:
      if (!own) {
        Reply(kWont, option);
      } else {
        if (*own == Side::kDisabled) Reply(kWill, option);
        *own = Side::kEnabled;
      }
      break;
    case kDont:
      if (own && *own == Side::kEnabled) Reply(kWont, option);
      if (own) *own = Side::kDisabled;
      break;
    case kWill:
      Reply(kDont, option);  // the door never asks the client for an option
      break;
    default:  // WONT: the client's side is off already
      break;
  }
}

void TelnetDecoder::Reply(unsigned char verb, unsigned char option) {
  replies_ += static_cast<char>(kIac);
  replies_ += static_cast<char>(verb);
  replies_ += static_cast<char>(option);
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
