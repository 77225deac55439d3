// Shunner run as BBS software runs it: the built door in a scratch directory, the caller on a
// socket or a cooked terminal, and the caller's screen, the door's files and its exit status
// checked afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "door_process.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "terminal_settings.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kClear = "\x1b[1;37;40m\x1b[2J";
const std::string kFakeError = "COM Port Error: Returning to BBS!";
const std::string kSysopNotice = "SysOp -- your user cannot see this.";
const std::string kDate = "~~-~~-~~~~";
const std::string kTime = "~~:~~:~~";

// A DOOR.SYS of all 52 lines for a remote caller with 60 minutes left.
std::vector<std::string> DoorSysLines(const std::string& userName) {
  return {"COM1:",       "38400",
          "8",           "1",
          "38400",       "Y",
          "N",           "N",
          "N",           userName,
          "Springfield", "555-0100",
          "555-0101",    "SECRET",
          "50",          "12",
          "12-19-94",    "3600",
          "60",          "GR",
          "24",          "N",
          "1,2,3",       "1",
          "12-31-99",    "5",
          "Z",           "10",
          "20",          "0",
          "1024",        "01-01-70",
          "C:\\BBS",     "C:\\BBS\\GEN",
          "Sam Sysop",   "Joe",
          "00:00",       "Y",
          "Y",           "Y",
          "7",           "0",
          "12-19-94",    "13:00",
          "12:00",       "10",
          "0",           "100",
          "200",         "A test caller",
          "3",           "1"};
}

std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

std::vector<std::string> Split(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(lineEnd, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

// Whether text has the picture's form: each "~" a digit, every other character itself.
bool FitsPicture(const std::string& text, const std::string& picture) {
  if (text.size() != picture.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (picture[i] == '~' ? !digit : text[i] != picture[i]) return false;
  }
  return true;
}

// The date in text where the picture holds kDate.
std::string DateIn(const std::string& text, const std::string& picture) {
  return text.substr(picture.find(kDate), kDate.size());
}

// The dates a run may have written: today when it started or when it ended (midnight between).
std::set<std::string> DatesAround(const std::string& before) {
  return {before, DateText()};
}

// Every table case has a name, used for the test's name and, through PrintTo, when it is printed.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

class ShunnerEndToEnd : public ::testing::Test {
 protected:
  // A DOOR.SYS session: door.cfg naming the drop file, the drop file, sysop.cfg and the list.
  void WriteSession(const std::string& userName, const std::string& mode, const std::string& list,
                    const std::string& dropName = "DOOR.SYS", const std::string& lineEnd = "\r\n") {
    dir.Write("door.cfg", "DOOR.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    doorSys = Joined(DoorSysLines(userName), lineEnd);
    dir.Write(dropName, doorSys);
    dir.Write("sysop.cfg", mode);
    dir.Write("shunner.lst", list);
  }

  DoorOutcome Run(std::vector<std::string> args = {"door.cfg"},
                  CallerLink link = CallerLink::kDescriptor3, bool sysopTerminal = false) {
    DoorProcess run;
    run.args = std::move(args);
    run.link = link;
    run.sysopTerminal = sysopTerminal;
    return RunProcess(std::move(run));
  }

  // Runs the door in the scratch directory; it must end by itself, not by a signal, and leave a
  // caller's terminal with the settings it had.
  DoorOutcome RunProcess(DoorProcess run) {
    run.directory = dir.path();
    dateBefore = DateText();
    DoorOutcome outcome = RunDoorProcess(run);
    EXPECT_FALSE(outcome.timedOut) << outcome.diagnostics;
    EXPECT_EQ(outcome.signal, 0) << outcome.diagnostics;
    EXPECT_TRUE(outcome.callerSawEnd);
    if (run.link == CallerLink::kTerminal) {
      EXPECT_TRUE(SameTerminalSettings(outcome.terminalBefore, outcome.terminalAfter));
    }
    return outcome;
  }

  bool Exists(const std::string& name) const { return fs::exists(dir.path() / name); }

  // The files of the scratch directory, by name.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  void ExpectLockOutFiles(const std::string& userName) {
    EXPECT_EQ(dir.Read("shunner.log"), userName + " was locked out!\r\n");
    std::string flag = dir.Read("bad.bad");
    ASSERT_EQ(flag.size(), 12u) << flag;
    EXPECT_TRUE(DatesAround(dateBefore).contains(flag.substr(0, 10))) << flag;
    EXPECT_EQ(flag.substr(10), "\r\n");
  }

  ScratchDir dir;
  std::string doorSys;
  std::string dateBefore;
};

// The rewritten DOOR.SYS: the lines read, with CR LF, the minutes left on line 19.
void ExpectDoorSysRewritten(const std::string& written, const std::string& userName) {
  ASSERT_TRUE(written.ends_with("\r\n"));
  std::vector<std::string> lines = Split(written, "\r\n");
  std::vector<std::string> expected = DoorSysLines(userName);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 18) continue;
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(lines[i].find('\n'), std::string::npos) << "line " << i + 1;
  }
  EXPECT_TRUE(lines[18] == "60" || lines[18] == "59") << lines[18];
}

