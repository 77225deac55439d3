// The one-liner door run as BBS software runs it: the built door in a scratch directory,
// the caller on a socket, reading the wall in colour or as plain text, adding to it, two nodes
// adding at once, hanging up while typing, typing what the input routine leaves out, and the
// sysop's keys while the caller types; the caller's screen through libvterm, the wall file and
// the drop file checked afterwards.
#include <gtest/gtest.h>
#include <lintel/clock.h>
#include <lintel/testing/caller_screen.h>
#include <lintel/testing/door_process.h>
#include <lintel/testing/fakes.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kAddPrompt = "Add a one-liner to the wall (Y/N)? ";
const std::string kTextPrompt = "Your one-liner: ";
const std::string kAdded = "Your one-liner is on the wall.";
const std::string kUp = "\x1bOA";  // the up arrow, as the sysop's xterm sends it

// The sample DOOR.SYS (Joe Caller, 60 minutes, colour) with its lines ended by LF alone, so that
// the door's CR LF shows that it was written back.
std::string SampleDoorSys() {
  std::ifstream in(fs::path(ONELINER_SAMPLE) / "DOOR.SYS", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string lines = text.str();
  std::erase(lines, '\r');
  return lines;
}

// A stored one-liner as the door writes it.
std::string Stored(const std::string& date, const std::string& name, const std::string& text) {
  return date + "\t" + name + "\t" + text + "\r\n";
}

// Today's "12-20" part of "12-20-1994", as a wall row shows a date.
std::string ShortDate(const std::string& date) {
  return date.substr(0, 5);
}

class OnelinerEndToEnd : public ::testing::Test {
 protected:
  // Node 1's session: the door's configuration naming a DOOR.SYS of Joe Caller with 60 minutes.
  void SetUp() override { WriteNode(1); }

  void WriteNode(int node) {
    std::string number = std::to_string(node);
    dir.Write("node" + number + ".cfg",
              "NODE" + number + "/DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    dir.Write("node" + number + "/DOOR.SYS", SampleDoorSys());
  }

  // Runs the door for a node's caller through the steps; every step must be reached and the
  // door end by itself, with no failure logged.
  DoorOutcome Run(const std::vector<DoorStep>& steps, int node = 1, bool sysopTerminal = false) {
    DoorProcess run;
    run.program = ONELINER_PATH;
    run.directory = dir.path();
    run.args = {"node" + std::to_string(node) + ".cfg"};
    run.steps = steps;
    run.sysopTerminal = sysopTerminal;
    run.timeout = std::chrono::seconds(30);
    return RunDoorToItsEnd(run);
  }

  // A caller who adds `typed` (its Enter included).
  DoorOutcome Add(const std::string& typed, int node = 1) {
    return Run({{.waitFor = kAddPrompt, .callerTypes = "y"},
                {.waitFor = kTextPrompt, .callerTypes = typed}},
               node);
  }

  // A caller who only reads the wall; the screen as the caller saw it at the question.
  void Read(CallerScreen& screen) {
    DoorOutcome outcome = Run({{.waitFor = kAddPrompt, .callerTypes = "n"}});
    screen.Feed(outcome.callerReceived.substr(0, outcome.callerReceived.find("(\x1b")));
  }

  // The sample's lines end with LF alone here; the door writes CR LF.
  bool DropFileRewritten() const {
    return dir.Read("node1/DOOR.SYS").find("\r\n") != std::string::npos;
  }

  std::string Wall() const { return fs::exists(WallFile()) ? dir.Read("ONELINER.DAT") : ""; }
  fs::path WallFile() const { return dir.path() / "ONELINER.DAT"; }

  ScratchDir dir;
};

// Twenty one-liners, a line that is none, and a line another node is still writing: the caller
// sees the last fifteen, oldest first, each in its colours, markup characters in a name or a text
// as they were typed; the half-written line is not shown.
TEST_F(OnelinerEndToEnd, ShowsTheLastFifteenOneLinersInColour) {
  std::string wall;
  for (int i = 1; i <= 19; ++i) {
    wall += Stored("12-" + std::to_string(10 + i) + "-1994", "Caller " + std::to_string(i),
                   "Line number " + std::to_string(i));
    if (i == 10) wall += "not a one-liner\r\n";
  }
  wall += Stored("12-30-1994", "*@Odd{Name", "100% ^sure^ ~not~ colour");
  wall += "12-31-1994\tHalf\tWritt";
  dir.Write("ONELINER.DAT", wall);

  CallerScreen screen;
  Read(screen);
  EXPECT_EQ(screen.Row(1), "                           -= The One-Liner Wall =-");
  EXPECT_EQ(screen.Row(2), "");
  EXPECT_EQ(screen.Row(3), "Caller 6     12-16 Line number 6");
  EXPECT_EQ(screen.Row(16), "Caller 19    12-29 Line number 19");
  EXPECT_EQ(screen.Row(17), "*@Odd{Name   12-30 100% ^sure^ ~not~ colour");
  EXPECT_EQ(screen.Row(18), "");
  EXPECT_EQ(screen.Text().find("Half"), std::string::npos);
  EXPECT_EQ(screen.Foreground(1, 31), 14);   // the heading's markup
  EXPECT_EQ(screen.Foreground(17, 1), 14);   // the name
  EXPECT_EQ(screen.Foreground(17, 14), 3);   // the date, dim cyan through the markup
  EXPECT_EQ(screen.Foreground(17, 20), 15);  // the text
  EXPECT_EQ(screen.Foreground(17, 29), 15);  // "^sure^" is no colour span
  EXPECT_EQ(Wall(), wall);
}

// A caller without colour (DOOR.SYS line 20 "NG") gets the same rows as plain text: no escape
// sequence at all, the columns kept by the blanks alone.
TEST_F(OnelinerEndToEnd, APlainCallerGetsTheRowsWithoutEscapeSequences) {
  std::string doorSys = SampleDoorSys();
  std::size_t graphics = doorSys.find("\nGR\n");
  ASSERT_NE(graphics, std::string::npos);
  dir.Write("node1/DOOR.SYS", doorSys.replace(graphics, 4, "\nNG\n"));
  dir.Write("ONELINER.DAT", Stored("12-20-1994", "Sam Sysop", "Welcome to the wall!") +
                                Stored("12-21-1994", "Joe Caller", "{Hi}"));
  DoorOutcome outcome = Run({{.waitFor = kAddPrompt, .callerTypes = "n"}});
  EXPECT_EQ(outcome.callerReceived.find('\x1b'), std::string::npos);
  // A form feed clears a plain caller's screen; then line after line.
  std::vector<std::string> lines = CrLfLines(outcome.callerReceived);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\f-= The One-Liner Wall =-");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Sam Sysop    12-20 Welcome to the wall!");
  EXPECT_EQ(lines[3], "Joe Caller   12-21 {Hi}");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], kAddPrompt + "n");
}

