// ShowFile and ShowTopTen with the virtual clock, the fake line and scripted keys: the paging of
// line mode and its prompt, the files sent whole as a block and which codes choose that, the
// three modes, a local session, a missing or unreadable file; the Top Ten list, its question,
// its bulletin file and its colours.
#include "lintel/show_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "child_process.h"
#include "door/error_trap.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kPagingPrompt = " Press <ENTER> to Continue or <E> to Exit ";
const std::string kEnterPrompt = " Press <ENTER> to Continue \x1b";  // its end, unlike the other
const std::string kClear = "\x1b[2J";
constexpr std::int64_t kTwoSecondsMs = 2 * 18 * 10000 / 182;

// "Line 1" to "Line n", CR LF after each.
std::string NumberedLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// What the caller was sent, as events: "N" for a line "Line N" with its NUL CR LF, "P" for the
// paging prompt, "Enter" for the press-Enter prompt, "C" for a cleared screen; blank-separated.
std::string Events(const std::string& sent) {
  std::string events;
  auto add = [&events](const std::string& event) { events += (events.empty() ? "" : " ") + event; };
  for (std::size_t i = 0; i < sent.size(); ++i) {
    auto at = [&](const std::string& text) { return sent.compare(i, text.size(), text) == 0; };
    if (at(kPagingPrompt)) {
      add("P");
    } else if (at(kEnterPrompt)) {
      add("Enter");
    } else if (at(kClear)) {
      add("C");
    } else if (at("Line ")) {
      std::size_t end = sent.find("\0\r\n"s, i);
      if (end != std::string::npos) add(sent.substr(i + 5, end - i - 5));
    }
  }
  return events;
}

// The events of lines from..to.
std::string LineEvents(int from, int to) {
  std::string events;
  for (int i = from; i <= to; ++i) events += (i == from ? "" : " ") + std::to_string(i);
  return events;
}

// A remote ANSI caller (without colour, so that texts stand whole in what is sent) started from
// a DOOR.SYS as BBS software starts the door, with an hour left, the local screen off and
// nothing sent yet.
class ShowFileTest : public testing::StartedDoorTest {
 protected:
  void SetUp() override {
    StartedDoorTest::SetUp();
    Session.DoorFileBase = "TEST";
    Session.ScreenOn = kOff;
  }
};

// --- Line mode: pages of 21 lines -----------------------------------------------------------

struct PagingCase {
  const char* name;
  int lines;
  std::string answers;  // the caller's keys at the prompts
  Int16 pauseAtEnd;
  std::string events;
  std::string unread = "";  // the caller's keys that nothing took
};

TEST_F(ShowFileTest, LineModePagesEvery21Lines) {
  const PagingCase cases[] = {
      {"20 lines: no prompt", 20, "", 0, LineEvents(1, 20)},
      {"21 lines: prompt, then the cleared screen", 21, "\r", 0, LineEvents(1, 21) + " P C"},
      {"21 lines and the pause at the end", 21, "\r\r", 1, LineEvents(1, 21) + " P C Enter"},
      {"50 lines: prompts after 21 and 42", 50, "\r\r", 0,
       LineEvents(1, 21) + " P C " + LineEvents(22, 42) + " P C " + LineEvents(43, 50)},
      {"E at the first prompt stops without a clear", 50, "E", 0, LineEvents(1, 21) + " P"},
      {"e stops too", 50, "ex", 1, LineEvents(1, 21) + " P Enter"},
      {"any other key goes on", 22, "x", 0, LineEvents(1, 21) + " P C 22"},
      {"an empty file", 0, "\r", 1, "Enter"},
      {"only a pause of 1 pauses at the end", 20, "\r", 2, LineEvents(1, 20), "\r"},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("BULL.TXT", NumberedLines(1, c.lines));
    line->sent.clear();
    CallerTypes(c.answers);
    ShowFile("BULL.TXT", c.pauseAtEnd, 0);
    EXPECT_EQ(Events(line->sent), c.events);
    EXPECT_EQ(std::string(line->incoming.begin(), line->incoming.end()), c.unread);
    line->incoming.clear();
  }
}

