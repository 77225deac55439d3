// The built door run once on each of the eleven drop-file formats with a caller who is not on the
// list: it logs the good user, ends with exit code 0 and leaves the drop file rewritten as its
// format says (CHAIN.TXT, GTUSER.BBS and DOOR32.SYS untouched). The caller may spend a minute
// boundary in the door, so the minutes left (and used) may each be one less (more) than read. Each
// drop file is put in a form its writer changes, so an unwritten file cannot pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../unit/dropfiles/pcboard_fixtures.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/files.h"
#include "shunner_process.h"
#include "terminal_settings.h"

namespace lintel::testing {
namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& contents) {
  Lines lines;
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) end = contents.size();
    lines.push_back(contents.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

Lines TextFixture(const std::string& name) {
  return SplitLines(ReadFixture("textformats/" + name));
}

// The sample DOOR.SYS with a caller who is not on the sample list.
Lines SampleDoorSys() {
  Lines lines = SplitLines(ReadFixture("../../shunner/sample/DOOR.SYS"));
  lines.at(9) = "Joe Caller";
  return lines;
}

Text NowHhMm() {
  return TimeText().substr(0, 5);
}

class AllFormatsEndToEnd : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& contents) { dir.Write(name, contents); }
  void Put(const std::string& name, const Lines& lines) { dir.Write(name, JoinCrLf(lines)); }

  // Runs the door on the drop file named by `dropPath`; the caller `userName` is logged as a
  // good user and the door ends with exit code 0.
  void RunGoodUser(const std::string& dropPath, const std::string& userName,
                   const Lines& extraConfig = {}, const std::vector<std::string>& unsetEnv = {},
                   CallerLink link = CallerLink::kDescriptor3,
                   const std::map<std::string, std::string>& env = {}) {
    Lines config = {dropPath, "Lintel Test BBS", "Sam", "Sysop"};
    config.insert(config.end(), extraConfig.begin(), extraConfig.end());
    Put("door.cfg", config);
    Put("sysop.cfg", ReadFixture("../../shunner/sample/sysop.cfg"));
    Put("shunner.lst", ReadFixture("../../shunner/sample/shunner.lst"));
    ShunnerProcess run;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.unset = unsetEnv;
    run.link = link;
    run.env = env;
    outcome = RunDoorProcess(run);
    ASSERT_FALSE(outcome.timedOut) << outcome.diagnostics;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.diagnostics;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR")) << dir.Read("LINTEL.ERR");
    std::string log = dir.Read("shunner.log");
    EXPECT_TRUE(log.starts_with(userName + " entered the door on ")) << log;
    EXPECT_TRUE(log.ends_with(".\r\nHe's a good user!\r\n")) << log;
  }

  // The text file is one of the candidates, CR LF after every line.
  void ExpectTextIsOneOf(const std::string& name, const std::vector<Lines>& candidates) {
    std::string written = dir.Read(name);
    for (const Lines& lines : candidates)
      if (written == JoinCrLf(lines)) return;
    ADD_FAILURE() << name << " was written as:\n"
                  << written << "\nfirst candidate:\n"
                  << JoinCrLf(candidates.front());
  }

  // The candidates for a caller who had `allowed` minutes: `lines` with `minutesLine` (from 1)
  // holding the minutes left as `format` writes them.
  static std::vector<Lines> WithMinutesLeft(Lines lines, std::size_t minutesLine, int allowed,
                                            const std::function<Text(int)>& format) {
    std::vector<Lines> candidates;
    for (int left : {allowed, allowed - 1}) {
      lines.at(minutesLine - 1) = format(left);
      candidates.push_back(lines);
    }
    return candidates;
  }

  static Text Plain(int value) { return std::to_string(value); }

  ScratchDir dir;
  DoorOutcome outcome;
};

TEST_F(AllFormatsEndToEnd, DoorSys) {
  Lines doorSys = SampleDoorSys();
  doorSys.at(14) = "0020";
  Put("DOOR.SYS", doorSys);
  RunGoodUser("DOOR.SYS", "Joe Caller");
  doorSys.at(14) = "20";
  ExpectTextIsOneOf("DOOR.SYS", WithMinutesLeft(doorSys, 19, 60, Plain));
}

// The log-on minute is now, so the status line's minutes used are 0 (1 past a minute boundary).
Layout PcbSysForNow() {
  Layout pcb = PcbSysLayout();
  pcb.Le16(52, MinuteOfDay(TimeText())).Text(56, 5, NowHhMm());
  return pcb;
}

