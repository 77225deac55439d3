// Shunner run as BBS software runs it: the built door in a scratch directory, the caller on a
// socket, a telnet connection or a cooked terminal, answering the prompts, hanging up or sending
// what no terminal would, or on a link that cannot be opened, and the caller's screen, the door's
// files, its standard error and its exit status checked afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/serial_link.h"
#include "loopback_port.h"
#include "shunner_process.h"
#include "terminal_settings.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kClear = "\x1b[1;37;40m\x1b[2J\x1b[H";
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
    ShunnerProcess run;
    run.args = std::move(args);
    run.link = link;
    run.sysopTerminal = sysopTerminal;
    return RunProcess(std::move(run));
  }

  // Runs the door in the scratch directory; it must play every step, end by itself, not by a
  // signal, and leave a caller's terminal (unless the caller hung it up) with the settings it had.
  DoorOutcome RunProcess(DoorProcess run) {
    run.directory = dir.path();
    dateBefore = DateText();
    DoorOutcome outcome = RunDoorProcess(run);
    EXPECT_FALSE(outcome.timedOut) << outcome.diagnostics;
    EXPECT_EQ(outcome.signal, 0) << outcome.diagnostics;
    EXPECT_TRUE(outcome.callerSawEnd);
    EXPECT_EQ(outcome.stepsDone, run.steps.size()) << outcome.callerReceived;
    const bool hungUp = std::any_of(run.steps.begin(), run.steps.end(),
                                    [](const DoorStep& step) { return step.hangUp; });
    if (run.link == CallerLink::kTerminal && !hungUp) {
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

// logrotate renames the logs between runs (the door opens a log for each append and holds none
// open): the next visit and the next failure create them afresh, and the rotated ones stay as
// they were.
TEST_F(ShunnerEndToEnd, LogsRotatedAwayAreCreatedAfresh) {
  auto visitAndFail = [&] {
    WriteSession("Joe Caller", "S", "");
    EXPECT_EQ(Run().exitCode, 0);
    fs::remove(dir.path() / "DOOR.SYS");  // the next run fails: error 53
    EXPECT_EQ(Run().exitCode, 0);
  };
  const std::string visit =
      "Joe Caller entered the door on " + kDate + " at " + kTime + ".\r\nHe's a good user!\r\n";
  const std::string failure =
      "Lintel: ERROR #  53  in Line 30  ON " + kDate + " AT " + kTime + "\r\n";
  visitAndFail();
  fs::rename(dir.path() / "shunner.log", dir.path() / "shunner.log.1");
  fs::rename(dir.path() / "LINTEL.ERR", dir.path() / "LINTEL.ERR.1");
  const std::string rotatedLog = dir.Read("shunner.log.1");
  const std::string rotatedErrors = dir.Read("LINTEL.ERR.1");
  visitAndFail();
  EXPECT_TRUE(FitsPicture(dir.Read("shunner.log"), visit)) << dir.Read("shunner.log");
  EXPECT_TRUE(FitsPicture(dir.Read("LINTEL.ERR"), failure)) << dir.Read("LINTEL.ERR");
  EXPECT_TRUE(FitsPicture(rotatedLog, visit)) << rotatedLog;
  EXPECT_EQ(dir.Read("shunner.log.1"), rotatedLog);
  EXPECT_EQ(dir.Read("LINTEL.ERR.1"), rotatedErrors);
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
  WriteSession(name, "S,0", "Bad Guy\r\n" + name + "\r\n");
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
  WriteSession("Joe Caller", "S,0", GetParam().list);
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
  WriteSession("Joe Caller", "S,0\r\n", "Someone\r\nJoe Caller\r\nOther\r\n");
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
  WriteSession("Joe Caller", "S,0\r\n", "Joe Caller\r\n");
  ShunnerProcess run;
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
    ShunnerProcess run;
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
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.signalOnceAnswered = SIGINT;
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived.find(kFakeError), std::string::npos);
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

// Hang-up signals at the two ends of the program, from a Shunner that sends them to itself, with a
// caller who is not on the list: one that comes before main (BBS software that hangs up the moment
// it started the door) counts as the caller gone, so the session ends at once with the drop file
// written back, before the list is looked at; one that comes while the program exits, after the
// session ended (BBS software that hangs up once the door has closed the connection), changes
// nothing: the caller was logged and the exit status is the session's own.
TEST_F(ShunnerEndToEnd, HangUpSignalsBeforeMainAndWhileTheProgramExits) {
  for (const std::string at : {"start", "exit"}) {
    for (int signal : kHangUpSignals) {
      SCOPED_TRACE(at + " " + strsignal(signal));
      WriteSession("Joe Caller", "S,0\r\n", "Someone Else\r\n");
      dir.Write("shunner.log", "");
      ShunnerProcess run;
      run.program = SIGNALLED_SHUNNER_PATH;
      run.args = {"door.cfg"};
      run.env = {{"LINTEL_TEST_SIGNAL", std::to_string(signal)}, {"LINTEL_TEST_SIGNAL_AT", at}};
      DoorOutcome outcome = RunProcess(run);

      EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
      EXPECT_EQ(dir.Read("shunner.log").find("He's a good user!") != std::string::npos,
                at == "exit");
      EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
      ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
      EXPECT_FALSE(Exists("LINTEL.ERR"));
    }
  }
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
                         ::testing::Values(ModeCase{"LowerCaseS", "s,0"},
                                           ModeCase{"OtherLetter", "X,WARN.ANS\r\n"},
                                           ModeCase{"EmptyItem", ",WARN.ANS\r\n"},
                                           ModeCase{"QuotedS", "\"S\",0\n"}),
                         CaseName<ModeCase>);

// The fake error stays on the caller's screen for the seconds of sysop.cfg's second item (3 when
// it is missing or no whole number) before the caller goes back to the BBS.
struct HoldCase {
  const char* name;
  std::string sysopCfg;
  int seconds;
};
void PrintTo(const HoldCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndHold : public ShunnerEndToEnd,
                            public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ShunnerEndToEndHold, TheFakeErrorStaysUpForTheHold) {
  WriteSession("Joe Caller", GetParam().sysopCfg, "Joe Caller\r\n");
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kFakeError}};
  DoorOutcome outcome = RunProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  ASSERT_TRUE(outcome.exitAfterLastStep);
  const auto hold = std::chrono::seconds(GetParam().seconds);
  EXPECT_GE(*outcome.exitAfterLastStep, hold - std::chrono::milliseconds(250));
  EXPECT_LT(*outcome.exitAfterLastStep, hold + std::chrono::milliseconds(1500));
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

INSTANTIATE_TEST_SUITE_P(
    Holds, ShunnerEndToEndHold,
    ::testing::Values(HoldCase{"Default", "S\r\n", 3}, HoldCase{"None", "S,0\r\n", 0},
                      HoldCase{"Seven", "S,7\r\n", 7}, HoldCase{"OnTheNextLine", "S\r\n1\r\n", 1},
                      HoldCase{"NotANumber", "S,x\r\n", 3}, HoldCase{"Negative", "S,-2\r\n", 3},
                      HoldCase{"FileNameLeftFromModeC", "S,WARN.ANS\r\n", 3}),
    CaseName<HoldCase>);

// A caller who hangs up while the error is held is handed back at once, the drop file written.
TEST_F(ShunnerEndToEnd, AHangUpDuringTheHoldEndsItAtOnce) {
  WriteSession("Joe Caller", "S,30\r\n", "Joe Caller\r\n");
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kFakeError, .hangUp = true}};
  DoorOutcome outcome = RunProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  ASSERT_TRUE(outcome.exitAfterHangUp);
  EXPECT_LT(*outcome.exitAfterHangUp, std::chrono::seconds(2));
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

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
  WriteSession("Joe Caller", "S,0", "Joe Caller\r\n");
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
  dir.Write("sysop.cfg", "S,0\r\n");
  dir.Write("shunner.lst", "Bad Guy\r\nSYSOP\r\n");
  DoorOutcome outcome = Run({"local"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived, "");
  ExpectLockOutFiles("SysOp");
  EXPECT_EQ(Files(), (std::set<std::string>{"sysop.cfg", "shunner.lst", "shunner.log", "bad.bad"}));
}