TEST_F(ShowFileTest, EachLineGoesOutAsItIsWithNulCrLf) {
  dir.Write("BULL.TXT", "plain\r\n@marked@ up\nlast, unended");
  Session.ColourOn = kOn;
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(line->sent,
            "\x1b[1;1f\x1b[1;37;40m\x1b[0m" + "plain\0\r\n@marked@ up\0\r\nlast, unended\0\r\n"s);
  EXPECT_EQ(Session.CursorRow, 4);
  EXPECT_EQ(Session.CursorCol, 1);
}

// The caller's screen as the paging prompt stands: the page from the top, the prompt on row 23.
TEST_F(ShowFileTest, TheCallerSeesThePageAndThePromptBelowIt) {
  dir.Write("BULL.TXT", NumberedLines(1, 30));
  testing::CallerScreen caller;
  clock.After(500, [&] {
    caller.Feed(line->sent);
    CallerTypes("E");
  });
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(caller.Row(1), "Line 1");
  EXPECT_EQ(caller.Row(21), "Line 21");
  EXPECT_EQ(caller.Row(22), "");
  EXPECT_EQ(caller.Row(23), std::string(18, ' ') + kPagingPrompt.substr(0, 41));
  caller.Feed(line->sent.substr(line->sent.find(kPagingPrompt)));
  EXPECT_EQ(caller.Row(23), "");  // cleared again after the key
  EXPECT_EQ(caller.Row(21), "Line 21");
}

// --- Block mode: a file with cursor movement is sent whole ----------------------------------

struct BlockCase {
  const char* name;
  std::string code;  // put into line 30 of a 40-line file
  bool block;
};

// The code after so many letters that its first `before` bytes end the file's first 64 KiB
// when it is put into line 30 of the file below.
std::string SplitAcrossPieces(const std::string& code, std::size_t before) {
  const std::size_t codeAt = NumberedLines(1, 29).size() + 3;  // after "art"
  return std::string(64 * 1024 - before - codeAt, 'x') + code;
}

TEST_F(ShowFileTest, CursorMovementAnywhereSendsTheFileAsOneBlock) {
  const BlockCase cases[] = {
      {"cursor up", "\x1b[A", true},
      {"cursor down", "\x1b[B", true},
      {"cursor forward", "\x1b[C", true},
      {"cursor back", "\x1b[D", true},
      {"save cursor", "\x1b[s", true},
      {"save cursor upper case", "\x1b[S", true},
      {"lower-case letters match too", "\x1b[a", true},
      {"a count in between does not", "\x1b[5A", false},
      {"position", "\x1b[10;10H", false},
      {"colour", "\x1b[1;31m", false},
      {"erase the line", "\x1b[K", false},
      {"bracket without ESC", "[A", false},
      {"ESC [ at the line's end", "\x1b[", false},
      // A line longer than a piece of the file: the code across the seam of two pieces.
      {"ESC last of a piece", SplitAcrossPieces("\x1b[A", 1), true},
      {"ESC [ last of a piece", SplitAcrossPieces("\x1b[A", 2), true},
      {"a count across the seam does not", SplitAcrossPieces("\x1b[5A", 2), false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string art = NumberedLines(1, 29) + "art" + c.code + "\r\n" + NumberedLines(31, 40);
    dir.Write("ART.ANS", art);
    line->sent.clear();
    CallerTypes("\r");  // for the paging prompt of line mode
    ShowFile("ART.ANS", 0, 0);
    std::string joined;
    for (int i = 1; i <= 29; ++i) joined += "Line " + std::to_string(i);
    joined += "art" + c.code;
    for (int i = 31; i <= 40; ++i) joined += "Line " + std::to_string(i);
    if (c.block) {
      EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[0m" + joined + '\0');
      EXPECT_EQ(Session.CursorRow, 40);
    } else {
      EXPECT_EQ(Events(line->sent),
                LineEvents(1, 21) + " P C " + LineEvents(22, 29) + " " + LineEvents(31, 40));
    }
    line->incoming.clear();
  }
}

// Every kind of line end is taken out of the block and counted as a line, as line mode reads
// them; the DOS end-of-file mark ends the text.
TEST_F(ShowFileTest, BlockModeJoinsLinesOfEveryLineEnd) {
  struct Case {
    std::string file;
    std::string joined;
    Int16 lines;
  } cases[] = {
      {"\x1b[Aa\r\nb\nc\rd", "\x1b[Aabcd", 4},
      {"\x1b[Aa\r\n\r\n", "\x1b[Aa", 2},
      {"\x1b[A\r\r\n\n", "\x1b[A", 3},
      {"\x1b[Aa\x1a\r\n\x1a", "\x1b[Aa", 1},
      {"\x1b[Aa\x1a"
       "b\r\n",
       "\x1b[Aa\x1a"
       "b",
       1},
  };
  // CR LF split between two 64 KB chunks of the file.
  const std::string wide(65532, 'x');
  const Case split{"\x1b[A" + wide + "\r\ny", "\x1b[A" + wide + "y", 2};
  // Lines of 1 to 40 characters, so that line ends fall at every place in a run of 16 bytes.
  Case everyPlace{"\x1b[A\r\n", "\x1b[A", 41};
  for (int length = 1; length <= 40; ++length) {
    everyPlace.file += std::string(length, 'a' + length % 26) + (length % 2 ? "\r\n" : "\n");
    everyPlace.joined += std::string(length, 'a' + length % 26);
  }
  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], split, everyPlace}) {
    dir.Write("ART.ANS", c.file);
    line->sent.clear();
    ShowFile("ART.ANS", 0, 0);
    EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[0m" + c.joined + '\0') << c.file.substr(0, 20);
    EXPECT_EQ(Session.CursorRow, c.lines) << c.file.substr(0, 20);
  }
}

