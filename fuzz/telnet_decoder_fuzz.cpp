// Fuzz target for the telnet decoder: any bytes decode without fault into no more data bytes
// than came in, with answers only to negotiation (three bytes for each of its three), and data
// encoded for sending decodes to itself, but for the NUL or LF after a CR, which the decoder
// drops.
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "link/telnet_codec.h"

namespace lintel::fuzz {
namespace {

struct Decoding {
  std::string data;
  std::string replies;
};

Decoding Decoded(std::string_view bytes) {
  TelnetDecoder decoder;
  Decoding decoding;
  for (unsigned char byte : bytes)
    if (std::optional<unsigned char> out = decoder.Feed(byte))
      decoding.data += static_cast<char>(*out);
  decoding.replies = decoder.TakeReplies();
  return decoding;
}

// The data as the other end receives it: a NUL or LF straight after a CR is not data (CR LF
// and CR NUL are one CR, and CR CR LF two).
std::string WithoutLineEndAfterCr(std::string_view data) {
  std::string kept;
  bool afterCr = false;
  for (char c : data) {
    if (afterCr && (c == '\0' || c == '\n')) {
      afterCr = false;
      continue;
    }
    kept += c;
    afterCr = c == '\r';
  }
  return kept;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  Decoding decoding = Decoded(input);
  if (decoding.data.size() > input.size())
    PropertyBroken("more data bytes than received bytes", input);
  if (decoding.replies.size() > input.size()) PropertyBroken("more answers than requests", input);
  if (Decoded(lintel::TelnetEncode(input)).data != WithoutLineEndAfterCr(input))
    PropertyBroken("encoded data does not decode to itself", input);
  return 0;
}
