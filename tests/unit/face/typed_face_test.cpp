// The typed face against the procedures it stands for: each call sends the caller and shows on
// the sysop's screen exactly what its procedure call does, for an ANSI caller in colour and for
// a plain one; what Ask, ReadKey and the prompts return; the caller as of now; the named
// changes; the door's start and its own directory.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/remote_ansi.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/show_file.h"

namespace lintel {

// What one call left behind, on both sides of the line and in the files it writes.
struct Outcome {
  std::string sent;
  std::vector<Cell> cells;
  int localRow = 0;
  int localCol = 0;
  Int16 trackedRow = 0;
  Int16 trackedCol = 0;
  int bells = 0;
  Text inputText;
  Int16 rawText = 0;
  std::int64_t elapsedMs = 0;
  std::optional<int> exitCode;
  std::string dropFile;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "sent \"";
  for (unsigned char c : outcome.sent) {
    if (c < 32 || c > 126)
      *out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    else
      *out << c;
  }
  *out << "\", tracked " << outcome.trackedRow << "," << outcome.trackedCol << ", local "
       << outcome.localRow << "," << outcome.localCol << ", input \"" << outcome.inputText
       << "\", exit " << (outcome.exitCode ? std::to_string(*outcome.exitCode) : "none");
}

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kRightArrow = 0x4D00;

class TypedFaceTest : public testing::StartedDoorTest {
 protected:
  // A fresh start of the door for an ANSI caller in colour or a plain one, the caller's and the
  // sysop's keys of `script`, then `call`.
  Outcome Run(bool ansi, const std::function<void()>& script, const std::function<void()>& call) {
    TearDown();
    SetUp();
    keys->clear();
    line->incoming.clear();
    Session.AnsiOn = ansi ? kOn : kOff;
    Session.ColourOn = ansi ? kOn : kOff;
    Session.DoorFileBase = "GUESS";
    dir.Write("NEWS.TXT", "~Big~ news\r\n{today}: %*@blinking@\r\nthe end\r\n");
    script();
    const std::int64_t startMs = clock.MonotonicMs();
    Outcome outcome;
    try {
      call();
    } catch (const DoorExit& exit) {
      outcome.exitCode = exit.code;
    }
    outcome.sent = line->sent;
    for (int row = 1; row <= LocalScreen::kRows; ++row)
      for (int col = 1; col <= LocalScreen::kCols; ++col)
        outcome.cells.push_back(Screen().At(row, col));
    outcome.localRow = Screen().CursorRow();
    outcome.localCol = Screen().CursorCol();
    outcome.trackedRow = Session.CursorRow;
    outcome.trackedCol = Session.CursorCol;
    outcome.bells = Screen().BellCount();
    outcome.inputText = Session.InputText;
    outcome.rawText = Session.RawText;
    outcome.elapsedMs = clock.MonotonicMs() - startMs;
    outcome.dropFile = dir.Read("DOOR.SYS");
    return outcome;
  }
};

struct SameBytesCase {
  const char* name;
  std::string typed;                // what the caller types a second into the call
  std::function<void()> procedure;  // the framework's call
  std::function<void()> face;       // the typed call that stands for it
};

TEST_F(TypedFaceTest, EachCallSendsAndShowsWhatItsProcedureDoes) {
  const std::vector<door::Score> scores{{"Lamer Larry", 3}, {"{Moe}", 5}, {"Curly", 3}};
  const SameBytesCase cases[] = {
      {"Show, defaults", "", [] { ShowText("Hello {World}", 7, 0, 0, 0, 0, 0, 0, 0, 0); },
       [] { door::Show("Hello {World}"); }},
      {"Show, every option", "", [] { ShowText("~Hi~ there", 12, 1, 1, 1, 5, 10, 1, 1, 1); },
       [] {
         door::Show("~Hi~ there", {.fg = door::Colour::LightRed,
                                   .bg = door::Colour::Blue,
                                   .centre = true,
                                   .newline = true,
                                   .row = 5,
                                   .col = 10,
                                   .blink = true,
                                   .beep = true,
                                   .letterCase = door::LetterCase::Upper});
       }},
      {"Show, lower case", "", [] { ShowText("LOUD", 15, 0, 0, 0, 0, 0, 0, 0, -1); },
       [] {
         door::Show("LOUD",
                    {.fg = door::Colour::BrightWhite, .letterCase = door::LetterCase::Lower});
       }},
      {"ShowRaw", "",
       [] {
         Session.RawText = 1;
         ShowText("*@Larry@ 100%{", 14, 0, 0, 0, 0, 3, 1, 0, 0);
       },
       [] {
         door::ShowRaw("*@Larry@ 100%{", {.fg = door::Colour::Yellow, .newline = true, .col = 3});
       }},
      {"NewLines", "", [] { NewLines(3); }, [] { door::NewLines(3); }},
      {"ClearScreen", "", [] { ClearScreen(4); }, [] { door::ClearScreen(door::Colour::Red); }},
      {"Ask, a line", "Hello\r", [] { GetInput(60, 30, 14, 0, 0, "{Name:} ", 0, 0, 1); },
       [] {
         door::Ask("{Name:} ", {.maxLength = 60, .timeLimit = 30s, .fg = door::Colour::Yellow});
       }},
      {"Ask, no maximum", "a long answer\r", [] { GetInput(0, 0, 7, 0, 1, "? ", 0, 0, 1); },
       [] { door::Ask("? "); }},
      {"Ask, automatic return without echo, placed", "12",
       [] { GetInput(2, 0, 10, 1, 1, "PIN: ", 5, 20, 0); },
       [] {
         door::Ask("PIN: ", {.maxLength = 2,
                             .autoReturn = true,
                             .echo = false,
                             .fg = door::Colour::LightGreen,
                             .bg = door::Colour::Blue,
                             .row = 5,
                             .col = 20});
       }},
      {"Ask, refused at its maximum", "abcdef\r", [] { GetInput(3, 0, 7, 0, 0, "> ", 0, 0, 1); },
       [] { door::Ask("> ", {.maxLength = 3}); }},
      {"Ask without a line end", "yes\r",
       [] {
         Session.SkipInputNewline = 1;
         GetInput(10, 0, 7, 0, 0, "> ", 0, 0, 1);
       },
       [] { door::Ask("> ", {.maxLength = 10, .newline = false}); }},
      {"Ask, time limit", "", [] { GetInput(5, 3, 7, 0, 0, "Quick! ", 0, 0, 1); },
       [] { door::Ask("Quick! ", {.maxLength = 5, .timeLimit = 3s}); }},
      {"ReadKey", "x",
       [] {
         Session.SkipInputNewline = 1;
         GetInput(1, 0, 10, 0, 1, "", 0, 0, 0);
       },
       [] { door::ReadKey(); }},
      {"PressEnter", "\r", [] { PressEnter(); }, [] { door::PressEnter(); }},
      {"PressEnterOrExit", "e", [] { PressEnterOrExit(); }, [] { door::PressEnterOrExit(); }},
      {"ShowFile, as it is", "", [] { ShowFile("NEWS.TXT", 0, 0); },
       [] { door::ShowFile("NEWS.TXT"); }},
      {"ShowFile, on a clear screen with a pause", "\r", [] { ShowFile(" NEWS.TXT ", 1, 1); },
       [] {
         door::ShowFile(" NEWS.TXT ",
                        {.mode = door::FileMode::AsIsOnClearScreen, .pauseAtEnd = true});
       }},
      {"ShowFile, markup", "", [] { ShowFile("NEWS.TXT", 0, 2); },
       [] { door::ShowFile("NEWS.TXT", {.mode = door::FileMode::Markup}); }},
      {"ShowFile, missing", "", [] { ShowFile("GONE.TXT", 0, 2); },
       [] { door::ShowFile("GONE.TXT", {.mode = door::FileMode::Markup}); }},
      {"DetectAnsi", "\x1b[5;1R", [] { DetectAnsi(); }, [] { door::DetectAnsi(); }},
      {"Pause", "", [] { Delay(3); }, [] { door::Pause(3s); }},
      {"ShowTopTen", "\r",
       [&scores] {
         door::WriteTopTen(scores);
         ShowTopTen("N");
       },
       [&scores] { door::ShowTopTen(scores); }},
      {"ShowTopTen, asked first", "n",
       [&scores] {
         door::WriteTopTen(scores, {.lowestFirst = true});
         ShowTopTen("Y");
       },
       [&scores] { door::ShowTopTen(scores, {.lowestFirst = true, .ask = true}); }},
      {"EndSession, none", "", [] { EndSession("N"); },
       [] { door::EndSession(door::Farewell::None); }},
      {"EndSession, thank you", "", [] { EndSession("Y"); },
       [] { door::EndSession(door::Farewell::ThankYou); }},
      {"EndSession, log-off", "", [] { EndSession("G"); },
       [] { door::EndSession(door::Farewell::LogOff); }},
  };
  for (const SameBytesCase& c : cases) {
    for (bool ansi : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ansi ? ", ANSI caller" : ", plain caller"));
      auto script = [this, &c] {
        if (!c.typed.empty()) CallerTypesAfter(1000, c.typed);
      };
      const Outcome procedure = Run(ansi, script, c.procedure);
      const Outcome face = Run(ansi, script, c.face);
      EXPECT_EQ(face, procedure);
      // Every row sends something, takes time or ends the program: none compares two calls that
      // did nothing.
      EXPECT_TRUE(!procedure.sent.empty() || procedure.elapsedMs > 0 || procedure.exitCode);
    }
  }
}