// The local screen interprets the art through its console device: the movements place it.
TEST_F(ShowFileTest, BlockModeShowsTheArtOnBothScreens) {
  dir.Write("ART.ANS", "\x1b[2;5HHi\r\n\x1b[AUp\r\n\x1b[4;1Hdone\r\n");
  Session.ScreenOn = kOn;
  ShowFile("ART.ANS", 0, 0);
  EXPECT_EQ(Row(1), "Up");
  EXPECT_EQ(Screen().RowText(1).find("Up"), 6u);
  EXPECT_EQ(Screen().RowText(2).find("Hi"), 4u);
  EXPECT_EQ(Row(4), "done");
  EXPECT_EQ(Screen().CursorRow(), 5);  // the line end after the block
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(1), "      Up");
  EXPECT_EQ(caller.Row(2), "    Hi");
  EXPECT_EQ(caller.Row(4), "done");
  EXPECT_EQ(Session.CursorRow, 3);
}

TEST_F(ShowFileTest, AnArtFileOfMoreLinesThanTheRowHoldsKeepsTheRowAtItsLimit) {
  std::string art = "\x1b[A";
  for (int i = 0; i < 40000; ++i) art += "x\n";
  dir.Write("BIG.ANS", art);
  ShowFile("BIG.ANS", 0, 0);
  EXPECT_EQ(Session.CursorRow, 32767);
  EXPECT_EQ(line->sent.size(), std::string("\x1b[1;1f\x1b[0m").size() + 3 + 40000 + 1);
}

// --- The modes --------------------------------------------------------------------------------

struct ModeCase {
  Int16 mode;
  bool cleared;    // the screen cleared first, else only the cursor sent home
  bool converted;  // the markup converted through ShowText, else the lines raw with NUL CR LF
};

