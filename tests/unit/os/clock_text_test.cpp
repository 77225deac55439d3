// The clock's texts: today's date as DateText writes it, and the test of a text for that form.
#include <gtest/gtest.h>

#include "fakes.h"
#include "lintel/clock.h"

namespace lintel::testing {
namespace {

class ClockTextTest : public FrameworkTest {};

TEST_F(ClockTextTest, DateTextHasTheFormThatIsDateTextTakes) {
  EXPECT_EQ(DateText(), "12-20-1994");
  EXPECT_TRUE(IsDateText(DateText()));
  struct Case {
    const char* text;
    bool isDate;
  } const cases[] = {
      {"01-01-1980", true},   {"99-99-9999", true},  {"12-20-94", false},   {"12/20/1994", false},
      {"12-20-1994 ", false}, {"1-20-19945", false}, {"12-2O-1994", false}, {"", false},
      {"--12201994", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDateText(c.text), c.isDate) << c.text;
}

}  // namespace
}  // namespace lintel::testing
