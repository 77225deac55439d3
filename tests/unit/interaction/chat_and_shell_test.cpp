// Sysop chat and the sysop's shell inside a waiting input, with the virtual clock, the fake line
// and scripted local keys: what both screens show during and after, the chat minutes given back,
// the interrupted input coming back, chat ended by the caller's hang-up, and the shell (a test
// SHELL run over /dev/null) with its failure through the error trap.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "child_process.h"
#include "door/error_trap.h"
#include "door_process.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/prompts.h"
#include "lintel/serial_link.h"
#include "lintel/status_line.h"
#include "lintel/sysop.h"
#include "os/shell_process.h"
#include "scoped_env.h"

namespace lintel {
namespace {

constexpr std::uint16_t kEnter = 13;
constexpr std::uint16_t kEsc = 27;
constexpr std::uint16_t kF1 = 0x3B00;  // no sysop key: only keeps the caller from being idle
constexpr std::uint16_t kF5 = 0x3F00;
constexpr std::uint16_t kF9 = 0x4300;
constexpr std::uint16_t kF10 = 0x4400;

// A renderer that runs the sysop's shell for real, on /dev/null, and draws nothing.
class ShellRunningRenderer final : public Renderer {
 public:
  void Draw(const LocalScreen&) override {}
  void Beep() override {}
  int RunOnTerminal(const char* program) override {
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int err = RunInteractiveProgram(program, fd, fd);
    close(fd);
    return err;
  }
};

// A remote ANSI colour caller started from a DOOR.SYS, an hour left, the local screen on, the
// application waiting for a name on row 5 with "abc" typed.
class ChatAndShellTest : public testing::StartedDoorTest {
 protected:
  void SetUp() override {
    StartedDoorTest::SetUp();
    Session.ColourOn = kOn;
    CallerTypes("abc");
  }

  // At `ms` from now: the caller's bytes, the sysop's keys, or a look at the screens.
  void SysopAt(std::int64_t ms, std::vector<std::uint16_t> codes) {
    clock.After(ms, [this, codes] { keys->insert(keys->end(), codes.begin(), codes.end()); });
  }
  void At(std::int64_t ms, std::function<void()> look) { clock.After(ms, std::move(look)); }

  // The application's input: a name on row 5.
  void AskName() { GetInput(0, 0, 10, 0, 1, "Name? ", 5, 1, 1); }