TEST_F(ShowFileTest, ModeOneClearsModeTwoConvertsMarkupOtherModesSendRaw) {
  Session.ColourOn = kOn;
  const ModeCase cases[] = {
      {1, true, false}, {2, false, true}, {0, false, false}, {7, false, false}, {-1, false, false},
  };
  dir.Write("BULL.TXT", "@Hi@ there\r\nsecond\r\n");
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    line->sent.clear();
    ShowFile("BULL.TXT", 0, c.mode);
    EXPECT_EQ(line->sent.starts_with("\x1b[1;37;40m\x1b[2J"), c.cleared) << line->sent;
    EXPECT_EQ(line->sent.starts_with("\x1b[1;1f\x1b[1;37;40m\x1b[0m"), !c.cleared) << line->sent;
    EXPECT_EQ(line->sent.find("@Hi@ there\0\r\nsecond\0\r\n"s) != std::string::npos, !c.converted);
    EXPECT_EQ(line->sent.find('\0') == std::string::npos, c.converted);
    testing::CallerScreen caller;
    caller.Feed(line->sent);
    EXPECT_EQ(caller.Row(1), c.converted ? "Hi there" : "@Hi@ there");
    EXPECT_EQ(caller.Foreground(1, 1), c.converted ? 11 : c.cleared ? 15 : 7);
    EXPECT_EQ(caller.Row(2), "second");
  }
}

// Mode 2 reaches the caller through the output primitive also with the sysop's display off,
// and leaves the local screen alone then.
TEST_F(ShowFileTest, ModeTwoWithTheDisplayOffStillReachesTheCaller) {
  dir.Write("BULL.TXT", "one\r\ntwo\r\n");
  Screen().PutCell(2, 1, '#', 0x07);
  ShowFile("BULL.TXT", 0, 2);
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(1), "one");
  EXPECT_EQ(caller.Row(2), "two");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "#");
}

TEST_F(ShowFileTest, TheLocalScreenShowsTheLinesToo) {
  dir.Write("BULL.TXT", "one\r\ntwo\r\n");
  Session.ScreenOn = kOn;
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "two");
  EXPECT_EQ(Screen().CursorRow(), 3);
  EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[0mone\0\r\ntwo\0\r\n"s);
}

// A line of any length is shown whole on both screens, and goes to the caller a piece at a
// time rather than held whole.
TEST_F(ShowFileTest, ALineLongerThanAPieceOfTheFileGoesOutWholeInPieces) {
  const std::string longLine = std::string(300020, 'x') + "\x1b[1;31mred";
  dir.Write("BULL.TXT", longLine + "\r\nnext\r\n");
  Session.ScreenOn = kOn;
  line->sends = 0;
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(line->sent, "\x1b[1;1f\x1b[0m" + longLine + "\0\r\nnext\0\r\n"s);
  EXPECT_GE(line->sends, 300000 / (64 * 1024) + 2);
  EXPECT_EQ(Row(20), std::string(80, 'x'));
  EXPECT_EQ(Row(21), std::string(20, 'x') + "red");
  EXPECT_EQ(Row(22), "next");
}

// A local session: nothing goes to the link; the local screen shows the pages and the local
// keyboard answers the prompt.
TEST_F(ShowFileTest, ALocalSessionShowsTheFileOnTheLocalScreenOnly) {
  dir.Write("BULL.TXT", NumberedLines(1, 25));
  Session.LocalMode = 1;
  Session.ScreenOn = kOn;
  keys->push_back(13);
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(line->sent, "");
  EXPECT_TRUE(keys->empty());
  EXPECT_EQ(Row(1), "Line 22");
  EXPECT_EQ(Row(4), "Line 25");
  EXPECT_EQ(Row(5), "");
}

// A caller who hangs up while the file is sent: the session ends through the carrier-loss
// handler, with the drop file written back.
TEST_F(ShowFileTest, AHangUpWhileSendingEndsTheSession) {
  dir.Write("BULL.TXT", NumberedLines(1, 25));
  fs::remove(dir.path() / "DOOR.SYS");
  line->carrier = false;
  EXPECT_EQ(ExitCodeOf([] { ShowFile("BULL.TXT", 0, 0); }), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "DOOR.SYS"));
}

