// Fuzz target for the telnet decoder: any bytes decode without fault into no more data bytes
// than came in, and data encoded for sending decodes to itself, but for the NUL that telnet
// puts after a bare CR, which the decoder drops.
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "platform/telnet_codec.h"

namespace lintel::fuzz {
namespace {

std::string Decoded(std::string_view bytes) {
  TelnetDecoder decoder;
  std::string data;
  for (unsigned char byte : bytes)
    if (std::optional<unsigned char> out = decoder.Feed(byte)) data += static_cast<char>(*out);
  return data;
}

// The data as the other end receives it: a NUL straight after a CR is not data.
std::string WithoutNulAfterCr(std::string_view data) {
  std::string kept;
  for (std::size_t i = 0; i < data.size(); ++i)
    if (!(data[i] == '\0' && i > 0 && data[i - 1] == '\r')) kept += data[i];
  return kept;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  if (Decoded(input).size() > input.size())
    PropertyBroken("more data bytes than received bytes", input);
  if (Decoded(lintel::TelnetEncode(input)) != WithoutNulAfterCr(input))
    PropertyBroken("encoded data does not decode to itself", input);
  return 0;
}
