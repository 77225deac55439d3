// The RLogin protocol (RFC 1282) on the door server's side, without any I/O: the decoder of the
// client's opening handshake (a NUL, then the client user, the server user and the terminal type
// with its speed, each ended by a NUL), with limits on every field, and the filter that takes the
// client's window-size messages (0xFF 0xFF 's' 's' and four 16-bit numbers) out of the caller's
// bytes after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintel {

// The longest field the decoder takes: door networks carry a system's secret in the client user
// and "[TAG]name" in the server user; terminal types are short words.
inline constexpr std::size_t kMaxRloginClientUser = 128;
inline constexpr std::size_t kMaxRloginServerUser = 64;
inline constexpr std::size_t kMaxRloginTerminal = 64;
// The whole handshake at its longest: the leading NUL and three fields with their NULs.
inline constexpr std::size_t kMaxRloginHandshake =
    1 + kMaxRloginClientUser + 1 + kMaxRloginServerUser + 1 + kMaxRloginTerminal + 1;

// The server's answer once the handshake is taken.
inline constexpr char kRloginAccepted = '\0';
// What begins a refusal instead (as rlogind and rcmd() have it): the text follows, ended by a
// line end, and the connection is closed.
inline constexpr char kRloginRefused = '\x01';

struct RloginHandshake {
  std::string clientUser;
  std::string serverUser;
  // The terminal field cut at its first "/": the type before it, the speed's digits after it
  // (empty when the field has no "/").
  std::string terminalType;
  std::string speed;
};

// Decodes the handshake byte by byte, so that the bytes the client sends after it are left to the
// link. A field with a control character, an empty server user, a speed that is not 1 to 9
// digits or a field over its limit makes the handshake malformed, as does a first byte other than
// NUL; the decoder says why, never quoting the client user.
class RloginHandshakeDecoder {
 public:
  enum class State { kPartial, kComplete, kMalformed };
  // Takes the next byte; once complete or malformed, further bytes change nothing.
  State Feed(unsigned char byte);
  State state() const { return state_; }
  // The fields; complete once the state is kComplete.
  const RloginHandshake& handshake() const { return handshake_; }
  // Why the handshake is malformed, for the server's log.
  std::string_view failure() const { return failure_; }

 private:
  State Fail(std::string_view why);
  State EndField();

  State state_ = State::kPartial;
  int field_ = -1;  // -1 before the leading NUL, then 0 client user, 1 server user, 2 terminal
  std::string current_;
  RloginHandshake handshake_;
  std::string_view failure_;
};

// The caller's window as the client reports it.
struct RloginWindowSize {
  std::uint16_t rows = 0;
  std::uint16_t columns = 0;
  std::uint16_t xPixels = 0;
  std::uint16_t yPixels = 0;
  bool operator==(const RloginWindowSize&) const = default;
};

// Takes window-size messages out of the bytes the client sends after the handshake. Bytes that
// begin like a message and turn out not to be one are data and are given back in order.
class RloginControlFilter {
 public:
  // Takes one received byte and appends the data bytes it releases to `data`.
  void Feed(unsigned char byte, std::string& data);
  // The last window size the client reported, if any.
  const std::optional<RloginWindowSize>& windowSize() const { return windowSize_; }

 private:
  std::string held_;  // the start of what may be a window-size message
  std::optional<RloginWindowSize> windowSize_;
};

}  // namespace lintel