// --- Failures: the error log, the link released, the drop file untouched --------------------

// A link that cannot be opened: a port that takes no connection, a descriptor the BBS did not
// hand down (a wrapper for Socket I/O left in place under Standard I/O), or a DOOR32.SYS that
// gives a remote caller no descriptor (comm type 2 beside the handle -1, as for an SSH caller).
// The door still checks the list and logs the visit, a listed caller's flag file included, and
// then ends through the error log, its detail on standard error and on the sysop's screen, the
// drop file untouched.
enum class Unreachable { kRefusingPort, kDescriptorNotOpen, kDoor32SysWithoutHandle };
struct UnreachableCase {
  const char* name;
  Unreachable link;
  bool listed;
};
void PrintTo(const UnreachableCase& c, std::ostream* out) {
  *out << c.name;
}

class ShunnerEndToEndUnreachable : public ShunnerEndToEnd,
                                   public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(ShunnerEndToEndUnreachable, RecordsTheVisitAndEndsThroughTheErrorLog) {
  const UnreachableCase& c = GetParam();
  WriteSession("Joe Caller", "S,0", c.listed ? "Joe Caller\r\n" : "Bad Guy\r\n");
  std::string dropFile = "DOOR.SYS";
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.sysopTerminal = true;
  std::string location = "0";
  std::string detail;
  switch (c.link) {
    case Unreachable::kRefusingPort:
      run.env["LINTEL_LINK"] = "tcp:" + RefusingLoopbackAddress();
      detail = "LINTEL_LINK=" + run.env["LINTEL_LINK"] + ": ";
      break;
    case Unreachable::kDescriptorNotOpen:
      run.env["LINTEL_LINK"] = "fd:9";
      detail = "LINTEL_LINK=fd:9: ";
      break;
    case Unreachable::kDoor32SysWithoutHandle:
      dropFile = "DOOR32.SYS";
      dir.Write("door.cfg", "DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
      dir.Write(dropFile,
                "2\r\n-1\r\n38400\r\nTest BBS\r\n7\r\nJoe Caller\r\nJoe\r\n30\r\n55\r\n1\r\n1\r\n");
      run.unset = {"LINTEL_LINK"};
      location = "32";
      detail =
          "set LINTEL_LINK to the caller's link: DOOR32.SYS names comm type 2 beside handle -1, "
          "no open socket or terminal";
      break;
  }
  const std::string dropFileBefore = dir.Read(dropFile);
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  std::string err = dir.Read("LINTEL.ERR");
  const std::string picture =
      "Lintel: ERROR #  68  in Line " + location + "  ON " + kDate + " AT " + kTime + "\r\n";
  EXPECT_TRUE(FitsPicture(err, picture)) << err;
  EXPECT_TRUE(outcome.diagnostics.starts_with("Shunner: Device unavailable (ERROR # 68 in Line " +
                                              location + "): " + detail))
      << outcome.diagnostics;
  EXPECT_EQ(std::count(outcome.diagnostics.begin(), outcome.diagnostics.end(), '\n'), 1)
      << outcome.diagnostics;
  EXPECT_TRUE(EverShowed(outcome.sysopReceived, detail.substr(0, 40)));
  if (c.link == Unreachable::kRefusingPort) {
    EXPECT_TRUE(EverShowed(outcome.sysopReceived, "Connection refused"));
  }
  EXPECT_EQ(outcome.callerReceived, "");
  EXPECT_EQ(dir.Read(dropFile), dropFileBefore);
  if (c.listed) {
    ExpectLockOutFiles("Joe Caller");
  } else {
    std::vector<std::string> log = Split(dir.Read("shunner.log"), "\r\n");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(
        FitsPicture(log[0], "Joe Caller entered the door on " + kDate + " at " + kTime + "."))
        << log[0];
    EXPECT_EQ(log[1], "He's a good user!");
    EXPECT_FALSE(Exists("bad.bad"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ShunnerEndToEndUnreachable,
    ::testing::Values(
        UnreachableCase{"ListedCallerPortRefuses", Unreachable::kRefusingPort, true},
        UnreachableCase{"ListedCallerDescriptorNotOpen", Unreachable::kDescriptorNotOpen, true},
        UnreachableCase{"ListedCallerDoor32SysWithoutHandle", Unreachable::kDoor32SysWithoutHandle,
                        true},
        UnreachableCase{"GoodUserPortRefuses", Unreachable::kRefusingPort, false},
        UnreachableCase{"GoodUserDescriptorNotOpen", Unreachable::kDescriptorNotOpen, false}),
    CaseName<UnreachableCase>);

struct FailureCase {
  const char* name;
  const char* remove;  // a file of the session to take away
  const char* sysopCfg;
  int code;
  int location;
  bool logCreated;         // "shunner.log" was opened for appending before the failure
  const char* fifo = "";   // a file of the session to put a FIFO in place of
  const char* names = "";  // what the detail on standard error names: the file that failed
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
  // Headless, standard error is where the sysop learns what failed: one line, in the BBS's log.
  const std::string numbers =
      " (ERROR # " + std::to_string(c.code) + " in Line " + std::to_string(c.location) + "): ";
  EXPECT_TRUE(outcome.diagnostics.starts_with("Shunner: ")) << outcome.diagnostics;
  EXPECT_NE(outcome.diagnostics.find(numbers), std::string::npos) << outcome.diagnostics;
  EXPECT_NE(outcome.diagnostics.find(c.names, outcome.diagnostics.find(numbers)), std::string::npos)
      << outcome.diagnostics;
  EXPECT_EQ(std::count(outcome.diagnostics.begin(), outcome.diagnostics.end(), '\n'), 1)
      << outcome.diagnostics;
  EXPECT_TRUE(outcome.diagnostics.ends_with("\n")) << outcome.diagnostics;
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
    ::testing::Values(
        FailureCase{"NoDoorConfig", "door.cfg", "S", 53, 0, false, "", "DOOR.CFG"},
        FailureCase{"NoDoorSys", "DOOR.SYS", "S", 53, 30, false, "", "DOOR.SYS"},
        FailureCase{"NoSysopCfg", "sysop.cfg", "S", 53, 0, false, "", "sysop.cfg"},
        FailureCase{"EmptySysopCfg", "", "\r\n", 62, 0, false, "", "sysop.cfg"},
        FailureCase{"ModeCWithoutAFile", "", "C\r\n", 62, 0, false, "", "sysop.cfg"},
        FailureCase{"NoList", "shunner.lst", "S", 53, 0, true, "", "shunner.lst"},
        FailureCase{"LogIsADirectory", "", "S", 75, 0, true, "", "shunner.log"},
        // Nothing that is not a regular file is opened, so none of them can block.
        FailureCase{"ConfigIsAFifo", "", "S", 75, 0, false, "door.cfg", "door.cfg"},
        FailureCase{"DoorSysIsAFifo", "", "S", 75, 30, false, "DOOR.SYS", "DOOR.SYS"},
        FailureCase{"SysopCfgIsAFifo", "", "S", 75, 0, false, "sysop.cfg", "sysop.cfg"},
        FailureCase{"ListIsAFifo", "", "S", 75, 0, true, "shunner.lst", "shunner.lst"},
        FailureCase{"LogIsAFifo", "", "S", 75, 0, true, "shunner.log", "shunner.log"}),
    CaseName<FailureCase>);

// --- Mode C: the sysop's file for a listed caller -------------------------------------------

// The prompts as the caller's text shows them, and their ends as they stand in the bytes (the
// markup's colour changes break up the rest).
const std::string kPagingPrompt = "Press <ENTER> to Continue or <E> to Exit";
const std::string kEnterPrompt = "Press <ENTER> to Continue";
const std::string kPagingPromptEnd = "> to Exit ";
const std::string kEnterPromptEnd = "> to Continue \x1b";

// "Line 1" to "Line n", CR LF after each.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// Where the n-th (1-based) occurrence of text ends in bytes, or npos.
std::size_t EndOf(const std::string& bytes, const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = bytes.find(text, at);
    if (at == std::string::npos) return at;
    at += text.size();
  }
  return at;
}

// A caller's screen fed the bytes a caller received, piece by piece.
class ScreenAsItStood {
 public:
  explicit ScreenAsItStood(const std::string& bytes) : bytes_(bytes) {}
  // Feeds the bytes up to `end`; returns the screen.
  const CallerScreen& Upto(std::size_t end) {
    EXPECT_NE(end, std::string::npos);
    end = std::min(end, bytes_.size());
    screen_.Feed(bytes_.substr(fed_, end - fed_));
    fed_ = std::max(fed_, end);
    return screen_;
  }

 private:
  const std::string& bytes_;
  std::size_t fed_ = 0;
  CallerScreen screen_;
};

void ExpectRows(const CallerScreen& screen, int firstLine, int lastLine) {
  for (int row = 1; row <= lastLine - firstLine + 1; ++row)
    EXPECT_EQ(screen.Row(row), "Line " + std::to_string(firstLine + row - 1)) << "row " << row;
}

// A listed caller pages through the sysop's file of 50 lines: Enter at the first page's prompt,
// E at the second's; then the press-Enter prompt, and the caller's Enter ends the session.
TEST_F(ShunnerEndToEnd, ModeCPagesTheFileUntilTheCallerStopsIt) {
  WriteSession("Joe Caller", "c,WARN.TXT\r\n", "Joe Caller\r\n");
  dir.Write("warn.txt", NumberedLines(50));
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kPagingPrompt, .callerTypes = "\r"},
               {.waitFor = kPagingPrompt, .callerTypes = "E"},
               {.waitFor = kEnterPrompt, .seen = Seen::kScreen, .callerTypes = "\r"}};
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  const std::string& bytes = outcome.callerReceived;
  EXPECT_NE(bytes.find("Line 1\0\r\nLine 2\0\r\n"s), std::string::npos);
  EXPECT_EQ(bytes.find("Line 43"), std::string::npos);
  EXPECT_EQ(EndOf(bytes, kPagingPromptEnd, 3), std::string::npos);
  ScreenAsItStood screen(bytes);
  const std::string pagingRow = std::string(19, ' ') + kPagingPrompt;
  {
    SCOPED_TRACE("first page");
    const CallerScreen& shown = screen.Upto(EndOf(bytes, kPagingPromptEnd, 1));
    ExpectRows(shown, 1, 21);
    EXPECT_EQ(shown.Row(22), "");
    EXPECT_EQ(shown.Row(23), pagingRow);
  }
  {
    SCOPED_TRACE("second page");
    const CallerScreen& shown = screen.Upto(EndOf(bytes, kPagingPromptEnd, 2));
    ExpectRows(shown, 22, 42);
    EXPECT_EQ(shown.Row(23), pagingRow);
  }
  {
    SCOPED_TRACE("the press-Enter prompt below the second page");
    const CallerScreen& shown = screen.Upto(EndOf(bytes, kEnterPromptEnd, 1));
    ExpectRows(shown, 22, 42);
    EXPECT_EQ(shown.Row(23), std::string(26, ' ') + kEnterPrompt);
  }
  EXPECT_EQ(screen.Upto(bytes.size()).Row(23), "");  // the prompt leaves no trace
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

// ANSI art (cursor movement in it) goes out whole: its lines joined, one NUL after them, no
// paging although it has more than 21 lines; the caller's terminal draws it where it moves to.
TEST_F(ShunnerEndToEnd, ModeCSendsAnsiArtAsOneBlock) {
  WriteSession("Joe Caller", "C\r\nWARN.ANS\r\n", "Joe Caller\r\n");
  const std::vector<std::string> lines = {"\x1b[s\x1b[2;10H+--+", "\x1b[4D\x1b[B|Hi|",
                                          "\x1b[4D\x1b[B+==+"};
  std::string art = Joined(lines, "\r\n");
  std::string joined = lines[0] + lines[1] + lines[2];
  for (int i = 0; i < 27; ++i) {
    art += "\x1b[C\r\n";
    joined += "\x1b[C";
  }
  dir.Write("WARN.ANS", art);
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kEnterPrompt, .callerTypes = "\r"}};
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  const std::string& bytes = outcome.callerReceived;
  EXPECT_NE(bytes.find(joined + '\0'), std::string::npos);
  EXPECT_EQ(bytes.find(kPagingPromptEnd), std::string::npos);
  ScreenAsItStood screen(bytes);
  const CallerScreen& shown = screen.Upto(EndOf(bytes, kEnterPromptEnd, 1));
  EXPECT_EQ(shown.Row(2), std::string(9, ' ') + "+--+");
  EXPECT_EQ(shown.Row(3), std::string(9, ' ') + "|Hi|");
  EXPECT_EQ(shown.Row(4), std::string(9, ' ') + "+==+");
  EXPECT_EQ(shown.Row(23), std::string(26, ' ') + kEnterPrompt);
  ExpectLockOutFiles("Joe Caller");
}

