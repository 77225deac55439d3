// UTF-8 to and from code page 437: each code's character from the code page table, and the
// well-formed UTF-8 byte sequences (RFC 3629) recognised with the ranges their lead bytes allow.
#include "link/utf8_codec.h"

#include "session/cp437.h"

namespace lintel {

std::string Utf8Encode(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += Cp437ToUtf8(code);
    }
  }
  return utf8;
}

std::optional<unsigned char> Utf8Decoder::Feed(unsigned char byte) {
  if (remaining_ == 0) return Start(byte);
  if (byte < low_ || byte > high_) {
    remaining_ = 0;
    return Start(byte);
  }
  character_ = (character_ << 6) | (byte & 0x3F);
  low_ = 0x80;
  high_ = 0xBF;
  if (--remaining_ > 0) return std::nullopt;
  return Cp437FromUnicode(character_);
}

std::optional<unsigned char> Utf8Decoder::Start(unsigned char byte) {
  // The lead bytes by the continuation bytes they take and the range of the first of them.
  struct Lead {
    unsigned char first, last;
    int continuations;
    unsigned char low, high;
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  if (byte < 0x80) return byte;
  for (const Lead& lead : kLeads) {
    if (byte < lead.first || byte > lead.last) continue;
    character_ = byte & (0x3F >> lead.continuations);
    remaining_ = lead.continuations;
    low_ = lead.low;
    high_ = lead.high;
    return std::nullopt;
  }
  return std::nullopt;  // a continuation byte without a lead, 0xC0, 0xC1 or 0xF5-0xFF
}

}  // namespace lintel