// The PCBOARD.SYS as written: the bytes read, with the minutes used (offset 54) and left (109).
void ExpectPcbSysRewritten(const std::string& written, const Layout& read) {
  std::set<std::string> candidates;
  for (int used : {0, 1})
    for (int left : {75, 74})
      candidates.insert(Layout(read).Le16(54, used).Le16(109, left).bytes());
  EXPECT_TRUE(candidates.contains(written)) << Differences(read.bytes(), written);
}

TEST_F(AllFormatsEndToEnd, PcboardSys) {
  Layout pcb = PcbSysForNow();
  Put("PCBOARD.SYS", pcb.bytes());
  Put("PCBOARD.DAT", PcboardDat());
  Put("USERS", UserFile());
  RunGoodUser("PCBOARD.SYS", "JOHN DOE");
  ExpectPcbSysRewritten(dir.Read("PCBOARD.SYS"), pcb);
  EXPECT_EQ(dir.Read("USERS"), UserFile());
}

TEST_F(AllFormatsEndToEnd, UsersSysWithPcboardSysBesideIt) {
  Layout pcb = PcbSysForNow();
  Put("PCBOARD.SYS", pcb.bytes());
  Put("USERS.SYS", UsersSysLayout().bytes());
  Put("PCBOARD.DAT", PcboardDat());
  Put("USERS", UserFile());
  RunGoodUser("USERS.SYS", "JOHN Q DOE");
  ExpectPcbSysRewritten(dir.Read("PCBOARD.SYS"), pcb);
  // The updated marker and the time of this call; the 32-bit counters stay as read.
  std::string written = dir.Read("USERS.SYS");
  ASSERT_EQ(written.size(), 258u);
  std::string expected =
      Layout(UsersSysLayout()).Byte(39, 1).Text(134, 6, written.substr(134, 6)).bytes();
  EXPECT_EQ(written, expected) << Differences(expected, written);
  EXPECT_EQ(written.substr(136, 1) + written.substr(139, 1), ": ") << written.substr(134, 6);
}

TEST_F(AllFormatsEndToEnd, DorInfoDef) {
  Lines dorInfo = TextFixture("DORINFO1.DEF");
  dorInfo.at(10) = "30";  // written back with its sign position
  Put("DORINFO1.DEF", dorInfo);
  RunGoodUser("DORINFO1.DEF", "Joe Caller");
  dorInfo.at(10) = " 30";
  ExpectTextIsOneOf("DORINFO1.DEF", WithMinutesLeft(dorInfo, 12, 45, [](int left) {
                      return " " + std::to_string(left);
                    }));
}

TEST_F(AllFormatsEndToEnd, CallInfoBbs) {
  Lines callInfo = TextFixture("CALLINFO.BBS");
  callInfo.at(10) = NowHhMm() + " 12/20/94";  // log-on now: minutes used 0 or 1
  Put("CALLINFO.BBS", callInfo);
  RunGoodUser("CALLINFO.BBS", "Joe Caller");
  std::vector<Lines> candidates;
  for (int used : {0, 1}) {
    callInfo.at(8) = Plain(used);
    for (const Lines& lines : WithMinutesLeft(callInfo, 5, 45, Plain)) candidates.push_back(lines);
  }
  ExpectTextIsOneOf("CALLINFO.BBS", candidates);
}

TEST_F(AllFormatsEndToEnd, SfDoorsDat) {
  Lines sfDoors = TextFixture("SFDOORS.DAT");
  sfDoors.at(20) = "true";
  Put("SFDOORS.DAT", sfDoors);
  RunGoodUser("SFDOORS.DAT", "Joe Caller");
  sfDoors.at(20) = "TRUE";
  ExpectTextIsOneOf("SFDOORS.DAT", WithMinutesLeft(sfDoors, 7, 45, Plain));
}

TEST_F(AllFormatsEndToEnd, ChainTxtIsLeftUntouched) {
  Put("CHAIN.TXT", TextFixture("CHAIN.TXT"));
  RunGoodUser("CHAIN.TXT", "Joe Caller");
  EXPECT_EQ(dir.Read("CHAIN.TXT"), ReadFixture("textformats/CHAIN.TXT"));
}

