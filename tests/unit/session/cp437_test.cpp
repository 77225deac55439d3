// Code page 437 to Unicode: a few codes of each kind, and the round trip for typed characters.
#include "session/cp437.h"

#include <gtest/gtest.h>

namespace lintel {
namespace {

TEST(Cp437Test, Mappings) {
  struct {
    std::uint8_t code;
    char32_t unicode;
  } const cases[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
      {8, U'\u25D8'},   {10, U'\u25D9'},  {13, U'\u266A'},  {24, U'\u2191'},  {25, U'\u2193'},
      {26, U'\u2192'},  {27, U'\u2190'},  {31, U'\u25BC'},  {'A', U'A'},      {'~', U'~'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {158, U'\u20A7'}, {176, U'\u2591'},
      {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'},
      {223, U'\u2580'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cp437ToUnicode(c.code), c.unicode) << "code " << int{c.code};
}

TEST(Cp437Test, NoCodeShowsAsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    char32_t ch = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch >= 0xA0)) << "code " << code;
  }
}

TEST(Cp437Test, Utf8) {
  EXPECT_EQ(Cp437ToUtf8('A'), "A");
  EXPECT_EQ(Cp437ToUtf8(130), "\xC3\xA9");
  EXPECT_EQ(Cp437ToUtf8(201), "\xE2\x95\x94");
  EXPECT_EQ(Cp437ToUtf8(1), "\xE2\x98\xBA");
}

TEST(Cp437Test, TypedCharacters) {
  EXPECT_EQ(Cp437FromUnicode(U'a'), 'a');
  EXPECT_EQ(Cp437FromUnicode(U'\x1b'), 27);
  EXPECT_EQ(Cp437FromUnicode(U'\u00E9'), 130);
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 255);
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);
  for (int code = 128; code < 256; ++code)
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
}

}  // namespace
}  // namespace lintel