// The line goes to the end of the wall with today's date and the caller's name, the caller is
// told and goes back with the drop file rewritten; the next caller sees it.
TEST_F(OnelinerEndToEnd, AddsALineThatTheNextCallerSees) {
  std::string before = DateText();
  DoorOutcome outcome = Add("Hello from node 1\r");
  std::string date = Wall().substr(0, 10);
  EXPECT_TRUE(date == before || date == DateText()) << date;
  EXPECT_EQ(Wall(), Stored(date, "Joe Caller", "Hello from node 1"));
  CallerScreen first;
  first.Feed(outcome.callerReceived);
  EXPECT_EQ(first.Row(3), "The wall is empty: be the first to write on it!");
  EXPECT_NE(first.Text().find(kAdded), std::string::npos);
  EXPECT_NE(first.Text().find("Thank you for using One-Liners"), std::string::npos);
  EXPECT_TRUE(DropFileRewritten());
  EXPECT_TRUE(outcome.callerSawEnd);

  CallerScreen next;
  Read(next);
  EXPECT_EQ(next.Row(3), "Joe Caller   " + ShortDate(date) + " Hello from node 1");
  EXPECT_EQ(next.Row(4), "");
}

// Two nodes, each with its own drop file, add line after line to the one wall at the same time:
// every line arrives once and whole.
TEST_F(OnelinerEndToEnd, TwoNodesAddingAtOnceLoseAndTearNothing) {
  WriteNode(2);
  constexpr int kLinesEach = 6;
  auto text = [](int node, int i) {
    std::string line = "node " + std::to_string(node) + " line " + std::to_string(i) + " ";
    return line + std::string(60 - line.size(), static_cast<char>('a' + i));
  };
  auto addAll = [&](int node) {
    for (int i = 0; i < kLinesEach; ++i) Add(text(node, i) + "\r", node);
  };
  std::thread second(addAll, 2);
  addAll(1);
  second.join();

  std::vector<std::string> lines = CrLfLines(Wall());
  EXPECT_EQ(Wall().size(), 2u * kLinesEach * (10 + 1 + 10 + 1 + 60 + 2));
  std::multiset<std::string> texts;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 10u + 1 + 10 + 1 + 60) << line;
    EXPECT_EQ(line.substr(10, 12), "\tJoe Caller\t") << line;
    texts.insert(line.substr(22));
  }
  for (int node : {1, 2})
    for (int i = 0; i < kLinesEach; ++i) EXPECT_EQ(texts.count(text(node, i)), 1u) << node << i;
}