// USERINFO.DAT is read after the DOOR.SYS beside it; only that DOOR.SYS is rewritten, carrying
// USERINFO.DAT's name, minutes, alias, error-correcting and ANSI lines, scan date and log-on.
TEST_F(AllFormatsEndToEnd, UserInfoDatWithDoorSysBesideIt) {
  Lines doorSys = SampleDoorSys();
  doorSys.at(9) = "Other Name";
  Put("DOOR.SYS", doorSys);
  Put("USERINFO.DAT", TextFixture("USERINFO.DAT"));
  RunGoodUser("USERINFO.DAT", "Joe Caller");
  EXPECT_EQ(dir.Read("USERINFO.DAT"), ReadFixture("textformats/USERINFO.DAT"));
  doorSys.at(9) = "Joe Caller";
  doorSys.at(35) = "JOE";
  doorSys.at(37) = "Y";
  doorSys.at(38) = "Y";
  doorSys.at(42) = "12/18/94";
  doorSys.at(43) = "12:50";
  ExpectTextIsOneOf("DOOR.SYS", WithMinutesLeft(doorSys, 19, 45, Plain));
}

TEST_F(AllFormatsEndToEnd, GtUserBbsIsLeftUntouched) {
  std::string gtUser = "5 JOE CALLER XX 19200,2400 ANSI 12/19/94 60 45 " + NowHhMm() + "\r\n";
  Put("GTUSER.BBS", gtUser);
  RunGoodUser("GTUSER.BBS", "JOE CALLER", {"2", "2"});
  EXPECT_EQ(dir.Read("GTUSER.BBS"), gtUser);
}

TEST_F(AllFormatsEndToEnd, TriBbsSys) {
  Lines triBbs = TextFixture("TRIBBS.SYS");
  triBbs.at(5) = " Y ";
  Put("TRIBBS.SYS", triBbs);
  RunGoodUser("TRIBBS.SYS", "Joe Caller  ");
  triBbs.at(5) = "Y";
  ExpectTextIsOneOf("TRIBBS.SYS", WithMinutesLeft(triBbs, 7, 45, Plain));
}

// DOOR32.SYS as WWIV on Linux writes it: comm type 0 beside the caller's socket, the one
// descriptor (3) the door inherits, and no LINTEL_LINK. The socket on line 2 is the caller's
// link: the caller sees the cleared screen. The file is not written back.
TEST_F(AllFormatsEndToEnd, Door32SysNamesTheCallersSocketAndIsLeftUntouched) {
  const std::string door32 = "0\n3\n38400\nWWIV 5.9.0\n7\nJoe Caller\nJOE\n30\n3240\n1\n1\n";
  Put("door32.sys", door32);
  RunGoodUser("DOOR32.SYS", "Joe Caller", {}, {"LINTEL_LINK"});
  EXPECT_EQ(outcome.callerReceived, "\x1b[1;37;40m\x1b[2J\x1b[H") << outcome.diagnostics;
  EXPECT_TRUE(outcome.callerSawEnd);
  EXPECT_EQ(dir.Read("door32.sys"), door32);
  EXPECT_EQ(outcome.filesWritten.count("door32.sys"), 0u);
}

// DOOR32.SYS naming descriptor 1, as Mystic on Linux writes it, with the caller's terminal on the
// door's standard input and output and neither LINTEL_LINK nor LINTEL_CONSOLE set: the door took
// that terminal for the sysop's before it read the drop file, and gives it back once the drop
// file names it as the caller's link. The sysop's screen (the status line about the caller,
// notices meant for the sysop only) is never drawn there; the caller ends on the cleared screen,
// the terminal with its settings back.
TEST_F(AllFormatsEndToEnd, Door32SysNamingStandardOutputKeepsTheSysopScreenOffTheCallersTerminal) {
  Put("door32.sys", "2\n1\n38400\nMystic BBS\n7\nJoe Caller\nJOE\n30\n55\n1\n1\n");
  RunGoodUser("DOOR32.SYS", "Joe Caller", {}, {"LINTEL_LINK", "LINTEL_CONSOLE"},
              CallerLink::kTerminal, {{"TERM", "xterm"}});
  EXPECT_EQ(outcome.callerReceived.find("Joe Caller"), std::string::npos) << outcome.callerReceived;
  EXPECT_EQ(outcome.callerReceived.find("HOME=Help"), std::string::npos);
  EXPECT_TRUE(outcome.callerReceived.ends_with("\x1b[1;37;40m\x1b[2J\x1b[H"));
  EXPECT_TRUE(SameTerminalSettings(outcome.terminalBefore, outcome.terminalAfter));
}

}  // namespace
}  // namespace lintel::testing
