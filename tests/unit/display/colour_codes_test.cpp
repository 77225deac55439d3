// Colour numbers to ANSI sequences, blink insertion and the two renderings of the markup.
#include "lintel/colour_codes.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace lintel {
namespace {

// ESC followed by the given text.
Text E(const Text& rest) {
  return "\x1b" + rest;
}
const Text kReset = E("[0m");

class ColourCodesTest : public testing::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Session.ColourOn = kOn;
  }
};

struct AnsiCase {
  Int16 fg;
  Int16 bg;
  const char* fgPart;
  const char* bgPart;
};

TEST_F(ColourCodesTest, AnsiColourFollowsTheColourTableAndFallsBackOutOfRange) {
  const AnsiCase cases[] = {
      {0, 0, "[0;30;", "40m"},   {1, 1, "[0;34;", "44m"},  {2, 2, "[0;32;", "42m"},
      {3, 3, "[0;36;", "46m"},   {4, 4, "[0;31;", "41m"},  {5, 5, "[0;35;", "45m"},
      {6, 6, "[0;33;", "43m"},   {7, 7, "[0;37;", "47m"},  {8, 0, "[1;30;", "40m"},
      {9, 0, "[1;34;", "40m"},   {10, 0, "[1;32;", "40m"}, {11, 0, "[1;36;", "40m"},
      {12, 0, "[1;31;", "40m"},  {13, 0, "[1;35;", "40m"}, {14, 1, "[1;33;", "44m"},
      {15, 0, "[1;37;", "40m"},  {16, 8, "[1;37;", "40m"}, {-1, 9, "[1;37;", "40m"},
      {31, -1, "[1;37;", "40m"}, {0, 12, "[0;30;", "40m"},
  };
  for (const auto& c : cases) {
    AnsiParts parts = AnsiColour(c.fg, c.bg);
    EXPECT_EQ(parts.fg, E(c.fgPart)) << c.fg << " on " << c.bg;
    EXPECT_EQ(parts.bg, c.bgPart) << c.fg << " on " << c.bg;
  }
}

TEST_F(ColourCodesTest, WithColourOffEveryPairIsBrightWhiteOnBlack) {
  Session.ColourOn = 0;
  for (Int16 fg : {0, 4, 12, 15}) {
    AnsiParts parts = AnsiColour(fg, 4);
    EXPECT_EQ(parts.fg + parts.bg, E("[1;37;40m")) << fg;
  }
  // Any value but 0 selects the table.
  Session.ColourOn = 1;
  EXPECT_EQ(AnsiColour(4, 1).fg, E("[0;31;"));
}

TEST_F(ColourCodesTest, BlinkReplacesTheIntensityOrDoublesABrightSequence) {
  EXPECT_EQ(InsertBlink(E("[0;36;44m"), 3), E("[5;36;44m"));
  EXPECT_EQ(InsertBlink(E("[1;37;40m"), 15), E("[1;37;40m") + E("[5;37;40m"));
  // The test is on the number: a dim number keeps the sequence's own colour digits.
  EXPECT_EQ(InsertBlink(E("[1;37;40m"), 7), E("[5;37;40m"));
  EXPECT_EQ(InsertBlink(E("[1;37;40m"), -1), E("[5;37;40m"));
  // Too short to hold the marker position: unchanged apart from the doubling.
  EXPECT_EQ(InsertBlink("ab", 3), "ab");
  EXPECT_EQ(InsertBlink("ab", 9), "abab");
}

TEST_F(ColourCodesTest, WorkedExamplePromptWithABlinkingSpan) {
  Renderings r = RenderColourCodes(" Press <%}ENTER}> to Continue ", 12, 0, 0, 0);
  Text red = E("[1;31;40m");
  Text blinkingWhite = E("[1;37;40m") + E("[5;37;40m");
  EXPECT_EQ(r.coloured,
            red + " Press <" + kReset + blinkingWhite + "ENTER" + kReset + red + "> to Continue ");
  EXPECT_EQ(r.plain, " Press <ENTER> to Continue ");
  EXPECT_EQ(r.plain.size(), 27u);
}

struct RenderCase {
  const char* name;
  const char* text;
  Text coloured;  // after the leading sequence for 7 on 0
  const char* plain;
};