// --- A caller who is not on the list -------------------------------------------------------

struct GoodUserCase {
  const char* name;
  CallerLink link;
  std::string dropName;  // as the BBS spelt it; door.cfg says DOOR.SYS
  std::string lineEnd;
};
void PrintTo(const GoodUserCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndGoodUser : public ShunnerEndToEnd,
                                public ::testing::WithParamInterface<GoodUserCase> {};

TEST_P(ShunnerEndToEndGoodUser, SeesOnlyTheClearedScreenAndIsLogged) {
  const GoodUserCase& c = GetParam();
  WriteSession("Joe Caller", "S\r\n", "SYSOP\r\nBad Guy\r\n", c.dropName, c.lineEnd);
  DoorOutcome outcome = Run({"door.cfg"}, c.link);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived, kClear);
  std::string log = dir.Read("shunner.log");
  const std::string picture =
      "Joe Caller entered the door on " + kDate + " at " + kTime + ".\r\nHe's a good user!\r\n";
  ASSERT_TRUE(FitsPicture(log, picture)) << log;
  EXPECT_TRUE(DatesAround(dateBefore).contains(DateIn(log, picture)));
  ExpectDoorSysRewritten(dir.Read(c.dropName), "Joe Caller");
  EXPECT_EQ(Files(), (std::set<std::string>{"door.cfg", c.dropName, "sysop.cfg", "shunner.lst",
                                            "shunner.log"}));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ShunnerEndToEndGoodUser,
    ::testing::Values(GoodUserCase{"SocketDescriptor", CallerLink::kDescriptor3, "DOOR.SYS",
                                   "\r\n"},
                      GoodUserCase{"StdioLowerCaseLfOnly", CallerLink::kStdio, "door.sys", "\n"},
                      GoodUserCase{"CookedTerminal", CallerLink::kTerminal, "DOOR.SYS", "\r\n"}),
    CaseName<GoodUserCase>);

TEST_F(ShunnerEndToEnd, NodesSharingTheLogAppendToIt) {
  WriteSession("Joe Caller", "S", "");
  dir.Write("shunner.log", "Earlier Caller was locked out!\r\n");
  DoorOutcome outcome = Run();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  std::string log = dir.Read("shunner.log");
  EXPECT_TRUE(log.starts_with("Earlier Caller was locked out!\r\nJoe Caller entered the door on "))
      << log;
  EXPECT_TRUE(log.ends_with(".\r\nHe's a good user!\r\n")) << log;
}

