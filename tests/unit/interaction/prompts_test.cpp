// The press-Enter prompts as the caller sees them: in colour on row 23 and gone afterwards for
// an ANSI caller, an indented line of its own for a plain one; any key continues, unechoed.
#include "lintel/prompts.h"

#include <string>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/output.h"

namespace lintel {
namespace {

class PromptsTest : public testing::StartedDoorTest {
 protected:
  // The caller's screen once the prompt is up, just before the key arrives.
  std::string PromptRowSeen(void (*prompt)(), Int16 ansi, const std::string& key) {
    Session.AnsiOn = ansi;
    ShowText("before", 15, 0, 0, 0, 5, 3, 0, 0, 0);
    std::string seen;
    clock.After(1000, [&] {
      testing::CallerScreen screen;
      screen.Feed(line->sent);
      // A plain caller gets no positions: "before" is on row 1, the prompt a line below.
      seen = screen.Row(ansi == kOn ? 23 : 2);
      CallerTypes(key);
    });
    prompt();
    return seen;
  }
};

TEST_F(PromptsTest, AnsiPromptStandsOnRow23AndLeavesNoTrace) {
  struct Case {
    void (*prompt)();
    std::string shown;
    int column;
  } cases[] = {
      {PressEnter, " Press <ENTER> to Continue", 26},
      {PressEnterOrExit, " Press <ENTER> to Continue or <E> to Exit", 19},
  };
  for (const Case& c : cases) {
    line->sent.clear();
    std::string seen = PromptRowSeen(c.prompt, kOn, "e");
    EXPECT_EQ(seen, std::string(static_cast<std::size_t>(c.column - 1), ' ') + c.shown);
    EXPECT_EQ(Session.InputText, "e");
    testing::CallerScreen after;
    after.Feed(line->sent);
    EXPECT_EQ(after.Row(23), "");
    EXPECT_EQ(after.Row(5), "  before");
    EXPECT_EQ(Session.CursorRow, 5);
    EXPECT_EQ(Session.CursorCol, 9);
    EXPECT_EQ(line->sent.find('e', line->sent.rfind("Continue") + 8),
              std::string::npos);  // no echo
  }
}

TEST_F(PromptsTest, PlainPromptIsAnIndentedLineOfItsOwn) {
  struct Case {
    void (*prompt)();
    std::string shown;
  } cases[] = {
      {PressEnter, std::string(28, ' ') + "Press <ENTER> to Continue"},
      {PressEnterOrExit, std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit"},
  };
  for (const Case& c : cases) {
    line->sent.clear();
    EXPECT_EQ(PromptRowSeen(c.prompt, kOff, "\r"), c.shown);
    EXPECT_EQ(Session.InputText, "");
    EXPECT_EQ(Session.CursorCol, 1);
    EXPECT_EQ(Session.SkipInputNewline, 0);
  }
}

TEST_F(PromptsTest, PromptOnRow23FirstMakesRoom) {
  ShowText("last row", 15, 0, 0, 0, 23, 1, 0, 0, 0);
  line->sent.clear();
  CallerTypes("\r");
  PressEnter();
  EXPECT_EQ(line->sent.substr(0, 8), "\x1b[255B\r\n");  // the line break at the bottom row
  EXPECT_EQ(Session.CursorRow, 23);
  EXPECT_EQ(Session.CursorCol, 1);
}

TEST_F(PromptsTest, SysopsKeyAnswersInALocalSession) {
  Session.LocalMode = 1;
  line->sent.clear();
  std::string shown;
  clock.After(1000, [&] {
    shown = Screen().RowText(23);
    SysopTypes({'x'});
  });
  PressEnter();
  EXPECT_NE(shown.find("Press <ENTER> to Continue"), std::string::npos);
  EXPECT_EQ(Session.InputText, "x");
  EXPECT_EQ(line->sent, "");
}

}  // namespace
}  // namespace lintel
