// The telnet protocol on the caller's bytes, without any I/O: the decoder takes received bytes
// one by one and hands back the caller's data with commands, option negotiation and
// subnegotiations removed, and the answers the negotiation owes the client; the encoder doubles
// the byte 255 so it is sent as data.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lintel {

// What the door offers when the connection starts: it echoes (WILL ECHO) and sends no go-ahead
// (WILL SUPPRESS-GO-AHEAD), so that the client sends each key as it is typed and does not echo.
std::string TelnetOffer();

class TelnetDecoder {
 public:
  // The data byte that `byte` completes, or nothing when it belongs to a command (or is the NUL
  // or LF that telnet sends after a CR: CR NUL and CR LF both reach the door as one CR).
  std::optional<unsigned char> Feed(unsigned char byte);

  // The answers to the client's negotiation since the last call, to be sent as they are.
  std::string TakeReplies();

 private:
  std::optional<unsigned char> Command(unsigned char byte);
  void Negotiate(unsigned char verb, unsigned char option);
  void Reply(unsigned char verb, unsigned char option);

  // The door's side of the two options it offers (RFC 1143): offered and not yet answered,
  // on, or off.
  enum class Side { kAsked, kEnabled, kDisabled };
  Side* OwnSide(unsigned char option);

  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
  unsigned char verb_ = 0;
  std::array<Side, 2> own_{Side::kAsked, Side::kAsked};  // ECHO, SUPPRESS-GO-AHEAD
  std::string replies_;
};

// The bytes to send for `data`: every 255 doubled.
std::string TelnetEncode(std::string_view data);

}  // namespace lintel