  std::string CallerRow(int row) {
    testing::CallerScreen caller;
    caller.Feed(line->sent);
    return caller.Row(row);
  }
  std::size_t Sent(const std::string& text, std::size_t from = 0) {
    return line->sent.find(text, from);
  }
};

TEST_F(ChatAndShellTest, ChatShowsBothSidesAndEndsWithTheSysopsEscThenTheScreenComesBack) {
  SysopAt(1000, {kF10});
  CallerTypesAfter(3000, "hello\r");
  SysopAt(5000, {'h', 'i', kEnter});
  SysopAt(7000, {kEsc});
  At(8000, [&] {
    // The chat's screen on both sides, each line followed by a new line, in light green.
    std::function<std::string(int)> sides[] = {[&](int row) { return Row(row); },
                                               [&](int row) { return CallerRow(row); }};
    for (const auto& row : sides) {
      EXPECT_EQ(row(1), "Sysop CHAT active at 13:05");
      EXPECT_EQ(row(3), "hello");
      EXPECT_EQ(row(4), "hi");
      EXPECT_EQ(row(7), "Sysop CHAT ended at 13:05");
    }
    EXPECT_EQ(Screen().At(3, 1).attr, 0x0A);
    EXPECT_EQ(Screen().At(4, 1).attr, 0x0A);
    EXPECT_EQ(Session.ChatActive, 0);
    EXPECT_NE(Sent("Press <"), std::string::npos);  // and the press-Enter prompt
  });
  CallerTypesAfter(9000, "\r");
  CallerTypesAfter(11000, "d\r");
  AskName();

  EXPECT_EQ(Session.InputText, "abcd");
  EXPECT_EQ(Row(5), "Name? abcd");
  EXPECT_EQ(CallerRow(5), "Name? abcd");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(CallerRow(1), "");
}

// A door that reads game keys gets the sysop's chat as text: the caller's H and the arrows are
// typed there, and the interrupted input gives the game words again afterwards.
TEST_F(ChatAndShellTest, ChatIsTextWhileTheDoorReadsGameKeys) {
  Session.GameKeys = 1;
  SysopAt(1000, {kF10});
  CallerTypesAfter(3000, "Hello\x1b[A\r");
  SysopAt(5000, {kEsc});
  At(6000, [&] {
    EXPECT_EQ(Row(3), "Hello");
    EXPECT_EQ(CallerRow(3), "Hello");
  });
  CallerTypesAfter(7000, "\r");
  CallerTypesAfter(9000, "K");
  AskName();
  EXPECT_EQ(Session.InputText, "LEFT");
}

// The caller had typed three letters: after the chat they are still in the input, and the next
// letter goes after the third, on both screens.
TEST_F(ChatAndShellTest, TheInterruptedInputKeepsItsTextAndCursor) {
  SysopAt(1000, {kF10});
  SysopAt(2000, {'x', kEnter, kEsc});
  CallerTypesAfter(3000, "\r");
  At(4000, [&] {
    EXPECT_EQ(Session.InputText, "abc");
    EXPECT_EQ(Session.CursorRow, 5);
    EXPECT_EQ(Session.CursorCol, 10);
    EXPECT_EQ(Screen().CursorRow(), 5);
    EXPECT_EQ(Screen().CursorCol(), 10);
    testing::CallerScreen caller;
    caller.Feed(line->sent);
    EXPECT_EQ(caller.CursorRow(), 5);
    EXPECT_EQ(caller.CursorCol(), 10);
  });
  CallerTypesAfter(5000, "\b\bz\r");
  AskName();
  EXPECT_EQ(Session.InputText, "az");
  EXPECT_EQ(Row(5), "Name? az");
  EXPECT_EQ(CallerRow(5), "Name? az");
}

// Doors wait mostly in the press-Enter prompt, whose input writes no new line at its end. The
// chat's lines still end with theirs, and the prompt, once back, still ends without.
TEST_F(ChatAndShellTest, ChatFromAPressEnterPromptKeepsBothInputsNewLines) {
  line->incoming.clear();
  SysopAt(1000, {kF10});
  SysopAt(2000, {'o', 'n', 'e', kEnter, 't', 'w', 'o', kEnter});
  At(2500, [&] {
    EXPECT_EQ(Row(3), "one");
    EXPECT_EQ(Row(4), "two");
  });
  SysopAt(3000, {kEsc});
  CallerTypesAfter(4000, "\r");
  std::size_t sentBeforeEnter = 0;
  At(5000, [&] {
    EXPECT_EQ(Session.SkipInputNewline, 1);
    sentBeforeEnter = line->sent.size();
  });
  CallerTypesAfter(6000, "\r");
  PressEnter();
  EXPECT_EQ(Session.SkipInputNewline, 0);
  EXPECT_EQ(line->sent.find("\r\n", sentBeforeEnter), std::string::npos);
}

TEST_F(ChatAndShellTest, F10InsideChatDoesNothingAndTheOtherKeysWork) {
  SysopAt(1000, {kF10});
  SysopAt(2000, {kF10, 0x4800 /* Up: five minutes more */, 'x', kEnter, kEsc});
  CallerTypesAfter(3000, "\r");
  CallerTypesAfter(4000, "\r");
  AskName();
  std::size_t first = Sent("Sysop CHAT active");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(Sent("Sysop CHAT active", first + 1), std::string::npos);
  EXPECT_EQ(Session.TimeAdjust, -5);
  EXPECT_EQ(Session.InputText, "abc");
}

TEST_F(ChatAndShellTest, ChatGivesBackItsWholeClockMinutes) {
  struct Case {
    DateTime start;
    int seconds;  // from F10 to ESC
    Int16 minutes;
  } const cases[] = {
      {{1994, 12, 20, 23, 58, 0}, 300, 5},  // across midnight
      {{1994, 12, 20, 10, 59, 50}, 20, 1},
      {{1994, 12, 20, 11, 0, 5}, 50, 0},
      {{1994, 12, 20, 11, 0, 0}, 119, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    clock.Set(c.start);
    Session.DoorStartMinute = MinuteOfDay(TimeText());
    Session.TimeAdjust = -3;
    line->incoming.clear();
    SysopAt(0, {kF10});
    // A key every half minute, so the caller never counts as idle.
    for (int s = 30; s < c.seconds; s += 30) SysopAt(s * 1000, {kF1});
    SysopAt(c.seconds * 1000, {kEsc});
    CallerTypesAfter(c.seconds * 1000 + 500, "\r");
    CallerTypesAfter(c.seconds * 1000 + 1000, "\r");
    AskName();
    EXPECT_EQ(Session.TimeAdjust, -3 - c.minutes);
  }
}

// The chat's minutes are the caller's while it runs too, not only once it has ended: a caller
// with three minutes left chats for five and still has three, never sent off by the watch for
// time spent with the sysop; and a session that ends inside the chat (here the watch, after four
// minutes in which nobody typed) writes the drop file with the chat's minutes given back.
TEST_F(ChatAndShellTest, TheChatsMinutesNeverCountAgainstTheCaller) {
  Session.MinutesAllowed = 3;
  UpdateStatusLine();
  SysopAt(1000, {kF10});
  for (int s = 30; s < 300; s += 30) SysopAt(s * 1000 + 1000, {kF1});
  SysopAt(301000, {kEsc});
  CallerTypesAfter(302000, "\r");
  CallerTypesAfter(303000, "\r");
  EXPECT_NO_THROW(AskName());
  EXPECT_EQ(Sent("time has expired"), std::string::npos);
  EXPECT_EQ(Session.TimeAdjust, -5);
  UpdateStatusLine();
  EXPECT_EQ(Session.MinutesLeft, 3);

  Session.MinutesAllowed = 60;
  Session.TimeAdjust = 0;
  Session.DoorStartMinute = MinuteOfDay(TimeText());
  line->incoming.clear();
  SysopAt(1000, {kF10});
  EXPECT_EQ(ExitCodeOf([this] { AskName(); }), 0);
  EXPECT_NE(Sent("Keyboard timeout"), std::string::npos);
  std::vector<std::string> written = testing::CrLfLines(dir.Read("DOOR.SYS"));
  ASSERT_GE(written.size(), 19u);
  EXPECT_EQ(written[18], "60");  // minutes left
}

// With the local display off the sysop still sees the chat; afterwards the local screen is blank
// and off again.
TEST_F(ChatAndShellTest, ChatWithTheDisplayOffIsShownAndTheScreenIsBlankAgainAfter) {
  SysopAt(500, {kF9});
  SysopAt(1000, {kF10});
  SysopAt(2000, {'x', kEnter});
  At(2500, [&] {
    EXPECT_EQ(Session.ScreenOn, kOn);
    EXPECT_EQ(Row(1), "Sysop CHAT active at 13:05");
    EXPECT_EQ(Row(3), "x");
  });
  SysopAt(3000, {kEsc});
  CallerTypesAfter(4000, "\r");
  CallerTypesAfter(5000, "\r");
  AskName();
  EXPECT_EQ(Session.ScreenOn, kOff);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
}

// A caller who hangs up while the door goes on without the link ends the chat as the sysop's ESC
// would; the input it interrupted then returns with its text.
TEST_F(ChatAndShellTest, ChatEndsWhenTheCallerHangsUpAndTheDoorGoesOn) {
  auto chatInterruptedByHangUp = [this] {
    Session.HangupEndsSession = 0;
    SysopAt(1000, {kF10});
    CallerTypesAfter(2000, "hel");
    At(3000, [this] { line->carrier = false; });
    AskName();
  };
  // In a child first: a chat that never ends fails there instead of hanging the tests.
  testing::ChildOutcome child = testing::InChild(chatInterruptedByHangUp);
  ASSERT_TRUE(child.ended && child.code == -1) << child.detail;

  chatInterruptedByHangUp();
  EXPECT_EQ(Session.CarrierGone, 1);
  EXPECT_EQ(Session.ChatActive, 0);
  EXPECT_EQ(Session.InputText, "abc");
  EXPECT_EQ(Row(5), "Name? abc");
  EXPECT_NE(Sent("Sysop CHAT active"), std::string::npos);
  // Each input on the way out (the chat line, the chat's end, the interrupted input) returns
  // within the next second, once the watch has had it.
  EXPECT_LE(clock.MonotonicMs(), 6000);
}

// A test SHELL that notes where it ran.
class ShellTest : public ChatAndShellTest {
 protected:
  void SetUp() override {
    ChatAndShellTest::SetUp();
    dir.Write("shell", "#!/bin/sh\npwd > marker\n");
    std::filesystem::permissions(dir.path() / "shell", std::filesystem::perms::owner_all);
    UseConsole(std::make_unique<ShellRunningRenderer>(),
               std::make_unique<testing::FakeKeyboard>(keys));
  }
  testing::ScopedEnv shell_{"SHELL", (dir.path() / "shell").c_str()};
};

TEST_F(ShellTest, TheCallerIsToldAndWelcomedBackToTheScreenAsItWas) {
  Session.TimeAdjust = -2;
  SysopAt(1000, {kF5});
  At(2000, [&] {
    EXPECT_EQ(dir.Read("marker"), dir.path().string() + "\n");
    std::size_t exited = Sent("Sysop has exited to DOS ...");
    ASSERT_NE(exited, std::string::npos);
    EXPECT_NE(Sent("I'm back. Thanks for waiting!", exited), std::string::npos);
    // The welcome, centred on a cleared screen, and the prompt.
    EXPECT_EQ(CallerRow(3), std::string(24, ' ') + "I'm back. Thanks for waiting!");
    EXPECT_EQ(Row(3), "I'm back. Thanks for waiting!");
    EXPECT_EQ(Trim(CallerRow(23)), "Press <ENTER> to Continue");
    EXPECT_EQ(CallerRow(5), "");
  });
  CallerTypesAfter(3000, "\r");
  At(4000, [&] {
    EXPECT_EQ(CallerRow(5), "Name? abc");
    EXPECT_EQ(Row(5), "Name? abc");
    EXPECT_EQ(CallerRow(3), "");
  });
  CallerTypesAfter(5000, "d\r");
  AskName();
  EXPECT_EQ(Session.InputText, "abcd");
  EXPECT_EQ(Session.TimeAdjust, -2);  // the shell's minutes count against the caller
}

// F5 inside chat runs the shell within the chat and brings the chat's screen back.
TEST_F(ShellTest, AShellInsideChatRepaintsTheChat) {
  SysopAt(1000, {kF10});
  SysopAt(2000, {'h', 'i', kEnter, kF5});
  CallerTypesAfter(3000, "\r");
  At(4000, [&] {
    EXPECT_TRUE(std::filesystem::exists("marker"));
    EXPECT_EQ(Session.ChatActive, 1);
    EXPECT_EQ(CallerRow(1), "Sysop CHAT active at 13:05");
    EXPECT_EQ(CallerRow(3), "hi");
    EXPECT_EQ(Row(3), "hi");
  });
  SysopAt(5000, {kEsc});
  CallerTypesAfter(6000, "\r");
  CallerTypesAfter(7000, "\r");
  AskName();
  EXPECT_EQ(Session.InputText, "abc");
  EXPECT_EQ(Row(5), "Name? abc");
}

TEST_F(ShellTest, AShellThatCannotBeStartedEndsTheDoorThroughTheErrorTrap) {
  testing::ScopedEnv missing("SHELL", (dir.path() / "no-such-shell").c_str());
  SysopAt(1000, {kF5});
  ExitCodeOf([&] { WithErrorTrap([&] { AskName(); }); });
  EXPECT_NE(dir.Read("LINTEL.ERR").find("ERROR #  5  in Line 0 "), std::string::npos);
  // The detail on the sysop's screen, wrapped from row 22 onto row 23.
  std::string detail = Screen().RowText(22).substr(19) + Screen().RowText(23);
  EXPECT_NE(detail.find("The sysop's shell " + (dir.path() / "no-such-shell").string() +
                        " could not be started: No such file or directory"),
            std::string::npos)
      << detail;
}

}  // namespace
}  // namespace lintel
