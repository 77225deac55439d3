// Fuzz target for the RLogin handshake decoder and the window-size filter: the decoder stops
// within the longest handshake; a handshake it takes is the bytes it took, field for field, within
// the limits and without control characters; and the bytes after it come out of the filter as
// they went in, with each complete window-size message taken out and a message still incomplete
// at the end held back.
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "link/rlogin_handshake.h"

namespace lintel::fuzz {
namespace {

bool HasControl(std::string_view text) {
  for (unsigned char c : text)
    if (c < 32 || c == 127) return true;
  return false;
}

// The bytes a client sends for a handshake.
std::string Encoded(const RloginHandshake& handshake) {
  std::string bytes = std::string(1, '\0') + handshake.clientUser + '\0' + handshake.serverUser +
                      '\0' + handshake.terminalType;
  if (!handshake.speed.empty()) bytes += "/" + handshake.speed;
  return bytes + '\0';
}

// What the filter must give: the bytes with complete window-size messages left out, up to a
// possible message that the bytes end inside.
std::string WithoutWindowMessages(std::string_view bytes) {
  constexpr std::string_view kCookie = "\xff\xffss";
  constexpr std::size_t kMessage = 12;
  std::string data;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string_view rest = bytes.substr(i);
    std::string_view start = rest.substr(0, kCookie.size());
    if (start == kCookie.substr(0, start.size())) {
      if (rest.size() >= kMessage) {
        i += kMessage;
        continue;
      }
      break;  // held: it may still become a message
    }
    data += bytes[i++];
  }
  return data;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel;
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  RloginHandshakeDecoder decoder;
  std::size_t taken = 0;
  while (taken < input.size() && decoder.state() == RloginHandshakeDecoder::State::kPartial)
    decoder.Feed(static_cast<unsigned char>(input[taken++]));
  if (taken > kMaxRloginHandshake) PropertyBroken("the decoder took more than a handshake", input);
  if (decoder.state() == RloginHandshakeDecoder::State::kMalformed && decoder.failure().empty())
    PropertyBroken("a malformed handshake without a reason", input);
  if (decoder.state() != RloginHandshakeDecoder::State::kComplete) return 0;
  const RloginHandshake& handshake = decoder.handshake();
  if (Encoded(handshake) != input.substr(0, taken))
    PropertyBroken("the fields are not the bytes taken", input);
  if (handshake.clientUser.size() > kMaxRloginClientUser ||
      handshake.serverUser.size() > kMaxRloginServerUser || handshake.serverUser.empty() ||
      handshake.terminalType.size() + (handshake.speed.empty() ? 0 : handshake.speed.size() + 1) >
          kMaxRloginTerminal)
    PropertyBroken("a field outside its limits", input);
  if (HasControl(handshake.clientUser) || HasControl(handshake.serverUser) ||
      HasControl(handshake.terminalType) || HasControl(handshake.speed))
    PropertyBroken("a control character in a field", input);
  RloginControlFilter filter;
  std::string passed;
  for (unsigned char byte : input.substr(taken)) filter.Feed(byte, passed);
  if (passed != WithoutWindowMessages(input.substr(taken)))
    PropertyBroken("the filter's data is not the bytes without window-size messages", input);
  return 0;
}
