// The telnet protocol on the caller's bytes, without any I/O: the decoder takes received bytes
// one by one and hands back the caller's data with commands, option negotiation and
// subnegotiations removed; the encoder doubles the byte 255 so it is sent as data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lintel {

class TelnetDecoder {
 public:
  // The data byte that `byte` completes, or nothing when it belongs to a command (or is the NUL
  // that telnet sends after a bare CR).
  std::optional<unsigned char> Feed(unsigned char byte);

 private:
  std::optional<unsigned char> Command(unsigned char byte);

  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
};

// The bytes to send for `data`: every 255 doubled.
std::string TelnetEncode(std::string_view data);

}  // namespace lintel
