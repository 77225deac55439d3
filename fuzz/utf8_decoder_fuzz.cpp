// Fuzz target for the UTF-8 decoder: any bytes decode without fault into no more code page 437
// bytes than came in, ASCII bytes always among them, and every byte string encoded for sending
// decodes back to itself.
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "link/utf8_codec.h"

namespace lintel::fuzz {
namespace {

std::string Decoded(std::string_view bytes) {
  Utf8Decoder decoder;
  std::string data;
  for (unsigned char byte : bytes)
    if (std::optional<unsigned char> out = decoder.Feed(byte)) data += static_cast<char>(*out);
  return data;
}

// How many bytes of `bytes` are ASCII: a malformed sequence never takes one with it.
std::size_t AsciiCount(std::string_view bytes) {
  std::size_t count = 0;
  for (unsigned char byte : bytes) count += byte < 0x80;
  return count;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  std::string decoded = Decoded(input);
  if (decoded.size() > input.size()) PropertyBroken("more bytes than received bytes", input);
  if (AsciiCount(decoded) != AsciiCount(input)) PropertyBroken("an ASCII byte was lost", input);
  if (Decoded(lintel::Utf8Encode(input)) != input)
    PropertyBroken("encoded text does not decode to itself", input);
  return 0;
}
