// Code page 437, the PC's character set, to Unicode: what each of the 256 codes shows on a PC
// text screen, the glyphs of the control codes 0-31 and 127 included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lintel {

// The character a PC screen shows for `code` (1 is U+263A, 219 U+2588); 0 and 255 are blanks.
char32_t Cp437ToUnicode(std::uint8_t code);
// The same character as UTF-8.
std::string Cp437ToUtf8(std::uint8_t code);
// The code a typed character stands for: ASCII 0-127 is itself, the other characters of the
// code page their codes 128-255; nothing for characters the code page lacks.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch);

}  // namespace lintel