// A name from a drop file cannot forge log lines or send terminal controls to the sysop who
// reads the log: its control characters are written as blanks.
TEST_F(ShunnerEndToEnd, ControlCharactersOfTheNameAreLoggedAsBlanks) {
  const std::string name =
      "Joe\x1B[2J\x07"
      "Caller";
  WriteSession(name, "S", "Bad Guy\r\n");
  EXPECT_EQ(Run().exitCode, 0);
  std::string log = dir.Read("shunner.log");
  EXPECT_TRUE(FitsPicture(log, "Joe [2J Caller entered the door on " + kDate + " at " + kTime +
                                   ".\r\nHe's a good user!\r\n"))
      << log;
  fs::remove(dir.path() / "shunner.log");
  WriteSession(name, "S", "Bad Guy\r\n" + name + "\r\n");
  EXPECT_EQ(Run().exitCode, 0);
  EXPECT_EQ(dir.Read("shunner.log"), "Joe [2J Caller was locked out!\r\n");
}

// --- Which list lines match ----------------------------------------------------------------

struct ListCase {
  const char* name;
  std::string list;
  bool listed;
};
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndList : public ShunnerEndToEnd,
                            public ::testing::WithParamInterface<ListCase> {};

TEST_P(ShunnerEndToEndList, ComparesWholeLinesIgnoringOnlyLetterCase) {
  WriteSession("Joe Caller", "S", GetParam().list);
  DoorOutcome outcome = Run();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(Exists("bad.bad"), GetParam().listed);
  EXPECT_EQ(dir.Read("shunner.log").find("He's a good user!") == std::string::npos,
            GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShunnerEndToEndList,
    ::testing::Values(ListCase{"Empty", "", false}, ListCase{"BlankLines", "\r\n\r\n", false},
                      ListCase{"TrailingBlank", "Joe Caller \r\n", false},
                      ListCase{"LeadingBlank", " Joe Caller\r\n", false},
                      ListCase{"NameSplitOverLines", "Joe\r\nCaller\r\n", false},
                      ListCase{"OtherCaseLfOnly", "A\nb\njOE cALLER\n", true},
                      ListCase{"UpperCaseLastLineUnended", "Other\r\nJOE CALLER", true}),
    CaseName<ListCase>);

// --- A listed caller: the fake modem error ---------------------------------------------------

TEST_F(ShunnerEndToEnd, ListedCallerSeesTheFakeModemErrorAndIsFlagged) {
  WriteSession("Joe Caller", "S\r\n", "Someone\r\nJoe Caller\r\nOther\r\n");
  DoorOutcome outcome = Run();

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_TRUE(outcome.callerReceived.starts_with(kClear));
  EXPECT_EQ(outcome.callerReceived.find("SysOp"), std::string::npos);
  CallerScreen screen;
  screen.Feed(outcome.callerReceived);
  EXPECT_EQ(screen.Text(), std::string(13, '\n') + std::string(22, ' ') + kFakeError + "\n");
  for (int col = 23; col < 23 + static_cast<int>(kFakeError.size()); ++col) {
    EXPECT_EQ(screen.Foreground(14, col), 12) << col;
    EXPECT_TRUE(screen.Blinking(14, col)) << col;
  }
  EXPECT_EQ(screen.Bells(), 1);
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

// The caller on a cooked pseudo-terminal, as BBS software hands it over: what the caller types
// while the door pauses (Ctrl-C, Ctrl-\, Ctrl-S and a few letters) is neither a signal, nor a
// stop of the output, nor echoed; the door ends as always and the terminal gets its settings back.
TEST_F(ShunnerEndToEnd, ACallersControlKeysOnACookedTerminalDoNotEndTheDoor) {
  WriteSession("Joe Caller", "S\r\n", "Joe Caller\r\n");
  DoorProcess run;
  run.args = {"door.cfg"};
  run.link = CallerLink::kTerminal;
  run.callerTypesOnceAnswered = "\x03\x1c\x13hello\r";
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_TRUE(outcome.callerReceived.starts_with(kClear)) << outcome.callerReceived;
  EXPECT_EQ(outcome.callerReceived.find("hello"), std::string::npos) << outcome.callerReceived;
  EXPECT_EQ(outcome.callerReceived.find('^'), std::string::npos);  // no echoed ^C either
  CallerScreen screen;
  screen.Feed(outcome.callerReceived);
  EXPECT_EQ(screen.Row(14), std::string(22, ' ') + kFakeError);
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

// Every way out of the door gives the caller's terminal its settings back: the error report, a
// hang-up signal, and a fatal signal the door does not handle (which still ends the door by that
// signal).
TEST_F(ShunnerEndToEnd, EveryWayOutGivesTheCallersTerminalItsSettingsBack) {
  struct Case {
    const char* name;
    const char* sysopCfg;
    int signal;  // sent from outside once the link is open
    int endedBy;
  } cases[] = {
      {"error report", "C\r\n", 0, 0},
      {"hang-up signal", "S\r\n", SIGHUP, 0},
      {"fatal signal", "S\r\n", SIGQUIT, SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSession("Joe Caller", c.sysopCfg, "Joe Caller\r\n");
    DoorProcess run;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.link = CallerLink::kTerminal;
    run.signalOnceAnswered = c.signal;
    DoorOutcome outcome = RunDoorProcess(run);
    EXPECT_FALSE(outcome.timedOut) << outcome.diagnostics;
    EXPECT_EQ(outcome.signal, c.endedBy) << outcome.diagnostics;
    EXPECT_TRUE(SameTerminalSettings(outcome.terminalBefore, outcome.terminalAfter));
  }
}

// A SIGINT from outside, while the door pauses before the fake error, counts as the caller gone:
// the session ends at once, with the drop file written back, and the error is never sent.
TEST_F(ShunnerEndToEnd, AnInterruptFromOutsideEndsTheSessionWithTheDropFileWritten) {
  WriteSession("Joe Caller", "S\r\n", "Joe Caller\r\n");
  DoorProcess run;
  run.args = {"door.cfg"};
  run.signalOnceAnswered = SIGINT;
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived.find(kFakeError), std::string::npos);
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

struct ModeCase {
  const char* name;
  std::string sysopCfg;
};
void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndFakeErrorModes : public ShunnerEndToEnd,
                                      public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ShunnerEndToEndFakeErrorModes, EveryModeButCGivesTheFakeError) {
  WriteSession("Joe Caller", GetParam().sysopCfg, "JOE CALLER\r\n");
  DoorOutcome outcome = Run();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  CallerScreen screen;
  screen.Feed(outcome.callerReceived);
  EXPECT_EQ(screen.Row(14), std::string(22, ' ') + kFakeError);
  ExpectLockOutFiles("Joe Caller");
}

INSTANTIATE_TEST_SUITE_P(Modes, ShunnerEndToEndFakeErrorModes,
                         ::testing::Values(ModeCase{"LowerCaseS", "s"},
                                           ModeCase{"OtherLetter", "X,WARN.ANS\r\n"},
                                           ModeCase{"EmptyItem", ",WARN.ANS\r\n"},
                                           ModeCase{"QuotedS", "\"S\"\n"}),
                         CaseName<ModeCase>);

// Whether a UTF-8 terminal fed `bytes` showed `text` at some moment (the door's last screen may
// scroll by a line when the terminal is handed back).
bool EverShowed(const std::string& bytes, const std::string& text) {
  constexpr std::size_t kChunk = 32;
  CallerScreen screen(25, 80, /*utf8=*/true);
  for (std::size_t i = 0; i < bytes.size(); i += kChunk) {
    screen.Feed(std::string_view(bytes).substr(i, kChunk));
    if (screen.Text().find(text) != std::string::npos) return true;
  }
  return false;
}

// The sysop's own screen, on a pseudo-terminal: the notice and the status line show there.
TEST_F(ShunnerEndToEnd, SysopTerminalShowsTheNoticeAndTheStatusLine) {
  WriteSession("Joe Caller", "S", "Joe Caller\r\n");
  DoorOutcome outcome = Run({"door.cfg"}, CallerLink::kDescriptor3, /*sysopTerminal=*/true);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived.find("SysOp"), std::string::npos);
  const std::string& local = outcome.sysopReceived;
  EXPECT_TRUE(EverShowed(local, kSysopNotice + " We are pausing the door here"));
  EXPECT_TRUE(EverShowed(local, "for 5 seconds to make it look like something has happened."));
  EXPECT_TRUE(EverShowed(local, "Now we're telling the user there is a problem...."));
  EXPECT_TRUE(EverShowed(local, std::string(22, ' ') + kFakeError));
  EXPECT_TRUE(EverShowed(local, "1 (38400E) Joe Caller           Shunner v2.20"));
  ExpectLockOutFiles("Joe Caller");
}

// A local test run ("LOCAL" in any case): the caller is the sysop, whom a SYSOP line locks out.
TEST_F(ShunnerEndToEnd, LocalRunLocksOutAListedSysop) {
  dir.Write("sysop.cfg", "S\r\n");
  dir.Write("shunner.lst", "Bad Guy\r\nSYSOP\r\n");
  DoorOutcome outcome = Run({"local"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived, "");
  ExpectLockOutFiles("SysOp");
  EXPECT_EQ(Files(), (std::set<std::string>{"sysop.cfg", "shunner.lst", "shunner.log", "bad.bad"}));
}

// --- Failures: the error log, the link released, the drop file untouched --------------------

struct FailureCase {
  const char* name;
  const char* remove;  // a file of the session to take away
  const char* sysopCfg;
  int code;
  int location;
  bool logCreated;        // "shunner.log" was opened for appending before the failure
  const char* fifo = "";  // a file of the session to put a FIFO in place of
};
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndFailure : public ShunnerEndToEnd,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShunnerEndToEndFailure, EndsThroughTheErrorLog) {
  const FailureCase& c = GetParam();
  WriteSession("Joe Caller", c.sysopCfg, "Joe Caller\r\n");
  if (*c.remove) fs::remove(dir.path() / c.remove);
  if (std::string(c.name) == "LogIsADirectory") fs::create_directory(dir.path() / "shunner.log");
  if (*c.fifo) {
    fs::remove(dir.path() / c.fifo);
    ASSERT_EQ(mkfifo((dir.path() / c.fifo).c_str(), 0644), 0);
  }
  DoorOutcome outcome = Run();

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  std::string err = dir.Read("LINTEL.ERR");
  std::string picture = "Lintel: ERROR #  " + std::to_string(c.code) + "  in Line " +
                        std::to_string(c.location) + "  ON " + kDate + " AT " + kTime + "\r\n";
  ASSERT_TRUE(FitsPicture(err, picture)) << err << outcome.diagnostics;
  EXPECT_TRUE(DatesAround(dateBefore).contains(DateIn(err, picture)));
  if (std::string(c.remove) != "DOOR.SYS" && std::string(c.fifo) != "DOOR.SYS") {
    EXPECT_EQ(dir.Read("DOOR.SYS"), doorSys);
  }
  EXPECT_FALSE(Exists("bad.bad"));
  EXPECT_EQ(Exists("shunner.log"), c.logCreated);
  // Nothing reached the caller but, once the door got that far, the cleared screen.
  EXPECT_TRUE(outcome.callerReceived.empty() || outcome.callerReceived == kClear)
      << outcome.callerReceived;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShunnerEndToEndFailure,
    ::testing::Values(FailureCase{"NoDoorConfig", "door.cfg", "S", 53, 0, false},
                      FailureCase{"NoDoorSys", "DOOR.SYS", "S", 53, 30, false},
                      FailureCase{"NoSysopCfg", "sysop.cfg", "S", 53, 0, false},
                      FailureCase{"EmptySysopCfg", "", "\r\n", 62, 0, false},
                      FailureCase{"ModeCWithoutAFile", "", "C\r\n", 62, 0, false},
                      FailureCase{"NoList", "shunner.lst", "S", 53, 0, true},
                      FailureCase{"LogIsADirectory", "", "S", 75, 0, true},
                      // Nothing that is not a regular file is opened, so none of them can block.
                      FailureCase{"ConfigIsAFifo", "", "S", 75, 0, false, "door.cfg"},
                      FailureCase{"DoorSysIsAFifo", "", "S", 75, 30, false, "DOOR.SYS"},
                      FailureCase{"SysopCfgIsAFifo", "", "S", 75, 0, false, "sysop.cfg"},
                      FailureCase{"ListIsAFifo", "", "S", 75, 0, true, "shunner.lst"},
                      FailureCase{"LogIsAFifo", "", "S", 75, 0, true, "shunner.log"}),
    CaseName<FailureCase>);

// --- Mode C: the sysop's file for a listed caller -------------------------------------------

const std::string kEnterPrompt = "Press <ENTER> to Continue";

// Mode C shows the sysop's file from the top of the screen, then the press-Enter prompt; the
// caller's key ends the session as always.
TEST_F(ShunnerEndToEnd, ModeCShowsTheFileThenWaitsForEnter) {
  WriteSession("Joe Caller", "c,WARN.ANS\r\n", "Joe Caller\r\n");
  dir.Write("warn.ans", "Go away.\r\nAnd stay away.\r\n");
  DoorProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kEnterPrompt, .callerTypes = "\r"}};
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.stepsDone, 1u);
  EXPECT_NE(outcome.callerReceived.find("Go away.\0\r\nAnd stay away.\0\r\n"s), std::string::npos);
  CallerScreen screen;
  screen.Feed(outcome.callerReceived);
  EXPECT_EQ(screen.Row(1), "Go away.");
  EXPECT_EQ(screen.Row(2), "And stay away.");
  EXPECT_EQ(screen.Row(23), "");  // the prompt leaves no trace
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

