// Code page 437, the PC's character set, to Unicode: what each of the 256 codes shows on a PC
// text screen, the glyphs of the control codes 0-31 and 127 included, and what a terminal in a
// locale without them shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintel {

// The character a PC screen shows for `code` (1 is U+263A, 219 U+2588); 0 and 255 are blanks.
char32_t Cp437ToUnicode(std::uint8_t code);
// The same character as UTF-8.
std::string Cp437ToUtf8(std::uint8_t code);
// What a terminal in the C library's current locale (LC_CTYPE) shows for `code`: its character
// where the locale's character set has it, else an ASCII stand-in ('#' for the blocks, '?' for
// most). Never a control character, for the control codes neither.
char32_t Cp437GlyphInLocale(std::uint8_t code);
// Code page 437 text as bytes of the current locale's character set, each code its
// Cp437GlyphInLocale: a name from a drop file printed on a terminal shows as it would on the PC
// screen, and no byte of it can be taken for a control sequence.
std::string Cp437TextInLocale(std::string_view text);
// The code a typed character stands for: ASCII 0-127 is itself, the other characters of the
// code page their codes 128-255; nothing for characters the code page lacks.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch);

}  // namespace lintel
