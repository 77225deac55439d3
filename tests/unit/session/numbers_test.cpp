// The shared text-to-number and number-to-text rules.
#include "lintel/numbers.h"

#include <gtest/gtest.h>

#include "lintel/errors.h"

namespace lintel {
namespace {

struct ToInt16Case {
  const char* text;
  Int16 expected;
};

TEST(TextToNumber, TakesTheLeadingNumberRoundedHalfToEvenAndHeldAtTheLimits) {
  const ToInt16Case cases[] = {
      {"25", 25},       {"  0025", 25},   {"-7", -7},         {"", 0},
      {"N/A", 0},       {"9:05", 9},      {"4:59 pm", 4},     {"12abc", 12},
      {"2.5", 2},       {"3.5", 4},       {"-2.5", -2},       {"2.51", 3},
      {"32767", 32767}, {"32768", 32767}, {"-32769", -32768}, {"99999999999", 32767},
      {"+5", 5},        {"- 5", 0},       {" 1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt16(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextToNumber, Int32FieldsHoldUnlimitedValuesAtTheirLimit) {
  EXPECT_EQ(TextToInt32("4294967295"), 2147483647);
  EXPECT_EQ(TextToInt32("-4294967295"), -2147483647 - 1);
  EXPECT_EQ(TextToInt32("1965406"), 1965406);
}

TEST(WholeNumber, TakesDigitsAloneAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"0", 0},    {"007", 7}, {"65535", 65535}, {"9223372036854775807", INT64_MAX},
      {"", {}},    {" 5", {}}, {"5 ", {}},       {"+5", {}},
      {"-5", {}},  {"5s", {}}, {"WARN.ANS", {}}, {"9223372036854775808", {}},
      {"2.5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CheckedStore, OverflowIsTheRunTimeErrorOverflow) {
  EXPECT_EQ(CheckedInt16(-32768), -32768);
  EXPECT_EQ(CheckedInt32(2147483647), 2147483647);
  try {
    CheckedInt16(32768);
    FAIL() << "no overflow";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kOverflow);
    EXPECT_STREQ(ErrorMessage(e.code()), "Overflow");
  }
  EXPECT_THROW(CheckedInt32(2147483648LL), RuntimeError);
}

TEST(NumberToText, PlainAndWithSignPosition) {
  EXPECT_EQ(NumberText(25), "25");
  EXPECT_EQ(NumberText(-25), "-25");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(SignedNumberText(25), " 25");
  EXPECT_EQ(SignedNumberText(0), " 0");
  EXPECT_EQ(SignedNumberText(-3), "-3");
}

}  // namespace
}  // namespace lintel