// A caller who hangs up in the middle of a line: the door ends at once, writes the drop file
// back and adds nothing.
TEST_F(OnelinerEndToEnd, HangUpWhileTypingEndsTheDoorAndAddsNothing) {
  const std::string wall = Stored("12-20-1994", "Sam Sysop", "Welcome!");
  dir.Write("ONELINER.DAT", wall);
  DoorOutcome outcome = Run({{.waitFor = kAddPrompt, .callerTypes = "y"},
                             {.waitFor = kTextPrompt, .callerTypes = "half a thou"},
                             {.waitFor = "thou", .hangUp = true}});
  EXPECT_TRUE(outcome.exitAfterHangUp.has_value());
  EXPECT_EQ(Wall(), wall);
  EXPECT_TRUE(DropFileRewritten());
  EXPECT_EQ(CrLfLines(dir.Read("node1/DOOR.SYS"))[9], "Joe Caller");
}

// What the input routine leaves out never reaches the wall, an empty line adds nothing, and a
// caller's markup characters are stored as typed.
TEST_F(OnelinerEndToEnd, BadInputIsLeftOutAndAnEmptyLineAddsNothing) {
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;  // empty: nothing added
  };
  const std::vector<Case> cases = {
      {"control characters", "Hi\x01\x02 there\x1b!\x07\r", "Hi there!"},
      {"bytes above 127",
       "caf\x82"
       "e \xff\xfeok\r",
       "cafe ok"},
      {"backspace", "Hello wrold\b\b\b\borld\r", "Hello world"},
      {"cursor keys", "Hel\x1b[D\x1b[Clo\x1bOA\r", "Hello"},
      {"markup characters", "*@not colour@ {x{ 100%\r", "*@not colour@ {x{ 100%"},
      {"an empty line", "\r", ""},
      {"blanks only", "     \r", ""},
      {"past 60 characters", std::string(65, 'x') + "\r", std::string(60, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(WallFile());
    DoorOutcome outcome = Add(c.typed);
    std::string wall = Wall();
    if (c.stored.empty()) {
      EXPECT_EQ(wall, "");
      EXPECT_EQ(outcome.callerReceived.find(kAdded), std::string::npos);
    } else {
      ASSERT_GT(wall.size(), 11u);
      EXPECT_EQ(wall, Stored(wall.substr(0, 10), "Joe Caller", c.stored));
    }
  }
}

// The sysop's keys and status line work while the caller types: the up arrow gives five minutes
// in the middle of the line, and the line goes on where it was.
TEST_F(OnelinerEndToEnd, SysopKeysWorkWhileTheCallerTypes) {
  // The door's minutes left must not also change by the clock's next minute meanwhile.
  while (SecondsOfDay() % 60 >= 45) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  DoorOutcome outcome = Run(
      {
          {.waitFor = kAddPrompt, .callerTypes = "y"},
          {.waitFor = kTextPrompt, .callerTypes = "Hello"},
          {.waitFor = "Hello", .sysopTypes = kUp},
          {.waitFor = "HOME=Help   65",
           .on = Side::kSysop,
           .seen = Seen::kScreen,
           .callerTypes = " world\r"},
      },
      1, true);
  EXPECT_EQ(Wall().substr(10), "\tJoe Caller\tHello world\r\n");
  EXPECT_EQ(CrLfLines(dir.Read("node1/DOOR.SYS"))[18], "65");
  CallerScreen sysop(25, 80, true);
  sysop.Feed(outcome.sysopReceived.substr(0, outcome.sysopReceived.find(kAdded)));
  EXPECT_NE(sysop.Row(24).find("Joe Caller"), std::string::npos) << sysop.Text();
  EXPECT_NE(sysop.Text().find(kTextPrompt + "Hello world"), std::string::npos) << sysop.Text();
}

}  // namespace
}  // namespace lintel::testing