// A drop file that a crashed BBS left empty: "Input Past End" at the format's location, no
// caller run without a name, nothing written. An empty USERINFO.DAT beside a DOOR.SYS that names
// a listed caller must not let that caller through under an empty name either.
TEST_F(ShunnerEndToEnd, AnEmptyDropFileEndsWithInputPastEndAndWritesNothing) {
  const std::pair<const char*, const char*> cases[] = {{"DOOR.SYS", "30"}, {"USERINFO.DAT", "75"}};
  for (const auto& [empty, location] : cases) {
    SCOPED_TRACE(empty);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    WriteSession("Bad Guy", "S", "Bad Guy\r\n");
    dir.Write("door.cfg", std::string(empty) + "\r\nTest BBS\r\nSam\r\nSysop\r\n");
    dir.Write(empty, "");
    std::set<std::string> before = Files();
    DoorOutcome outcome = Run();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
    EXPECT_EQ(outcome.callerReceived, "");
    EXPECT_TRUE(FitsPicture(dir.Read("LINTEL.ERR"), "Lintel: ERROR #  62  in Line " +
                                                        std::string(location) + "  ON " + kDate +
                                                        " AT " + kTime + "\r\n"))
        << dir.Read("LINTEL.ERR");
    before.insert("LINTEL.ERR");
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(dir.Read(empty), "");
  }
}

// A drop-file name the framework does not know: a notice for the sysop and nothing written.
TEST_F(ShunnerEndToEnd, UnknownDropFileWritesNothing) {
  WriteSession("Joe Caller", "S", "Joe Caller\r\n");
  dir.Write("door.cfg", "C:\\BBS\\MYDROP.TXT\r\nTest BBS\r\nSam\r\nSysop\r\n");
  std::set<std::string> before = Files();
  DoorOutcome outcome = Run();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived, "");
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(dir.Read("DOOR.SYS"), doorSys);
}

}  // namespace
}  // namespace lintel::testing