// Where the door asked for it, the file goes on for the sysop alone; the input routine does not
// wait at the prompt once the carrier is gone.
TEST_F(ShowFileTest, AHangUpWhileSendingGoesOnLocallyWhenTheDoorAskedForIt) {
  dir.Write("BULL.TXT", NumberedLines(1, 25));
  Session.HangupEndsSession = 0;
  Session.ScreenOn = kOn;
  line->carrier = false;
  ShowFile("BULL.TXT", 0, 0);
  EXPECT_EQ(Session.LocalMode, 1);
  EXPECT_EQ(Row(1), "Line 22");
  EXPECT_EQ(Row(4), "Line 25");
}

// --- Files that are not there or cannot be read ----------------------------------------------

TEST_F(ShowFileTest, AMissingFileIsNotFoundWithoutAPrompt) {
  Session.CursorRow = 5;
  Session.CursorCol = 30;
  std::int64_t before = clock.MonotonicMs();
  ShowFile("NOSUCH.TXT", 1, 0);
  EXPECT_EQ(clock.MonotonicMs() - before, kTwoSecondsMs);
  EXPECT_EQ(line->sent, "\r\n\x1b[6;32fFile not found!\x1b[0m\a\r\n");
  EXPECT_EQ(Session.CursorRow, 7);
  EXPECT_EQ(Events(line->sent), "");
}

TEST_F(ShowFileTest, BlanksAroundTheNameAndItsLetterCaseDoNotMatter) {
  dir.Write("bull.txt", "found\r\n");
  ShowFile("  BULL.TXT  ", 0, 0);
  EXPECT_NE(line->sent.find("found\0\r\n"s), std::string::npos);
}

// A directory in the file's place goes to the error trap, which logs it and names it.
TEST_F(ShowFileTest, AFileThatCannotBeReadGoesToTheErrorTrap) {
  fs::create_directory(dir.path() / "WARN.ANS");
  Session.ScreenOn = kOn;
  EXPECT_EQ(ExitCodeOf([] { WithErrorTrap([] { ShowFile("WARN.ANS", 1, 0); }); }), 0);
  EXPECT_TRUE(dir.Read("LINTEL.ERR").starts_with("Lintel: ERROR #  75  in Line 0  ON "))
      << dir.Read("LINTEL.ERR");
  bool named = false;
  for (int row = 1; row <= 25; ++row) named |= Screen().RowText(row).find("WARN.ANS") != Text::npos;
  EXPECT_TRUE(named);
}

TEST_F(ShowFileTest, AFileWithoutReadPermissionIsPermissionDenied) {
  dir.Write("WARN.ANS", "secret\r\n");
  fs::permissions(dir.path() / "WARN.ANS", fs::perms::none);
  fs::permissions(dir.path(), fs::perms::all);  // "nobody" must reach the file to be refused
  testing::ChildOutcome outcome = testing::InChild([] { ShowFile("WARN.ANS", 0, 0); }, true);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.code, kPermissionDenied) << outcome.detail;
  EXPECT_NE(outcome.detail.find("WARN.ANS"), std::string::npos) << outcome.detail;
}

// --- The Top Ten list -------------------------------------------------------------------------

const std::string kQuestion = "Would you like to see the Top Ten List? [Y/n] > ";
const std::string kSorry = "Sorry, couldn't find the Top Ten List!";

using ShowTopTenTest = ShowFileTest;

// Lines "Top 1" to "Top n".
std::string TopLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Top " + std::to_string(i) + "\r\n";
  return text;
}

struct TopTenCase {
  const char* name;
  std::string ask;
  std::string answers;
  std::string bulletin;  // "-" for none
  int listLines;         // -1 for no list file
  bool asked;
  int shown;  // list lines shown
  bool sorry;
  bool prompt;
  bool bulletinKept;
};