// What the typed input calls return: the text and how the input ended, which InputText alone
// does not tell (a time-out and a caller's "-1" look alike there).
TEST_F(TypedFaceTest, AskTellsHowTheInputEnded) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::uint16_t> sysopKeys;
    bool gameKeys;
    door::AskOptions options;
    door::Answer answer;
  };
  const Case cases[] = {
      {"Enter", "-1\r", {}, false, {}, {"-1", door::InputEnd::Enter}},
      {"Enter on an empty line", "\r", {}, false, {}, {"", door::InputEnd::Enter}},
      {"time limit", "", {}, false, {.timeLimit = 3s}, {"", door::InputEnd::TimeLimit}},
      {"time limit, typed so far",
       "-",
       {},
       false,
       {.timeLimit = 3s},
       {"", door::InputEnd::TimeLimit}},
      {"maximum length",
       "12345",
       {},
       false,
       {.maxLength = 3, .autoReturn = true},
       {"123", door::InputEnd::MaxLength}},
      {"a wrapped line",
       std::string(70, 'a') + " " + std::string(20, 'b') + "\r",
       {},
       false,
       {},
       {std::string(70, 'a') + " " + std::string(20, 'b'), door::InputEnd::Enter}},
      {"H", "H", {}, true, {}, {"", door::InputEnd::Up}},
      {"cursor down", "\x1b[B", {}, true, {}, {"", door::InputEnd::Down}},
      {"K after text", "abK", {}, true, {}, {"", door::InputEnd::Left}},
      {"the sysop's arrow", "", {kRightArrow}, true, {}, {"", door::InputEnd::Right}},
      {"H without game keys", "H\r", {}, false, {}, {"H", door::InputEnd::Enter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(
        true, [] {}, [] {});
    door::SetGameKeys(c.gameKeys);
    CallerTypesAfter(1000, c.typed);
    for (std::uint16_t key : c.sysopKeys) keys->push_back(key);
    const door::Answer answer = door::Ask("? ", c.options);
    EXPECT_EQ(answer.text, c.answer.text);
    EXPECT_EQ(answer.end, c.answer.end);
  }
}

TEST_F(TypedFaceTest, ACallerGoneEndsEachInputWithWhatWasTyped) {
  door::SetHangUpEndsSession(false);
  CallerTypes("ab");
  clock.After(2000, [this] { line->carrier = false; });
  const door::Answer answer = door::Ask("? ");
  EXPECT_EQ(answer.text, "ab");
  EXPECT_EQ(answer.end, door::InputEnd::CallerGone);
  EXPECT_EQ(door::Ask("? ").end, door::InputEnd::CallerGone);
}

TEST_F(TypedFaceTest, ReadKeyAndThePromptsTellTheKey) {
  struct Case {
    std::string typed;
    door::Answer key;
    door::Paging paging;
  };
  const Case cases[] = {
      {"x", {"x", door::InputEnd::MaxLength}, door::Paging::Continue},
      {"\r", {"", door::InputEnd::Enter}, door::Paging::Continue},
      {"e", {"e", door::InputEnd::MaxLength}, door::Paging::Exit},
      {"E", {"E", door::InputEnd::MaxLength}, door::Paging::Exit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CallerTypesAfter(1000, c.typed);
    const door::Answer key = door::ReadKey();
    EXPECT_EQ(key.text, c.key.text);
    EXPECT_EQ(key.end, c.key.end);
    CallerTypesAfter(1000, c.typed);
    EXPECT_EQ(door::PressEnterOrExit(), c.paging);
  }
  const door::Answer none = door::ReadKey(2s);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.end, door::InputEnd::TimeLimit);
}

// An input without a line end that times out leaves no "no line end" for the next input, which
// ends its line as asked.
TEST_F(TypedFaceTest, AnInputWithoutALineEndLeavesNoneOwedWhenItTimesOut) {
  Session.AnsiOn = kOff;
  EXPECT_EQ(door::Ask("", {.timeLimit = 2s, .newline = false}).end, door::InputEnd::TimeLimit);
  EXPECT_EQ(Session.SkipInputNewline, 0);
  CallerTypesAfter(1000, "yes\r");
  door::Ask("");
  EXPECT_EQ(line->sent, "yes\r\n");
}

TEST_F(TypedFaceTest, DetectAnsiTellsWhetherTheTerminalAnswered) {
  Session.AnsiOn = kOff;
  EXPECT_FALSE(door::DetectAnsi());
  EXPECT_EQ(Session.AnsiOn, kOff);
  CallerTypesAfter(500, "\x1b[5;1R");
  EXPECT_TRUE(door::DetectAnsi());
  EXPECT_EQ(Session.AnsiOn, kOn);
}

// The minutes left count to the moment of the call, not to the status line's last refresh.
TEST_F(TypedFaceTest, TheCallerAsOfNow) {
  Session.SecurityLevel = 110;
  Session.IsSysop = 1;
  const door::CallerInfo before = door::Caller();
  EXPECT_EQ(before.userName, Session.UserName);
  EXPECT_FALSE(before.userName.empty());
  EXPECT_EQ(before.firstName, Session.FirstName);
  EXPECT_EQ(before.city, Session.City);
  EXPECT_EQ(before.securityLevel, 110);
  EXPECT_EQ(before.minutesLeft, 60);
  EXPECT_TRUE(before.ansi);
  EXPECT_FALSE(before.colour);
  EXPECT_EQ(before.node, Session.NodeNumber);
  EXPECT_FALSE(before.local);
  EXPECT_TRUE(before.sysop);
  clock.Advance(5 * 60 * 1000);
  EXPECT_EQ(door::Caller().minutesLeft, 55);
  door::ChargeMinutes(10);
  EXPECT_EQ(door::Caller().minutesLeft, 45);
}

// The named changes and the field each sets, in its coding: a switch is -1 when on, a mode flag 1.
TEST_F(TypedFaceTest, TheNamedChangesSetTheirFields) {
  struct Case {
    const char* name;
    std::function<void()> change;
    Int16 SessionRecord::*field;
    Int16 value;
  };
  const Case cases[] = {
      {"ANSI off", [] { door::SetAnsi(false); }, &SessionRecord::AnsiOn, kOff},
      {"ANSI on", [] { door::SetAnsi(true); }, &SessionRecord::AnsiOn, kOn},
      {"colour on", [] { door::SetColour(true); }, &SessionRecord::ColourOn, kOn},
      {"game keys", [] { door::SetGameKeys(true); }, &SessionRecord::GameKeys, 1},
      {"going on after a hang-up", [] { door::SetHangUpEndsSession(false); },
       &SessionRecord::HangupEndsSession, 0},
      {"USERINFO.DAT written", [] { door::SetWriteUserInfo(true); }, &SessionRecord::WriteUserInfo,
       1},
      {"idle limit", [] { door::SetIdleLimit(2min); }, &SessionRecord::IdleLimit, 120},
      {"minutes charged, twice", [] { door::ChargeMinutes(5), door::ChargeMinutes(-2); },
       &SessionRecord::MinutesUsedExtra, 3},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(Session.*c.field, c.value) << c.name;
  }
  try {
    door::ChargeMinutes(40000);
    ADD_FAILURE() << "40000 minutes fit no 16-bit field";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kOverflow);
  }
}

