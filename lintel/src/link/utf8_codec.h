// Code page 437 text for a caller on a UTF-8 terminal, without any I/O: the encoder turns the
// bytes 128-255 into the UTF-8 form of the characters code page 437 shows for them; the decoder
// takes received bytes one by one and hands back the code page 437 byte of each UTF-8 character
// the code page has, dropping the others and every malformed sequence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lintel {

// The UTF-8 bytes to send for code page 437 `text`. The bytes 0-127 pass as they are: the
// control codes keep their effect (escape sequences, CR, LF, bell) rather than showing glyphs.
std::string Utf8Encode(std::string_view text);

class Utf8Decoder {
 public:
  // The code page 437 byte that `byte` completes, or nothing when it starts or continues a
  // sequence, ends one whose character the code page lacks, or is malformed. A byte that cannot
  // continue the sequence in hand drops that sequence and is then taken as a new start.
  std::optional<unsigned char> Feed(unsigned char byte);

  // Forgets a sequence begun and not finished.
  void Reset() { remaining_ = 0; }

 private:
  std::optional<unsigned char> Start(unsigned char byte);

  char32_t character_ = 0;  // the bits gathered so far
  int remaining_ = 0;       // continuation bytes still to come
  // The range the next continuation byte must fall in: narrower than 0x80-0xBF after some lead
  // bytes, which shuts out overlong forms, surrogates and characters above U+10FFFF.
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

}  // namespace lintel
