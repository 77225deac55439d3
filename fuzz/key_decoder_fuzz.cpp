// Fuzz target for the local key decoder: the input is a run of getch() codes, three bytes each
// (the code, -1 to 1022, in two bytes and the milliseconds since the code before in one). The
// decoder never gives more keys than codes went in, never asks to wait longer than the ESC
// silence, and once the codes stop it hands out what it holds and falls quiet.
#include <cstdint>

#include "fuzz_harness.h"
#include "screen/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lintel::KeyDecoder;
  using lintel::fuzz::PropertyBroken;
  std::string_view input = lintel::fuzz::Bytes(data, size);
  KeyDecoder decoder;
  std::int64_t now = 0;
  std::size_t codes = 0;
  std::size_t keys = 0;
  auto feed = [&](int code) {
    KeyDecoder::Answer answer = decoder.Feed(code, now);
    if (answer == KeyDecoder::Answer::kKey) ++keys;
    std::int64_t wait = decoder.WaitMs(now);
    if (wait < 0 || wait > KeyDecoder::kEscSilenceMs)
      PropertyBroken("a wait of " + std::to_string(wait) + " ms", input);
    if ((answer == KeyDecoder::Answer::kWait) != (wait > 0) && answer != KeyDecoder::Answer::kKey)
      PropertyBroken("an answer that disagrees with the wait", input);
    return answer;
  };
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    int code = ((data[i] << 8 | data[i + 1]) % 1024) - 1;
    now += data[i + 2];
    if (code != -1) ++codes;
    feed(code);
  }
  // No code comes any more: the keys held come out, then nothing.
  int calls = 0;
  for (;;) {
    now += KeyDecoder::kEscSilenceMs;
    if (feed(lintel::curses_key::kNone) == KeyDecoder::Answer::kNothing) break;
    if (++calls > 4) PropertyBroken("the decoder does not fall quiet", input);
  }
  if (keys > codes)
    PropertyBroken(std::to_string(keys) + " keys from " + std::to_string(codes) + " codes", input);
  return 0;
}
