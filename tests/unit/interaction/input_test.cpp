// The input routine with the virtual clock, the fake line and scripted local keys: its ways out,
// echo, backspace across a wrapped line and at column 80, the length limits and their bell, game
// words, the bytes it refuses, escape sequences and the lone ESC, the time limit, the half-minute
// refresh, how a local key and a caller's byte share a pass, and the inputs after a carrier loss.
#include "lintel/input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "link/telnet_transport.h"
#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "lintel/status_line.h"
#include "lintel/transport.h"

namespace lintel {
namespace {

constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kF8 = 0x4200;

class InputTest : public testing::StartedDoorTest {
 protected:
  void SysopTypes(const std::vector<std::uint16_t>& codes) {
    for (std::uint16_t code : codes) keys->push_back(code);
  }
  // One line, echoed, no limits: GetInput as a door asks for a name.
  void ReadLine(Int16 maxLength = 0, Int16 autoReturn = 1) {
    GetInput(maxLength, 0, 10, 0, autoReturn, "", 0, 0, 1);
  }
};

TEST_F(InputTest, KeyCodeIsTheFirstByteLowAndTheSecondHigh) {
  struct Case {
    std::string text;
    Int16 code;
  } cases[] = {
      {"", 0}, {"A", 65}, {std::string("\0H", 2), 0x4800}, {"\x1b", 27}, {"AB", 0x4241},
  };
  for (const Case& c : cases) {
    KeyCode(c.text);
    EXPECT_EQ(Session.LastKeyCode, c.code) << c.text;
  }
  EXPECT_EQ(LocalKeyText(kUp), std::string("\0H", 2));
  EXPECT_EQ(LocalKeyText('x'), "x");
}

TEST_F(InputTest, WaysOut) {
  struct Case {
    const char* name;
    std::string caller;
    std::vector<std::uint16_t> sysop;
    Int16 maxLength, autoReturn, gameKeys, chatActive;
    Int32 timeLimit;
    std::string text;
    bool newLine;
  } cases[] = {
      {"caller's Enter", "abc\r", {}, 0, 1, 0, 0, 0, "abc", true},
      {"sysop's Enter", "", {'h', 'i', 13}, 0, 1, 0, 0, 0, "hi", true},
      {"length reached", "abcdef", {}, 3, 1, 0, 0, 0, "abc", true},
      // The word replaces the line being typed.
      {"caller's game word", "aH", {}, 0, 1, 1, 0, 0, "UP", true},
      {"game words off", "H\r", {}, 0, 1, 0, 0, 0, "H", true},
      {"only GameKeys 1 makes game words of letters", "H\r", {}, 0, 1, 2, 0, 0, "H", true},
      {"sysop's arrow as a game word", "", {'a', kUp}, 0, 1, 2, 0, 0, "UP", true},
      {"caller's cursor key as a game word", "a\x1b[A", {}, 0, 1, 1, 0, 0, "UP", true},
      {"in application mode", "\x1bOD", {}, 0, 1, 1, 0, 0, "LEFT", true},
      // Neither a cursor key nor the terminal's late answer to the ANSI test is text, and a
      // key that ends the input must not answer it either.
      {"cursor keys are not text", "a\x1b[B\x1bOCb\r", {}, 0, 1, 0, 0, 0, "ab", true},
      {"nor a late ANSI answer", "\x1b[24;80Rok\r", {}, 0, 1, 0, 0, 0, "ok", true},
      {"a key at a one-key prompt", "\x1b[Cy", {}, 1, 1, 0, 0, 0, "y", true},
      {"time limit", "ab", {}, 0, 1, 0, 0, 10, "-1", false},
      {"sysop's ESC in chat", "", {'x', 27}, 0, 1, 0, 1, 0, "\x1b", false},
      {"caller's ESC in chat is nothing", "\x1b\r", {}, 0, 1, 0, 1, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line->sent.clear();
    Session.GameKeys = c.gameKeys;
    Session.ChatActive = c.chatActive;
    CallerTypes(c.caller);
    SysopTypes(c.sysop);
    GetInput(c.maxLength, c.timeLimit, 10, 0, c.autoReturn, "", 0, 0, 0);
    EXPECT_EQ(Session.InputText, c.text);
    EXPECT_EQ(line->sent.find("\r\n") != std::string::npos, c.newLine) << line->sent;
    line->incoming.clear();
    keys->clear();
  }
}

TEST_F(InputTest, EchoesRawAndSkipsTheNewLineOnce) {
  CallerTypes("5%*\r");
  Session.SkipInputNewline = 1;
  GetInput(0, 0, 10, 0, 1, "Name? ", 5, 1, 1);
  EXPECT_EQ(Session.InputText, "5%*");
  EXPECT_EQ(Session.SkipInputNewline, 0);
  EXPECT_EQ(Row(5), "Name? 5%*");
  EXPECT_EQ(line->sent.find("\r\n"), std::string::npos);
  CallerTypes("\r");
  ReadLine();
  EXPECT_NE(line->sent.find("\r\n"), std::string::npos);
}

TEST_F(InputTest, NoEchoShowsNothingTyped) {
  CallerTypes("secret\r");
  GetInput(0, 0, 10, 0, 1, "", 3, 1, 0);
  EXPECT_EQ(Session.InputText, "secret");
  EXPECT_EQ(line->sent.find("secret"), std::string::npos);
  EXPECT_EQ(Row(3), "");
}

// Without echo nothing typed is shown, so nothing is erased or wrapped either: a backspace takes
// the character off the text and leaves the prompt standing, and a blank typed at column 80
// moves nothing to the next row.
TEST_F(InputTest, WithoutEchoNothingIsErasedOrWrapped) {
  CallerTypes("ab\b\bc\r");
  GetInput(0, 0, 10, 0, 1, "Password: ", 5, 1, 0);
  EXPECT_EQ(Session.InputText, "c");
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(Row(5), "Password:");
  EXPECT_EQ(caller.Row(5), "Password:");
  CallerTypes("my secret\r");
  GetInput(0, 0, 10, 0, 1, "", 8, 80, 0);
  EXPECT_EQ(Session.InputText, "my secret");
  EXPECT_EQ(Session.CursorRow, 9);  // the input's own line end only
}

// A key refused at the maximum length rings the caller's bell, once for the keys that come
// together: a caller who floods a full line is not sent more than they send.
TEST_F(InputTest, FullTextRefusesKeysWithABell) {
  struct Case {
    Int16 maxLength;
    std::vector<std::pair<std::int64_t, std::string>> typed;  // when, from the input's start
    std::string text;
    int bells;
  } cases[] = {
      {5, {{0, "abcdefg\r"}}, "abcde", 1},
      {5, {{0, "abcdef\bx\r"}}, "abcdx", 1},
      {0, {{0, "ab\r"}}, "", 1},
      {5, {{0, "abcdef"}, {500, "g"}, {1500, "h\r"}}, "abcde", 3},
      {5, {{0, "abcdefg\bxy\r"}}, "abcdx", 2},  // a backspace ends the run
      {3, {{0, "abc" + std::string(1000, 'z') + "\r"}}, "abc", 1},
  };
  for (const Case& c : cases) {
    line->sent.clear();
    for (const auto& [when, bytes] : c.typed) CallerTypesAfter(when, bytes);
    ReadLine(c.maxLength, 0);
    SCOPED_TRACE(c.typed.front().second.substr(0, 20));
    EXPECT_EQ(Session.InputText, c.text);
    EXPECT_EQ(std::count(line->sent.begin(), line->sent.end(), '\a'), c.bells);
    EXPECT_LT(line->sent.size(), 200u);
  }
}

TEST_F(InputTest, HighBytesAreDroppedUnlessAllowed) {
  CallerTypes(std::string("a\xc8\x01\n\0b\r", 7));
  ReadLine();
  EXPECT_EQ(Session.InputText, "ab");
  Session.AllowHighAscii = 1;
  CallerTypes("a\xc8\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, "a\xc8");
}

// A NUL is a byte the caller sent, not the absence of one: it costs no wait (a line that came
// whole is not held up, nor timed out, by the NULs in it) and breaks off an escape sequence as
// any control byte does.
TEST_F(InputTest, NulBytesAreTakenAtOnce) {
  struct Case {
    std::string typed;
    std::string text;
  } cases[] = {
      {std::string("a\0\0\0b\r", 7), "ab"},
      {std::string("\x1b[1\0x\r", 7), "x"},
  };
  for (const Case& c : cases) {
    const int waits = clock.Waits();
    CallerTypes(c.typed);
    GetInput(0, 2, 10, 0, 1, "", 0, 0, 1);
    EXPECT_EQ(Session.InputText, c.text) << c.text;
    EXPECT_EQ(clock.Waits(), waits) << c.text;
  }
}

// An escape sequence is one only when its bytes come together: after an ESC and nothing for a
// while, the caller pressed the ESC key, which is dropped as a control byte, and what follows is
// text. Bytes that keep coming within the gap are still one key.
TEST_F(InputTest, ALoneEscIsTheEscKeyAndWhatFollowsIsText) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> typed;  // when, from the input's start
    std::string text;
  } cases[] = {
      {"ESC, then O and a letter", {{0, "\x1b"}, {200, "Ok\r"}}, "Ok"},
      {"ESC, then a bracket", {{0, "\x1b"}, {200, "[hello\r"}}, "[hello"},
      {"a sequence stopped short", {{0, "\x1b[1;"}, {200, "5A\r"}}, "5A"},
      {"just past the gap", {{0, "\x1b"}, {80, "[A\r"}}, "[A"},
      {"a key's bytes within the gap", {{0, "\x1b"}, {30, "[A"}, {60, "x\r"}}, "x"},
      {"each byte within the gap of the last",
       {{0, "\x1b"}, {50, "["}, {100, "1"}, {150, "A"}, {300, "y\r"}},
       "y"},
      {"ESC typed among letters", {{0, "ab"}, {500, "\x1b"}, {1000, "cd\r"}}, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [when, bytes] : c.typed) CallerTypesAfter(when, bytes);
    ReadLine();
    EXPECT_EQ(Session.InputText, c.text);
  }
}

// A sequence does not outlive the input that took its first byte: an ESC that the sysop's Enter
// cut off is not the start of the next input's text. A key whose bytes had all come is finished
// by the input that began it, and a byte that breaks a sequence off is left for the next input.
TEST_F(InputTest, AnEscapeSequenceEndsWithItsInput) {
  // The ESC is taken, and the sysop's Enter comes before the gap is over.
  CallerTypesAfter(500, "\x1b");
  clock.After(510, [this] { keys->push_back(13); });
  ReadLine();
  EXPECT_EQ(Session.InputText, "");
  CallerTypes("Oops\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, "Oops");

  // The sysop's Enter comes between the ESC and the rest of bytes that are there together.
  class EnterAfterEsc final : public Transport {
   public:
    EnterAfterEsc(std::shared_ptr<testing::FakeLine> line,
                  std::shared_ptr<std::deque<std::uint16_t>> keys)
        : inner_(std::move(line)), keys_(std::move(keys)) {}
    bool Send(std::string_view bytes) override { return inner_.Send(bytes); }
    int ReadByte() override {
      int byte = inner_.ReadByte();
      if (byte == 27) keys_->push_back(13);
      return byte;
    }
    bool ByteWaiting() override { return inner_.ByteWaiting(); }
    bool CarrierPresent() override { return true; }
    void SetDtr(bool) override {}
    void Flush() override { inner_.Flush(); }
    int PollFd() const override { return -1; }

   private:
    testing::FakeTransport inner_;
    std::shared_ptr<std::deque<std::uint16_t>> keys_;
  };
  UseTransportFactory([this](Int16) { return std::make_unique<EnterAfterEsc>(line, keys); });
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  CallerTypes("\x1b[Ay\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, "");
  ReadLine();
  EXPECT_EQ(Session.InputText, "y");
  CallerTypes("\x1b[1\rz\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, "");
  ReadLine();
  EXPECT_EQ(Session.InputText, "");  // the Enter that broke the sequence off
  ReadLine();
  EXPECT_EQ(Session.InputText, "z");
}

// A caller who sends nothing but telnet commands, without end, cannot hold the input past its
// time limit: the flood is decoded a part at a time, between passes that keep the limits.
TEST_F(InputTest, ATelnetCommandFloodCannotHoldTheInputPastItsLimit) {
  class Flood final : public Transport {
   public:
    explicit Flood(std::size_t* left) : left_(left) {}
    bool Send(std::string_view) override { return true; }
    int ReadByte() override { return ByteWaiting() ? (--*left_ % 2 ? 255 : 241) : -1; }  // NOP
    bool ByteWaiting() override { return *left_ > 0; }
    bool CarrierPresent() override { return true; }
    void SetDtr(bool) override {}
    void Flush() override {}
    int PollFd() const override { return -1; }

   private:
    std::size_t* left_;
  };
  std::size_t left = 4'000'000;
  UseTransportFactory(
      [&left](Int16) { return std::make_unique<TelnetTransport>(std::make_unique<Flood>(&left)); });
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  GetInput(0, 1, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(Session.InputText, "-1");
  EXPECT_GT(left, 0u);
}

// Most terminals send DEL for the Backspace key: it erases like BS, on the caller's screen too.
TEST_F(InputTest, DelErasesLikeBackspace) {
  std::string echoed[2];
  for (int i = 0; i < 2; ++i) {
    const std::string erase = i == 0 ? "\b" : "\x7f";
    Session.CursorRow = 2;
    Session.CursorCol = 1;
    line->sent.clear();
    CallerTypes("abc" + erase + erase + "d\r");
    ReadLine();
    EXPECT_EQ(Session.InputText, "ad");
    echoed[i] = line->sent;
  }
  EXPECT_EQ(echoed[1], echoed[0]);
}

TEST_F(InputTest, WordWrapIsDisplayOnlyAndBackspaceGoesBackUp) {
  Session.CursorRow = 5;
  Session.CursorCol = 1;
  std::string typed = std::string(70, 'a') + " " + std::string(12, 'b');
  CallerTypes(typed);
  clock.After(2000, [&] {
    EXPECT_EQ(Session.CursorRow, 6);
    EXPECT_EQ(Row(5), std::string(70, 'a'));
    EXPECT_EQ(Row(6), std::string(12, 'b'));
    CallerTypes(std::string(13, '\b'));
  });
  clock.After(3000, [&] {
    // Twelve erase the moved word; the thirteenth lands after the blank on the row above.
    EXPECT_EQ(Session.CursorRow, 5);
    EXPECT_EQ(Session.CursorCol, 71);
    CallerTypes("\r");
  });
  ReadLine();
  EXPECT_EQ(Session.InputText, std::string(70, 'a'));
}

// The first line of the text starts after the prompt: a backspace that recalls it puts the
// cursor after its last blank, where the next character goes, on both screens.
TEST_F(InputTest, BackspaceOntoTheFirstLineLandsAfterThePrompt) {
  CallerTypes(std::string(60, 'a') + " " + std::string(20, 'b') + std::string(20, '\b') + "c\r");
  GetInput(0, 0, 10, 0, 1, "Say: ", 5, 1, 1);
  EXPECT_EQ(Session.InputText, std::string(60, 'a') + " c");
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  const std::string shown = "Say: " + std::string(60, 'a') + " c";
  EXPECT_EQ(Row(5), shown);
  EXPECT_EQ(caller.Row(5), shown);
}

// A character echoed at column 80 stays under the cursor there, so a backspace erases column 80
// and leaves the cursor on it: the screen and the text agree for every backspace at and around
// column 80, on the sysop's screen and on the caller's terminal.
TEST_F(InputTest, BackspaceAtColumn80ErasesWhatWasTypedThere) {
  const std::string a78(78, 'a');
  const std::string a79(79, 'a');
  struct Case {
    const char* name;
    std::string prompt, typed, text;
    std::string row1, row2;  // what both screens show
    bool plainToo;
  } cases[] = {
      {"the first character at column 80", std::string(78, 'P') + ":", "x\b", "",
       std::string(78, 'P') + ":", "", true},
      {"typed again there", std::string(78, 'P') + ":", "x\by", "y", std::string(78, 'P') + ":y",
       "", false},
      {"the last of a full row", "", a79 + "b\b", a79, a79, "", true},
      {"and another in its place", "", a79 + "b\bc", a79 + "c", a79 + "c", "", false},
      {"past column 80 the one before shows again", "", a79 + "bc\b", a79 + "b", a79 + "b", "",
       false},
      {"then the row's end is blank", "", a79 + "bc\b\b", a79, a79, "", false},
      {"and column 79 goes next", "", a79 + "b\b\b", a78, a78, "", true},
      {"column 79 with the cursor on 80", "", a78 + "b\b", a78, a78, "", true},
      {"two at the row's end", "", a78 + "bc\b\bd", a78 + "d", a78 + "d", "", true},
      // A blank at column 80 wraps an empty word; the backspace that recalls the row lands on
      // the blank, and the next one erases it.
      {"a recalled blank at column 80", "", a79 + " \b\bz", a79 + "z", a79 + "z", "", false},
      {"a word wrapped from column 80", "", a78 + " bc\b\b\bz", a78 + "z", a78 + "z", "", false},
  };
  for (const Int16 ansi : {kOn, kOff})
    for (const Case& c : cases) {
      if (ansi == kOff && !c.plainToo) continue;
      SCOPED_TRACE(std::string(c.name) + (ansi == kOn ? "" : ", plain"));
      Session.AnsiOn = ansi;
      Screen().Clear();
      line->sent.clear();
      CallerTypes(c.typed);
      clock.After(1000, [this] { CallerTypes("\r"); });
      GetInput(0, 0, 10, 0, 1, c.prompt, 1, 1, 1);
      EXPECT_EQ(Session.InputText, c.text);
      testing::CallerScreen caller;
      caller.Feed(line->sent);
      EXPECT_EQ(Row(1), c.row1);
      EXPECT_EQ(caller.Row(1), c.row1);
      EXPECT_EQ(Row(2), c.row2);
      EXPECT_EQ(caller.Row(2), c.row2);
    }
}

// Every backspace of a word typed up to and past column 80, from prompts that end a few columns
// before it: after each one the sysop's screen, the caller's and the cursor show the text as it
// now stands (past column 80, its last character at column 80).
TEST_F(InputTest, EachBackspaceAroundColumn80LeavesBothScreensShowingTheText) {
  const std::string word = "abcdef";
  for (int promptLength : {75, 76, 77, 78, 79}) {
    const std::string prompt(static_cast<std::size_t>(promptLength), 'P');
    const std::size_t start = prompt.size() + 1;
    Screen().Clear();
    line->sent.clear();
    CallerTypes(word);
    for (std::size_t erased = 1; erased <= word.size(); ++erased) {
      const auto at = static_cast<std::int64_t>(erased) * 1000;
      CallerTypesAfter(at, "\b");
      clock.After(at + 500, [&, erased] {
        SCOPED_TRACE("prompt of " + std::to_string(promptLength) + ", " + std::to_string(erased) +
                     " erased");
        const std::string text = word.substr(0, word.size() - erased);
        EXPECT_EQ(Session.InputText, text);
        std::string shown = text;
        if (start + text.size() > 81) shown = text.substr(0, 80 - start) + text.back();
        testing::CallerScreen caller;
        caller.Feed(line->sent);
        EXPECT_EQ(Row(1), prompt + shown);
        EXPECT_EQ(caller.Row(1), prompt + shown);
        const int cursor = static_cast<int>(std::min<std::size_t>(start + text.size(), 80));
        EXPECT_EQ(Session.CursorCol, cursor);
        EXPECT_EQ(Screen().CursorCol(), cursor);
        EXPECT_EQ(caller.CursorCol(), cursor);
      });
    }
    CallerTypesAfter(static_cast<std::int64_t>(word.size() + 1) * 1000, "\r");
    GetInput(0, 0, 10, 0, 1, prompt, 1, 1, 1);
    EXPECT_EQ(Session.InputText, "");
  }
}

// A backspace that recalls a line which ended at column 79 leaves the cursor at column 80; the
// word typed there moves to the next row whole, and nothing of it stays behind at column 80.
TEST_F(InputTest, AWordTypedAtColumn80MovesWhole) {
  CallerTypes("abcdefgh x\byz\r");
  GetInput(0, 0, 10, 0, 1, "", 5, 71, 1);
  EXPECT_EQ(Session.InputText, "abcdefgh yz");
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(Row(5), "abcdefgh");
  EXPECT_EQ(caller.Row(5), std::string(70, ' ') + "abcdefgh");
  EXPECT_EQ(Row(6), "yz");
  EXPECT_EQ(caller.Row(6), "yz");
}

TEST_F(InputTest, WrappedTextComesBackAsTyped) {
  Session.CursorCol = 1;
  std::string typed;
  for (int word = 0; word < 60; ++word) typed += "word" + std::to_string(word) + " ";
  CallerTypes(typed + "\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, typed);
}

TEST_F(InputTest, ALineWithoutBlanksStaysAtColumn80) {
  Session.CursorRow = 4;
  Session.CursorCol = 1;
  CallerTypes(std::string(79, 'x') + "123456\r");
  ReadLine();
  EXPECT_EQ(Session.InputText, std::string(79, 'x') + "123456");
  EXPECT_EQ(Row(4), std::string(79, 'x') + "6");
  EXPECT_EQ(Row(5), "");
}

TEST_F(InputTest, TheTextStopsGrowingAtItsLargestSize) {
  CallerTypes(std::string(40000, 'x') + "\r");
  ReadLine();
  EXPECT_EQ(Session.InputText.size(), 32767u);
}

TEST_F(InputTest, TimeLimitGivesUpAfterMoreThanItsSeconds) {
  Int32 start = SecondsOfDay();
  GetInput(0, -10, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(Session.InputText, "-1");
  EXPECT_EQ(SecondsOfDay() - start, 11);
  EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[0m");  // the empty prompt's position, no new line
}

TEST_F(InputTest, StatusLineRefreshesOnceAtSecondsZeroAndThirty) {
  clock.Set({1994, 12, 20, 13, 5, 59});
  Session.DoorStartMinute = MinuteOfDay(TimeText());
  std::vector<Int16> seen;
  auto forget = [&] { Session.MinutesLeft = 7; };
  forget();
  clock.After(1200, [&] {  // 13:06:00.2, after the refresh at second 0
    seen.push_back(Session.MinutesLeft);
    forget();
    CallerTypes("a");  // another pass within second 0
  });
  clock.After(1600, [&] { seen.push_back(Session.MinutesLeft); });
  clock.After(31500, [&] {  // 13:06:30.5
    seen.push_back(Session.MinutesLeft);
    CallerTypes("\r");
  });
  ReadLine();
  EXPECT_EQ(seen, (std::vector<Int16>{59, 7, 59}));
}

TEST_F(InputTest, LocalKeyAndCallerByteInOnePassAreBothTaken) {
  CallerTypes("b\r");
  SysopTypes({'a', kUp});
  ReadLine();
  EXPECT_EQ(Session.InputText, "ab");
  EXPECT_EQ(Session.TimeAdjust, -5);
}

TEST_F(InputTest, SysopWhoTypesOnCannotHoldTheCallerUp) {
  CallerTypes("xy\r");
  SysopTypes({'a', 'b', 'c'});
  ReadLine();
  EXPECT_EQ(Session.InputText, "axbyc");
}

TEST_F(InputTest, ExtendedLocalKeyIsNeverText) {
  SysopTypes({0x3B00, 0x4F00, 'z', 13});  // F1 and End do nothing
  ReadLine();
  EXPECT_EQ(Session.InputText, "z");
}

TEST_F(InputTest, CallerBytesNeverReachTheSysopKeys) {
  // ESC [ A, ESC O P, Alt-X as ESC x, a NUL and an H (scan code of Up): text at most, and the
  // escape sequences not even that.
  CallerTypes(std::string("\x1b[A\x1bOP\x1bx\0H\x1b\r", 13));
  Int16 level = Session.SecurityLevel;
  ReadLine();
  EXPECT_EQ(Session.TimeAdjust, 0);
  EXPECT_EQ(Session.SecurityLevel, level);
  EXPECT_EQ(Session.InputText, "xH");
}

// Once the carrier went and the door goes on, every input returns with its text as it stood, at
// the next second: a door that asks in a loop waits a second for each ask.
TEST_F(InputTest, ReturnsEachSecondAfterTheCarrierWentWhenTheDoorGoesOn) {
  Session.HangupEndsSession = 0;
  CallerTypes("ab");
  clock.After(1500, [&] { line->carrier = false; });
  ReadLine();
  EXPECT_EQ(Session.InputText, "ab");
  EXPECT_EQ(Session.CarrierGone, 1);
  EXPECT_EQ(Session.LocalMode, 1);
  EXPECT_EQ(clock.MonotonicMs(), 2000);  // the loss seen at 1.5 s
  ReadLine();
  EXPECT_EQ(Session.InputText, "");
  EXPECT_EQ(clock.MonotonicMs(), 3000);
}

TEST_F(InputTest, SessionEndsInsideOnHangUpAndOnF8) {
  clock.After(2500, [&] { line->carrier = false; });
  EXPECT_EQ(ExitCodeOf([&] { ReadLine(); }), 0);
  EXPECT_EQ(line->sent.find("Thank you"), std::string::npos);
  EXPECT_LE(clock.MonotonicMs(), 3000);
}

TEST_F(InputTest, F8EndsTheCallWithTheFarewell) {
  SysopTypes({kF8});
  EXPECT_EQ(ExitCodeOf([&] { ReadLine(); }), 0);
  EXPECT_NE(line->sent.find("Thank you for using"), std::string::npos);
}

TEST_F(InputTest, HangUpSignalEndsTheWaitAtOnce) {
  clock.After(4000, [] { RaiseCarrierLost(); });
  EXPECT_EQ(ExitCodeOf([&] { ReadLine(); }), 0);
  EXPECT_EQ(clock.MonotonicMs(), 4000);
}

TEST_F(InputTest, WaitsOncePerSecondWhenNothingHappens) {
  GetInput(0, 30, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(Session.InputText, "-1");
  // One wait for each second, none in between.
  EXPECT_EQ(clock.Waits(), 31);
}

}  // namespace
}  // namespace lintel