// A caller on a UTF-8 terminal (LINTEL_CHARSET=utf8) sees the box drawing and blocks of the
// sysop's ANSI file as the code page shows them. At the prompt the caller types an accented
// letter, a character the code page lacks and a sequence cut short: none of them takes the Enter
// after it along, which ends the session.
TEST_F(ShunnerEndToEnd, ModeCShowsAUtf8CallerTheBoxDrawing) {
  WriteSession("Joe Caller", "C,WARN.ANS\r\n", "Joe Caller\r\n");
  dir.Write("WARN.ANS",
            "\x1b[1;33m\xc9\xcd\xcd\xbb\r\n\xba\xdb\xb1\xba\r\n\xc8\xcd\xcd\xbc\x1b[0m\r\n");
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.env = {{"LINTEL_CHARSET", "utf8"}};
  run.steps = {{.waitFor = kEnterPrompt, .callerTypes = "\u00e9\u20ac\xc3\r"}};
  DoorOutcome outcome = RunProcess(run);

  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  const std::string& bytes = outcome.callerReceived;
  CallerScreen screen(25, 80, /*utf8=*/true);
  screen.Feed(std::string_view(bytes).substr(0, EndOf(bytes, kEnterPromptEnd, 1)));
  EXPECT_NE(screen.Text().find(
                "\u2554\u2550\u2550\u2557\n\u2551\u2588\u2592\u2551\n\u255a\u2550\u2550\u255d"),
            std::string::npos)
      << screen.Text();
  EXPECT_EQ(screen.Row(23), std::string(26, ' ') + kEnterPrompt);
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

// The same caller on every link a BBS uses, including a port the door connects to. Telnet: the
// client takes the door's offers (DO ECHO, DO SUPPRESS-GO-AHEAD) and makes its own (WILL
// TERMINAL-TYPE, WILL NAWS, DO BINARY), which the door refuses once each, answering none of the
// answers; the client's Enter is CR NUL or CR LF.
struct LinkCase {
  const char* name;
  CallerLink link;
  std::string enter;
};
void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kIac = "\xff";
const std::string kClientOffers = kIac + "\xfb\x18" + kIac + "\xfb\x1f" + kIac + "\xfd" + '\0';

class ShunnerEndToEndLinks : public ShunnerEndToEnd,
                             public ::testing::WithParamInterface<LinkCase> {
 protected:
  DoorProcess ModeCRun(std::vector<DoorStep> steps) {
    WriteSession("Joe Caller", "C,WARN.TXT\r\n", "Joe Caller\r\n");
    dir.Write("WARN.TXT", NumberedLines(30));
    ShunnerProcess run;
    run.args = {"door.cfg"};
    run.link = GetParam().link;
    if (run.link == CallerLink::kTelnet3) run.callerTypes = kClientOffers;
    run.steps = std::move(steps);
    return run;
  }

  // The door's negotiation: its two offers and one refusal of each of the client's.
  void ExpectTelnetNegotiation(const DoorOutcome& outcome) {
    if (GetParam().link != CallerLink::kTelnet3) return;
    std::vector<std::string> commands = outcome.telnetCommands;
    std::sort(commands.begin(), commands.end());
    std::vector<std::string> expected = {kIac + "\xfb\x01", kIac + "\xfb\x03", kIac + "\xfc" + '\0',
                                         kIac + "\xfe\x18", kIac + "\xfe\x1f"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(commands, expected);
  }
};

// A key at the paging prompt goes on to the next page; Enter at the press-Enter prompt ends the
// session. A terminal in its cooked settings would have echoed the key and turned Enter into a
// line feed, which ends nothing.
TEST_P(ShunnerEndToEndLinks, TheCallersKeysAnswerThePrompts) {
  DoorOutcome outcome = RunProcess(ModeCRun(
      {{.waitFor = kPagingPrompt, .callerTypes = "q"},
       {.waitFor = kEnterPrompt, .seen = Seen::kScreen, .callerTypes = GetParam().enter}}));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_NE(outcome.callerReceived.find("Line 30\0\r\n"s), std::string::npos);
  EXPECT_EQ(outcome.callerReceived.find('q'), std::string::npos);  // nothing echoed
  ExpectTelnetNegotiation(outcome);
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
}

// A caller who hangs up at the prompt: the session ends at once, the drop file written once.
TEST_P(ShunnerEndToEndLinks, ACallerWhoHangsUpAtThePromptIsHandedBack) {
  DoorOutcome outcome = RunProcess(ModeCRun({{.waitFor = kPagingPrompt, .hangUp = true}}));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  ASSERT_TRUE(outcome.exitAfterHangUp);
  EXPECT_LT(*outcome.exitAfterHangUp, std::chrono::seconds(2));
  ExpectLockOutFiles("Joe Caller");
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
  EXPECT_EQ(outcome.filesWritten["shunner.log"], 1);
  EXPECT_FALSE(Exists("LINTEL.ERR"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ShunnerEndToEndLinks,
    ::testing::Values(LinkCase{"SocketDescriptor", CallerLink::kDescriptor3, "\r"},
                      LinkCase{"StdioSocket", CallerLink::kStdio, "\r"},
                      LinkCase{"TelnetCrNul", CallerLink::kTelnet3, "\r"s + '\0'},
                      LinkCase{"TelnetCrLf", CallerLink::kTelnet3, "\r\n"},
                      LinkCase{"CookedTerminal", CallerLink::kTerminal, "\r"},
                      LinkCase{"DoorConnectsToTheBbs", CallerLink::kTcp, "\r"}),
    CaseName<LinkCase>);

// A caller who hangs up while the art is being sent (more than the socket holds): the send gives
// up, and the session ends as at the prompt.
TEST_F(ShunnerEndToEnd, ACallerWhoHangsUpWhileTheFileIsSentIsHandedBack) {
  WriteSession("Joe Caller", "C,BIG.ANS\r\n", "Joe Caller\r\n");
  std::string art = "\x1b[Astart";
  while (art.size() < 16 * 1024 * 1024) art += std::string(78, '\xb1') + "\r\n";
  dir.Write("BIG.ANS", art);
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = "\x1b[Astart", .seen = Seen::kBytes, .hangUp = true}};
  DoorOutcome outcome = RunProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_LT(outcome.callerReceived.size(), art.size());  // the hang-up came in the middle
  ASSERT_TRUE(outcome.exitAfterHangUp);
  EXPECT_LT(*outcome.exitAfterHangUp, std::chrono::seconds(2));
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
  EXPECT_EQ(outcome.filesWritten["DOOR.SYS"], 1);
}

// --- What a caller sends that the door must survive -----------------------------------------

// A megabyte at once of bytes the prompt refuses (NUL, control characters, bytes above 127),
// then E: the door reads them all, takes none as a key, and stops at the E.
TEST_F(ShunnerEndToEnd, AMegabyteOfRefusedBytesIsReadAndTheKeyAfterItAnswers) {
  WriteSession("Joe Caller", "C,WARN.TXT\r\n", "Joe Caller\r\n");
  dir.Write("WARN.TXT", NumberedLines(50));
  std::string flood;
  for (std::size_t i = 0; flood.size() < 1024 * 1024; ++i) {
    auto byte = static_cast<unsigned char>(i % 256);
    if (byte == '\r' || (byte >= 32 && byte <= 127)) continue;
    flood += static_cast<char>(byte);
  }
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.steps = {{.waitFor = kPagingPrompt, .callerTypes = flood + "E"},
               {.waitFor = kEnterPrompt, .seen = Seen::kScreen, .callerTypes = "\r"}};
  DoorOutcome outcome = RunProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_EQ(outcome.callerReceived.find("Line 22"), std::string::npos);
  for (unsigned char byte :
       outcome.callerReceived.substr(EndOf(outcome.callerReceived, kPagingPromptEnd, 1)))
    EXPECT_TRUE(byte < 128) << int{byte};
  ExpectDoorSysRewritten(dir.Read("DOOR.SYS"), "Joe Caller");
}

// Telnet commands that arrive split over several reads: a WILL in three pieces, a
// subnegotiation whose contents ("E") would stop the display if they leaked out as a key, an
// escaped 255 (a byte above 127, refused); then the caller's q goes on to the next page.
TEST_F(ShunnerEndToEnd, TelnetCommandsSplitAcrossReadsStayCommands) {
  WriteSession("Joe Caller", "C,WARN.TXT\r\n", "Joe Caller\r\n");
  dir.Write("WARN.TXT", NumberedLines(30));
  ShunnerProcess run;
  run.args = {"door.cfg"};
  run.link = CallerLink::kTelnet3;
  const std::chrono::milliseconds apart{150};
  run.steps = {{.waitFor = kPagingPrompt, .callerTypes = kIac},
               {.callerTypes = "\xfb", .pause = apart},
               {.callerTypes = "\x27", .pause = apart},
               {.callerTypes = kIac + "\xfa\x18", .pause = apart},
               {.callerTypes = "\0E"s, .pause = apart},
               {.callerTypes = kIac, .pause = apart},
               {.callerTypes = "\xf0" + kIac, .pause = apart},
               {.callerTypes = kIac + "q", .pause = apart},
               {.waitFor = kEnterPrompt, .seen = Seen::kScreen, .callerTypes = "\r\n"}};
  DoorOutcome outcome = RunProcess(run);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
  EXPECT_NE(outcome.callerReceived.find("Line 30\0\r\n"s), std::string::npos);
  EXPECT_EQ(
      std::count(outcome.telnetCommands.begin(), outcome.telnetCommands.end(), kIac + "\xfe\x27"),
      1);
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