TEST_F(TypedFaceTest, DoorDirectoryKeepsTheCaseOfTheCommandLine) {
  struct Case {
    const char* line;  // as given; the tail is its upper-cased form
    const char* tail;  // when the door set the tail on its own
    const char* directory;
  };
  const Case cases[] = {
      {"Doors/Guess/door.cfg", nullptr, "Doors/Guess"},
      {"/bbs/Doors/Guess/door.cfg /5", nullptr, "/bbs/Doors/Guess"},
      {"Doors/Guess/door.cfg local", nullptr, "Doors/Guess"},
      {"door.cfg", nullptr, "."},
      {"LOCAL", nullptr, "."},
      {"/door.cfg", nullptr, "/"},
      {"C:\\Doors\\Guess\\door.cfg", nullptr, "C:\\Doors\\Guess"},
      {"Doors/Guess/door.cfg", "OTHER/DOOR.CFG", "OTHER"},
  };
  for (const Case& c : cases) {
    Session.CommandLine = c.line;
    Session.CommandTail = c.tail ? c.tail : UpperCase(c.line);
    EXPECT_EQ(door::DoorDirectory(), c.directory) << c.line;
  }
}

class TypedFaceStartTest : public testing::FrameworkTest {};

TEST_F(TypedFaceStartTest, StartSetsTheIdentityAndStartsUp) {
  dir.Write("DOOR.SYS", testing::ReadFixture("realworld/synchronet/DOOR.SYS"));
  dir.Write("DOOR.CFG", JoinCrLf({"door.sys", "Test BBS", "Sam", "Sysop"}));
  Session.CommandTail = "DOOR.CFG";
  Session.ScreenOn = kOn;
  door::Start({.name = "Guess", .version = "1.00", .fileBase = "GUESS", .idleLimit = 90s});
  EXPECT_EQ(Session.DoorName, "Guess");
  EXPECT_EQ(Session.DoorVersion, " v1.00");
  EXPECT_EQ(Session.DoorFileBase, "GUESS");
  EXPECT_EQ(Session.IdleLimit, 90);
  EXPECT_EQ(Session.DropFileType, kDoorSys);
  EXPECT_NE(Screen().RowText(24).find("Guess v1.00"), std::string::npos) << Screen().RowText(24);
  // The configuration file is closed: it can be replaced at once.
  ReplaceFile("DOOR.CFG", "x");
  ComClose();
}

}  // namespace
}  // namespace lintel