TEST_F(ColourCodesTest, EdgeCasesOfTheMarkup) {
  const Text grey = E("[0;37;40m");
  const Text cyan = E("[1;36;40m");
  const Text dimCyan = E("[0;36;40m");
  const Text red = E("[1;31;40m");
  const Text dimRed = E("[0;31;40m");
  const Text blinkingDimCyan = E("[5;36;40m");
  const RenderCase cases[] = {
      {"no code character", "plain words", "plain words", "plain words"},
      {"lone code character", "word @", "word @", "word @"},
      {"unpaired prefixed code", "word %@ here", "word %@ here", "word  here"},
      {"prefixed span and a later lone code", "*@dim@ then @",
       kReset + dimCyan + "dim" + kReset + grey + " then @", "dim then "},
      {"span inside a span", "@a^b^c@d",
       kReset + cyan + "a" + kReset + red + "b" + kReset + grey + "c" + kReset + grey + "d",
       "abcd"},
      {"double prefix then a single one", "%*@*^x^", "%*@" + kReset + dimRed + "x" + kReset + grey,
       "x"},
      {"repeated prefixed pair", "*@*@", kReset + dimCyan + "*" + kReset + grey, "*"},
      {"double prefix blinks dim", "*%@x@", kReset + blinkingDimCyan + "x" + kReset + grey, "x"},
      {"star before percent", "a%*@b@", "a" + kReset + blinkingDimCyan + "b" + kReset + grey, "ab"},
  };
  for (const auto& c : cases) {
    Renderings r = RenderColourCodes(c.text, 7, 0, 0, 0);
    EXPECT_EQ(r.coloured, grey + c.coloured) << c.name;
    EXPECT_EQ(r.plain, c.plain) << c.name;
  }
}

TEST_F(ColourCodesTest, EveryCodeCharacterSelectsItsColourBrightOrDim) {
  const char codes[] = "~`@^|{}";
  for (int k = 0; k < 7; ++k) {
    Text code(1, codes[k]);
    Int16 bright = static_cast<Int16>(9 + k);
    AnsiParts brightParts = AnsiColour(bright, 2);
    AnsiParts dimParts = AnsiColour(static_cast<Int16>(bright - 8), 2);
    Text restore = E("[0;37;42m");
    EXPECT_EQ(RenderColourCodes(code + "x" + code, 7, 2, 0, 0).coloured,
              restore + kReset + brightParts.fg + brightParts.bg + "x" + kReset + restore)
        << code;
    EXPECT_EQ(RenderColourCodes("*" + code + "x" + code, 7, 2, 0, 0).coloured,
              restore + kReset + dimParts.fg + dimParts.bg + "x" + kReset + restore)
        << code;
  }
}

TEST_F(ColourCodesTest, CallBlinkMakesTheLeadingAndRestoredSequencesBlink) {
  Renderings r = RenderColourCodes("a@b@c", 14, 1, 1, 0);
  Text yellowBlink = E("[1;33;44m") + E("[5;33;44m");
  EXPECT_EQ(r.coloured,
            yellowBlink + "a" + kReset + E("[1;36;44m") + "b" + kReset + yellowBlink + "c");
}

TEST_F(ColourCodesTest, RawConvertsNoSpanButThePlainTextLosesPrefixedOpeners) {
  Renderings r = RenderColourCodes("%}hi} @x@", 3, 0, 0, 1);
  EXPECT_EQ(r.coloured, E("[0;36;40m") + "%}hi} @x@");
  EXPECT_EQ(r.plain, "hi} @x@");
}

TEST_F(ColourCodesTest, WithColourOffSpansUseWhiteAndItsBlinkingForms) {
  Session.ColourOn = 0;
  Renderings r = RenderColourCodes("%*@x@", 12, 4, 0, 0);
  Text white = E("[1;37;40m");
  EXPECT_EQ(r.coloured, white + kReset + E("[5;37;40m") + "x" + kReset + white);
}

struct StripCase {
  const char* text;
  std::size_t start;
  const char* expected;
};

TEST_F(ColourCodesTest, StripRemovesPrefixedOpenersFromTheStartPosition) {
  const StripCase cases[] = {
      {"*@a%^b", 1, "ab"},
      {"x*@a", 2, "xa"},
      {"x*@a", 3, "x*@a"},
      {"%*@*^", 1, ""},
      {"*@*@", 1, "*@"},  // a pair moved into a scanned position stays {"*%",
                          // 1, "*%"},     {"", 1, ""},
      {"ab%~", 1, "ab"},
      {"*@", 0, ""},
  };
  for (const auto& c : cases) {
    Text text = c.text;
    StripColourCodes(text, c.start);
    EXPECT_EQ(text, c.expected) << '"' << c.text << "\" from " << c.start;
  }
}

}  // namespace
}  // namespace lintel