TEST_F(ShowTopTenTest, AsksFindsTheListAndShowsItsFirstFourteenLines) {
  const TopTenCase cases[] = {
      {"not asked", "N", "\r", "TOP.LST\r\n\r\n", 16, false, 14, false, true, true},
      {"asked, yes", "y", "y\r", "TOP.LST\r\n\r\n", 14, true, 14, false, true, true},
      {"asked, Enter", "Y", "\r\r", "TOP.LST\r\n\r\n", 14, true, 14, false, true, true},
      {"asked, no", "y", "n", "TOP.LST\r\n\r\n", 14, true, 0, false, false, true},
      {"a short list shows what it has", "", "\r", "TOP.LST\r\n\r\n", 3, false, 3, false, true,
       true},
      {"an empty list", "", "\r", "TOP.LST\r\n\r\n", 0, false, 0, false, true, true},
      {"a bulletin of 10 bytes", "", "\r", "TOP.LST\r\n\r", 14, false, 14, false, true, true},
      {"a bulletin of 9 bytes is deleted", "", "\r", "TOP.LST\r\n", 14, false, 0, true, true,
       false},
      {"no bulletin at all", "", "\r", "-", 14, false, 0, true, true, false},
  };
  for (const TopTenCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.path() / "TEST.BUL");
    fs::remove(dir.path() / "TOP.LST");
    const std::string& bulletin = c.bulletin;
    if (bulletin != "-") dir.Write("TEST.BUL", bulletin);
    if (c.listLines >= 0) dir.Write("TOP.LST", TopLines(c.listLines));
    line->sent.clear();
    CallerTypes(c.answers);
    ShowTopTen(c.ask);
    const std::string& sent = line->sent;
    EXPECT_TRUE(sent.starts_with("\x1b[1;37;40m\x1b[2J")) << sent;
    EXPECT_EQ(sent.find(kQuestion) != std::string::npos, c.asked);
    for (int i = 1; i <= 16; ++i)
      EXPECT_EQ(sent.find("Top " + std::to_string(i) + "\x1b") != std::string::npos, i <= c.shown)
          << i;
    EXPECT_EQ(sent.find(kSorry) != std::string::npos, c.sorry);
    EXPECT_EQ(sent.find(kEnterPrompt) != std::string::npos, c.prompt);
    EXPECT_EQ(fs::exists(dir.path() / "TEST.BUL"), c.bulletinKept && bulletin != "-");
    EXPECT_TRUE(fs::exists(dir.path() / "TOP.LST"));  // the list is never deleted
    EXPECT_TRUE(line->incoming.empty());
    line->incoming.clear();
  }
}

TEST_F(ShowTopTenTest, EachLineHasItsColour) {
  Session.ColourOn = kOn;
  dir.Write("test.bul", "lists\\top.lst\r\n");
  dir.Write("lists/TOP.LST", TopLines(14));
  Session.DoorFileBase = "  TEST ";
  CallerTypes("\r");
  ShowTopTen("");
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  const int colours[] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};
  for (int row = 1; row <= 14; ++row) {
    EXPECT_EQ(caller.Row(row), "Top " + std::to_string(row));
    EXPECT_EQ(caller.Foreground(row, 1), colours[row - 1]) << row;
  }
}

// Without a bulletin file: the notice, the prompt, and every file left as it was.
TEST_F(ShowTopTenTest, TheSorryNoticeIsCentredInLightRedWithABell) {
  Session.ColourOn = kOn;
  auto files = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = files();
  CallerTypes("\r");
  ShowTopTen("");
  EXPECT_EQ(files(), before);
  testing::CallerScreen caller;
  caller.Feed(line->sent);
  EXPECT_EQ(caller.Row(3), std::string(20, ' ') + kSorry);
  EXPECT_EQ(caller.Foreground(3, 21), 12);
  EXPECT_EQ(caller.Bells(), 1);
  EXPECT_EQ(caller.Row(23), "");  // the prompt came and went
}

TEST_F(ShowTopTenTest, AListFileThatIsMissingGoesToTheErrorTrap) {
  dir.Write("TEST.BUL", "NOSUCH.LST\r\n");
  EXPECT_EQ(ExitCodeOf([] { WithErrorTrap([] { ShowTopTen(""); }); }), 0);
  EXPECT_TRUE(dir.Read("LINTEL.ERR").starts_with("Lintel: ERROR #  53  in Line 0  ON "))
      << dir.Read("LINTEL.ERR");
}

}  // namespace
}  // namespace lintel
