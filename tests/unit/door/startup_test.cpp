// Start-up: the command tail, the configuration file, drop-file recognition, drop files cut short
// or unreadable, the local set-up, the derived fields, the configuration stops, the link opened
// for a remote caller, the drop file's port without carrier and the door's step for a caller the
// link cannot reach.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "child_process.h"
#include "door/drop_file_formats.h"
#include "door/error_trap.h"
#include "dropfiles/pcboard_fixtures.h"
#include "fakes.h"
#include "lintel/door.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/transport.h"
#include "scoped_env.h"

namespace lintel {
namespace {

using testing::ScopedEnv;

std::string Row(int row) {
  return Trim(Screen().RowText(row));
}

class StartUpTest : public testing::FrameworkTest {
 protected:
  // Runs StartUp under the error trap with the door's arguments, as a program of its own; the
  // exit code when it ended the program, nothing when it returned.
  std::optional<int> Start(std::vector<std::string> args) {
    ResetExitCode();
    std::vector<char*> argv{const_cast<char*>("door")};
    for (std::string& arg : args) argv.push_back(arg.data());
    Session.CommandTail = CommandTailFrom(static_cast<int>(argv.size()), argv.data());
    try {
      WithErrorTrap(StartUp);
    } catch (const DoorExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  void WriteConfig(const std::vector<Text>& lines, const std::string& name = "DOOR.CFG") {
    dir.Write(name, JoinCrLf(lines));
  }

  void WriteDoorSys(const std::string& fixture, const std::string& name = "DOOR.SYS") {
    dir.Write(name, testing::ReadFixture(fixture));
  }

  std::string ErrorLog() { return dir.Read("LINTEL.ERR"); }
};

// The command tail: which configuration file is read, the IRQ and local mode.
struct TailCase {
  std::vector<std::string> args;
  const char* irqVariable;  // nullptr: IRQ unset
  Int16 irq;
  bool local;
};

class StartUpTailTest : public StartUpTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(StartUpTailTest, ReadsTheCommandTail) {
  const TailCase& c = GetParam();
  ScopedEnv irq("IRQ", c.irqVariable);
  // A configuration that names no known drop file stops right after reading it.
  WriteConfig({"nothing.txt", "Test BBS", "Sam", "Sysop"});
  std::optional<int> exit = Start(c.args);
  EXPECT_EQ(Session.IrqNumber, c.irq);
  if (c.local) {
    EXPECT_FALSE(exit.has_value());
    EXPECT_EQ(Session.UserName, "SysOp");
    EXPECT_EQ(Session.DropFilePath, "");
  } else {
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Session.DropFilePath, "NOTHING.TXT");
  }
}

INSTANTIATE_TEST_SUITE_P(Grammar, StartUpTailTest,
                         ::testing::Values(TailCase{{"door.cfg", "/4"}, nullptr, 4, false},
                                           TailCase{{"door.cfg"}, nullptr, 0, false},
                                           TailCase{{"  door.cfg"}, nullptr, 0, false},
                                           TailCase{{"door.cfg", "/12"}, nullptr, 1, false},
                                           TailCase{{"door.cfg", "/X"}, nullptr, 0, false},
                                           TailCase{{"door.cfg", "/"}, nullptr, 0, false},
                                           TailCase{{"door.cfg", "/%irq%"}, "5", 5, false},
                                           TailCase{{"door.cfg", "/%irq%"}, nullptr, 0, false},
                                           TailCase{{"door.cfg", "%IRQ%"}, "5", 0, false},
                                           TailCase{{"local"}, nullptr, 0, true},
                                           TailCase{{"door.cfg", "Local"}, nullptr, 0, true},
                                           TailCase{{"nolocalhere"}, nullptr, 0, true},
                                           TailCase{{"LOCAL", "/3"}, nullptr, 3, true}));

TEST_F(StartUpTest, SlashInTheConfigurationPathSetsTheIrqFromTheNextCharacter) {
  ASSERT_EQ(Start({"C:/DOORS/X.CFG"}), 0);
  EXPECT_EQ(Session.IrqNumber, 0);  // "D" is no digit
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 0  ON"), std::string::npos);
}

TEST_F(StartUpTest, SlashWithADigitInTheConfigurationPath) {
  WriteConfig({"nothing.txt", "Test BBS", "Sam", "Sysop"}, "cfg/9/door.cfg");
  ASSERT_EQ(Start({"cfg/9/door.cfg", "/4"}), 0);
  EXPECT_EQ(Session.IrqNumber, 9);  // the character after the first "/"
  EXPECT_EQ(Session.DropFilePath, "NOTHING.TXT");
}

// "local" as a directory of the configuration's path, as in /usr/local, is no local run: the
// caller would see nothing. In the file's own name, or in a word of its own, it still is one.
TEST_F(StartUpTest, LocalInADirectoryOfThePathIsNoLocalSession) {
  WriteConfig({"nothing.txt", "Test BBS", "Sam", "Sysop"}, "usr/local/bbs/door.cfg");
  ASSERT_EQ(Start({"usr/local/bbs/door.cfg"}), 0);
  EXPECT_EQ(Session.DropFilePath, "NOTHING.TXT");
  for (const char* tail : {"usr/bbs/local.cfg", "usr\\local\\x/LOCAL"}) {
    Session.UserName = "";
    EXPECT_FALSE(Start({tail}).has_value()) << tail;
    EXPECT_EQ(Session.UserName, "SysOp") << tail;
  }
}

TEST(StartUpRecognition, TableFindsEachFormatByTheEndOfThePath) {
  struct Case {
    const char* path;
    Int16 type;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", kPcboardSys},
      {"USERS.SYS", kUsersSys},
      {"C:\\BBS\\DOOR.SYS", kDoorSys},
      {"C:\\BBS\\MYDOOR.SYS", kDoorSys},
      {"CALLINFO.BBS", kCallInfoBbs},
      {"CHAIN.TXT", kChainTxt},
      {"C:\\BBS\\DORINFO1.DEF", kDorInfoDef},
      {"DORINFOA.DEF", kDorInfoDef},
      {"X\\DORINFO\\A", kDorInfoDef},
      {"SFDOORS.DAT", kSfDoorsDat},
      {"C:\\BBS\\USERINFO.DAT", kUserInfoDat},
      {"GTUSER.BBS", kGtUserBbs},
      {"TRIBBS.SYS", kTriBbsSys},
      {"/BBS/TEMP1/DOOR32.SYS", kDoor32Sys},
      // a door server: the whole line, nothing else
      {"RLOGIN", kRlogin},
  };
  for (const Case& c : cases) {
    const DropFileFormat* format = FormatForPath(c.path);
    ASSERT_NE(format, nullptr) << c.path;
    EXPECT_EQ(format->type, c.type) << c.path;
    EXPECT_EQ(FormatOfType(c.type), format) << c.path;
  }
  for (const char* path : {"", "DOOR.SYS.BAK", "DORINFO1.DEF\\LONGER.TXT", "door.sys",
                           "C:\\BBS\\RLOGIN", "RLOGIN ", "rlogin"})
    EXPECT_EQ(FormatForPath(path), nullptr) << path;
}

TEST(StartUpRecognition, OnlyChainTxtGtUserDoor32SysAndRloginAreNotWrittenBack) {
  for (Int16 type = kPcboardSys; type <= kRlogin; ++type) {
    const DropFileFormat* format = FormatOfType(type);
    ASSERT_NE(format, nullptr) << type;
    EXPECT_EQ(format->write == nullptr,
              type == kChainTxt || type == kGtUserBbs || type == kDoor32Sys || type == kRlogin)
        << type;
  }
  EXPECT_EQ(FormatOfType(kNoDropFile), nullptr);
  EXPECT_EQ(FormatOfType(13), nullptr);
}

// Start-up calls the reader of the recognised format, which sets DropFileType first (here the
// drop file is missing, so each reader then ends the door through its existence check).
TEST_F(StartUpTest, CallsTheReaderOfTheRecognisedFormat) {
  struct Case {
    const char* name;
    Int16 type;
  };
  const Case cases[] = {{"pcboard.sys", kPcboardSys}, {"users.sys", kUsersSys},
                        {"door.sys", kDoorSys},       {"callinfo.bbs", kCallInfoBbs},
                        {"chain.txt", kChainTxt},     {"dorinfo1.def", kDorInfoDef},
                        {"sfdoors.dat", kSfDoorsDat}, {"gtuser.bbs", kGtUserBbs},
                        {"tribbs.sys", kTriBbsSys},   {"door32.sys", kDoor32Sys}};
  for (const Case& c : cases) {
    Session.DropFileType = kNoDropFile;
    WriteConfig({std::string("missing/") + c.name, "Test BBS", "Sam", "Sysop"});
    Start({"door.cfg"});
    EXPECT_EQ(Session.DropFileType, c.type) << c.name;
    CloseConfigFile();
  }
}

// DOOR32.SYS decides the session's mode: the socket on line 2 is a remote caller whose link is
// opened, comm type 0 beside no descriptor a local session without one.
TEST_F(StartUpTest, Door32SysMakesARemoteSessionOnItsSocketOrALocalOne) {
  ScopedEnv link("LINTEL_LINK", nullptr);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const struct {
    std::string handle;
    Int16 localMode;
    int opens;
  } cases[] = {{std::to_string(pair[0]), 0, 1}, {"0", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    ResetSession();
    line->opens = 0;
    dir.Write("door32.sys",
              "0\n" + c.handle + "\n38400\nWWIV 5.9.0\n7\nJoe Caller\nJOE\n30\n55\n1\n1\n");
    WriteConfig({"door32.sys", "Test BBS", "Sam", "Sysop"});
    EXPECT_FALSE(Start({"door.cfg"}).has_value()) << ErrorLog();
    CloseConfigFile();
    EXPECT_EQ(Session.LocalMode, c.localMode);
    EXPECT_EQ(Session.FirstName, "Joe");
    EXPECT_EQ(line->opens, c.opens);
  }
  close(pair[0]);
  close(pair[1]);
}

TEST_F(StartUpTest, UserInfoDatReadsTheDoorSysBesideItFirst) {
  WriteDoorSys("realworld/synchronet/DOOR.SYS", "bbs/DOOR.SYS");
  WriteConfig({"bbs/userinfo.dat", "Test BBS", "Sam", "Sysop"});
  EXPECT_EQ(Start({"door.cfg"}), 0);          // USERINFO.DAT itself is missing
  EXPECT_EQ(Session.UserName, "Joe Caller");  // from the DOOR.SYS
  EXPECT_EQ(Session.DropFileType, kUserInfoDat);
  EXPECT_EQ(Session.DropFilePath, "BBS/USERINFO.DAT");
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 75  ON"), std::string::npos);
}

// The drop-file fixture of each text format, for a caller named on the format's name line.
struct CutCase {
  const char* name;     // the drop file
  const char* fixture;  // below tests/fixtures
  std::size_t keep;     // lines kept of the fixture
  Int16 location;       // where the failure is reported; 0: the file is read
};

std::string FirstLines(const std::string& bytes, std::size_t count) {
  std::string kept;
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < bytes.size(); ++n) {
    std::size_t end = bytes.find('\n', at);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  return bytes.substr(0, at);
}

// A text drop file that ends before the line that names the caller is "Input Past End" at the
// format's location, and nothing is rewritten; one that reaches that line is read.
TEST_F(StartUpTest, ADropFileCutShortBeforeTheCallersNameIsInputPastEnd) {
  const CutCase cases[] = {
      {"DOOR.SYS", "realworld/synchronet/DOOR.SYS", 0, 30},
      {"DOOR.SYS", "realworld/synchronet/DOOR.SYS", 9, 30},
      {"DOOR.SYS", "realworld/synchronet/DOOR.SYS", 10, 0},
      {"DORINFO1.DEF", "textformats/DORINFO1.DEF", 0, 40},
      {"DORINFO1.DEF", "textformats/DORINFO1.DEF", 6, 40},
      {"DORINFO1.DEF", "textformats/DORINFO1.DEF", 7, 0},
      {"CALLINFO.BBS", "textformats/CALLINFO.BBS", 0, 20},
      {"CALLINFO.BBS", "textformats/CALLINFO.BBS", 1, 0},
      {"SFDOORS.DAT", "textformats/SFDOORS.DAT", 0, 120},
      {"SFDOORS.DAT", "textformats/SFDOORS.DAT", 1, 120},
      {"SFDOORS.DAT", "textformats/SFDOORS.DAT", 2, 0},
      {"TRIBBS.SYS", "textformats/TRIBBS.SYS", 0, 73},
      {"TRIBBS.SYS", "textformats/TRIBBS.SYS", 1, 73},
      {"TRIBBS.SYS", "textformats/TRIBBS.SYS", 2, 0},
      {"CHAIN.TXT", "textformats/CHAIN.TXT", 0, 130},
      {"CHAIN.TXT", "textformats/CHAIN.TXT", 2, 130},
      {"CHAIN.TXT", "textformats/CHAIN.TXT", 3, 0},
      {"GTUSER.BBS", "textformats/GTUSER.BBS", 0, 45},
      {"DOOR32.SYS", "realworld/wwiv/local/door32.sys", 0, 32},
      {"DOOR32.SYS", "realworld/wwiv/local/door32.sys", 6, 32},
      {"DOOR32.SYS", "realworld/wwiv/local/door32.sys", 7, 0},
      {"USERINFO.DAT", "textformats/USERINFO.DAT", 0, 75},
      {"USERINFO.DAT", "textformats/USERINFO.DAT", 1, 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.keep) + " lines");
    ResetSession();
    clock.Set({1994, 12, 20, 13, 5, 9});
    std::filesystem::remove(dir.path() / "LINTEL.ERR");
    // The DOOR.SYS beside a USERINFO.DAT names a caller of its own.
    const bool pair = c.name == std::string("USERINFO.DAT");
    if (pair) WriteDoorSys("realworld/synchronet/local/DOOR.SYS");
    std::string cut = FirstLines(testing::ReadFixture(c.fixture), c.keep);
    dir.Write(c.name, cut);
    WriteConfig({c.name, "Test BBS", "Sam", "Sysop", "1", "1"});
    std::optional<int> exit = Start({"door.cfg"});
    CloseConfigFile();
    if (c.location == 0) {
      EXPECT_FALSE(exit.has_value()) << ErrorLog();
      EXPECT_NE(Session.UserName, "");
      continue;
    }
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(ErrorLog(),
              ErrorLogLine(kInputPastEnd, c.location, "12-20-1994", "13:05:09") + "\r\n");
    EXPECT_EQ(dir.Read(c.name), cut);
    if (pair) {
      EXPECT_EQ(dir.Read("DOOR.SYS"), testing::ReadFixture("realworld/synchronet/local/DOOR.SYS"));
    }
  }
}

// An empty USERINFO.DAT must not let the caller of the DOOR.SYS beside it through under no name;
// nor an empty DOOR.SYS beside a USERINFO.DAT.
TEST_F(StartUpTest, AnEmptyFileOfTheUserInfoPairIsInputPastEndAtItsOwnLocation) {
  const std::pair<const char*, Int16> cases[] = {{"USERINFO.DAT", 75}, {"DOOR.SYS", 30}};
  for (const auto& [empty, location] : cases) {
    SCOPED_TRACE(empty);
    clock.Set({1994, 12, 20, 13, 5, 9});
    std::filesystem::remove(dir.path() / "LINTEL.ERR");
    WriteDoorSys("realworld/synchronet/DOOR.SYS");
    dir.Write("USERINFO.DAT", testing::ReadFixture("textformats/USERINFO.DAT"));
    dir.Write(empty, "");
    WriteConfig({"userinfo.dat", "Test BBS", "Sam", "Sysop"});
    ASSERT_EQ(Start({"door.cfg"}), 0);
    CloseConfigFile();
    EXPECT_EQ(ErrorLog(), ErrorLogLine(kInputPastEnd, location, "12-20-1994", "13:05:09") + "\r\n");
    EXPECT_EQ(dir.Read(empty), "");
  }
}

// A drop file that exists but cannot be read (here one the door's user may not read) is reported
// at the format's location, whichever step of the reader meets the failure.
TEST_F(StartUpTest, AFailureWhileReadingTheDropFileCarriesTheFormatsLocation) {
  const std::pair<const char*, Int16> cases[] = {
      {"PCBOARD.SYS", 50}, {"USERS.SYS", 55},    {"DOOR.SYS", 30},     {"CALLINFO.BBS", 20},
      {"CHAIN.TXT", 130},  {"DORINFO1.DEF", 40}, {"SFDOORS.DAT", 120}, {"GTUSER.BBS", 45},
      {"TRIBBS.SYS", 73},  {"USERINFO.DAT", 75}, {"DOOR32.SYS", 32},
  };
  for (const auto& [name, location] : cases) {
    SCOPED_TRACE(name);
    clock.Set({1994, 12, 20, 13, 5, 9});
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove_all(entry.path());
    ResetSession();
    // The files around the drop file are sound: the PCBoard files beside USERS.SYS, the
    // DOOR.SYS beside USERINFO.DAT.
    dir.Write("PCBOARD.SYS", testing::PcbSysLayout().bytes());
    dir.Write("PCBOARD.DAT", testing::PcboardDat());
    dir.Write("USERS", testing::UserFile());
    WriteDoorSys("realworld/synchronet/DOOR.SYS");
    if (std::string(name) != "PCBOARD.SYS" && std::string(name) != "DOOR.SYS")
      dir.Write(name, testing::ReadFixture("realworld/synchronet/DOOR.SYS"));
    chmod((dir.path() / name).c_str(), 0);
    chmod(dir.path().c_str(), 0777);  // the unprivileged door writes its error log there
    WriteConfig({name, "Test BBS", "Sam", "Sysop"});
    testing::ChildOutcome outcome = testing::InChild(
        [this] {
          EXPECT_EQ(Start({"door.cfg"}), 0);
          CloseConfigFile();
        },
        true);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(ErrorLog(),
              ErrorLogLine(kPermissionDenied, location, "12-20-1994", "13:05:09") + "\r\n");
  }
}

TEST_F(StartUpTest, UnknownDropFileNameStopsWithTheConfigurationError) {
  WriteConfig({"C:\\BBS\\EXITINFO.BBS", "Test BBS", "Sam", "Sysop"});
  int bells = Screen().BellCount();
  testing::CapturedStderr standardError;
  ASSERT_EQ(Start({"door.cfg"}), 0);
  // The sysop's screen is gone with the door: standard error keeps what was wrong.
  EXPECT_EQ(standardError.Text(),
            "Lintel: Configuration error! DOOR.CFG line 1 names C:\\BBS\\EXITINFO.BBS, which is "
            "none of USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, "
            "SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS, or RLOGIN for a door "
            "server\n");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "Configuration error!  You must specify the path to one of the following:");
  EXPECT_EQ(Row(3), "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  EXPECT_EQ(Row(4), "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS, or DOOR32.SYS.");
  EXPECT_EQ(Screen().BellCount(), bells + 1);
  EXPECT_GE(clock.SleptMs(), 2900);
  EXPECT_EQ(line->opens, 0);
  EXPECT_EQ(ErrorLog(), "");
}

// A NUL in the drop file's path would open the file named up to it and then fail to write
// back to the whole name: start-up refuses the path before any file is read.
TEST_F(StartUpTest, ANulInTheDropFilePathIsABadFileName) {
  WriteDoorSys("realworld/synchronet/local/DOOR.SYS");
  const std::string before = ReadWholeFile("DOOR.SYS");
  WriteConfig({std::string("door.sys\0/door.sys", 18), "Test BBS", "Sam", "Sysop"});
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(ErrorLog(), ErrorLogLine(kBadFileName, 0, "12-20-1994", "13:05:09") + "\r\n");
  EXPECT_EQ(Session.DropFileType, kNoDropFile);
  EXPECT_EQ(Row(22), "Line 1 of DOOR.CFG, the drop file's path, holds a NUL byte");
  EXPECT_EQ(ReadWholeFile("DOOR.SYS"), before);
}

TEST_F(StartUpTest, SubstitutesPcbDriveAndPcbDir) {
  ScopedEnv drive("PCBDRIVE", "pcb");
  ScopedEnv pcbdir("PCBDIR", "/Node1/");
  WriteConfig({"  %pcbdrive%%pcbdir%nothing.txt  ", " Test BBS ", " Sam ", " Sysop "});
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(Session.DropFilePath, "pcb/Node1/NOTHING.TXT");  // values are not upper-cased
  EXPECT_EQ(Session.BbsName, "Test BBS");
  EXPECT_EQ(Session.SysopFirstName, "Sam");
  EXPECT_EQ(Session.SysopLastName, "Sysop");
  EXPECT_EQ(Session.SysopName, "Sam Sysop");
}

TEST_F(StartUpTest, UnsetPcbVariablesInsertNothing) {
  ScopedEnv drive("PCBDRIVE", nullptr);
  ScopedEnv pcbdir("PCBDIR", nullptr);
  WriteConfig({"%PCBDRIVE%%PCBDIR%%PCBDIR%X.TXT", "B", "S", "L"});
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(Session.DropFilePath, "%PCBDIR%X.TXT");  // only the first of each is replaced
}

TEST_F(StartUpTest, MissingConfigurationFileIsReportedAsFileNotFound) {
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(ErrorLog(), "Lintel: ERROR #  53  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
}

TEST_F(StartUpTest, ConfigurationOfThreeLinesIsInputPastEnd) {
  WriteConfig({"door.sys", "Test BBS", "Sam"});
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(ErrorLog(), "Lintel: ERROR #  62  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
  EXPECT_EQ(Session.DropFileType, kNoDropFile);
}

TEST_F(StartUpTest, ConfigurationWithLfLineEndsIsRead) {
  dir.Write("DOOR.CFG", "nothing.txt\nTest BBS\nSam\nSysop");  // no line end after line 4
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_EQ(Session.SysopName, "Sam Sysop");
}

TEST_F(StartUpTest, EmptyCommandTailShowsTheErrorBanner) {
  testing::CapturedStderr standardError;
  ASSERT_EQ(Start({}), 0);
  EXPECT_EQ(standardError.Text(), "Lintel: No Configuration file has been specified!\n");
  EXPECT_EQ(Row(20), "No Configuration file has been specified!");
  EXPECT_EQ(Screen().At(8, 20).ch, '#');     // the top-left dot of the big "E"
  EXPECT_EQ(Screen().At(8, 20).attr, 0xCF);  // blinking bright white on red
  EXPECT_GE(clock.SleptMs(), 2900);
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(StartUpTest, LocalSetUpValues) {
  ASSERT_FALSE(Start({"local"}).has_value());
  EXPECT_EQ(Session.UserName, "SysOp");
  EXPECT_EQ(Session.FirstName, "SysOp");
  EXPECT_EQ(Session.MinutesAllowed, 999);
  EXPECT_EQ(Session.TimesOn, 1);
  EXPECT_EQ(Session.BbsName, "Local");
  EXPECT_EQ(Session.ComPort, 1);
  EXPECT_EQ(Session.IsSysop, 1);
  EXPECT_EQ(Session.LocalMode, 1);
  EXPECT_EQ(Session.NodeNumber, 1);
  EXPECT_EQ(Session.ScreenOn, kOn);
  EXPECT_EQ(Session.LogonTimeText, "13:05");
  EXPECT_EQ(Session.LogonMinute, 785);
  EXPECT_EQ(Session.LastCallDate, "122094");
  EXPECT_EQ(Session.BaudRate, "LOCAL");
  EXPECT_EQ(Session.LockedRate, "LOCAL");
  EXPECT_EQ(Session.AnsiOn, kOn);
  EXPECT_EQ(Session.ColourOn, kOn);
  EXPECT_EQ(Session.DropFileType, kNoDropFile);
  // Always set:
  EXPECT_EQ(Session.DoorStartMinute, 785);
  EXPECT_EQ(Session.LastActivity, 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(Session.HangupEndsSession, 1);
  EXPECT_EQ(Session.CrLf, "\r\n");
  EXPECT_EQ(Session.EscChar, "\x1b");
  EXPECT_EQ(Session.SpaceChar, " ");
  EXPECT_EQ(line->opens, 0);
}

TEST_F(StartUpTest, StartingValuesReplaceEarlierOnes) {
  Session.TimeAdjust = 5;
  Session.GameKeys = 1;
  Session.WriteUserInfo = 1;
  Session.CarrierGone = 1;
  Session.HangupEndsSession = 0;
  ASSERT_FALSE(Start({"local"}).has_value());
  EXPECT_EQ(Session.TimeAdjust, 0);
  EXPECT_EQ(Session.GameKeys, 0);
  EXPECT_EQ(Session.WriteUserInfo, 0);
  EXPECT_EQ(Session.CarrierGone, 0);
  EXPECT_EQ(Session.HangupEndsSession, 1);
}

TEST_F(StartUpTest, RemoteCallerFromDoorSysGetsTheLink) {
  WriteDoorSys("realworld/synchronet/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_FALSE(Start({"door.cfg", "/7"}).has_value());
  EXPECT_EQ(Session.DropFileType, kDoorSys);
  EXPECT_EQ(Session.LocalMode, 0);
  EXPECT_EQ(Session.FirstName, "Joe");
  EXPECT_EQ(Session.IrqNumber, 7);
  EXPECT_EQ(line->opens, 1);
  EXPECT_EQ(line->lastPort, 1);
  EXPECT_TRUE(ComIsOpen());
}

// What the door's step for a caller the link cannot reach saw, and how often it ran.
struct StepSeen {
  int runs = 0;
  Text userName;
  bool linkOpen = false;
};
StepSeen stepSeen;

void RecordStep() {
  ++stepSeen.runs;
  stepSeen.userName = Session.UserName;
  stepSeen.linkOpen = ComIsOpen();
}

// A link that cannot be opened still lets the door record the caller: its step runs with the drop
// file read and the link closed, once, before the failure is reported; a link that opens, or a
// local session, never runs it, and StartUp forgets it either way. A DOOR32.SYS that gives a
// remote caller no usable descriptor is such a link: its failure comes when the link is opened.
TEST_F(StartUpTest, TheDoorsStepRunsBeforeALinkFailureIsReported) {
  // How the link opens: the fake, a failure of its own, or as the drop file left it to the real
  // transports (LINTEL_LINK unset).
  enum class Link { kOpens, kFails, kAsTheDropFileSays };
  struct Case {
    const char* name;
    const char* fixture;
    const char* dropFile;
    Link link;
    int runs;
    Int16 location = 0;  // of the failure, when the step runs
    const char* detail = "LINTEL_LINK=fd:9: descriptor is not open";
  };
  const Case cases[] = {
      {"LinkCannotOpen", "realworld/synchronet/DOOR.SYS", "DOOR.SYS", Link::kFails, 1},
      {"LinkOpens", "realworld/synchronet/DOOR.SYS", "DOOR.SYS", Link::kOpens, 0},
      {"LocalSession", "realworld/synchronet/local/DOOR.SYS", "DOOR.SYS", Link::kFails, 0},
      // An SSH caller: comm type 2 beside the handle -1.
      {"Door32SysWithoutADescriptor", "realworld/magicka/ssh/node1/door32.sys", "DOOR32.SYS",
       Link::kAsTheDropFileSays, 1, kDoor32SysLocation,
       "set LINTEL_LINK to the caller's link: DOOR32.SYS names comm type 2 beside handle -1, no "
       "open socket or terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "LINTEL.ERR");
    clock.Set({1994, 12, 20, 13, 5, 9});
    stepSeen = {};
    ScopedEnv link("LINTEL_LINK", nullptr);
    if (c.link == Link::kAsTheDropFileSays) {
      UseTransportFactory(nullptr);
    } else {
      UseTransportFactory([&c, this](Int16) -> std::unique_ptr<Transport> {
        if (c.link == Link::kFails)
          RaiseError(kDeviceUnavailable, 0, "LINTEL_LINK=fd:9: descriptor is not open");
        return std::make_unique<testing::FakeTransport>(line);
      });
    }
    WriteDoorSys(c.fixture, c.dropFile);
    WriteConfig({c.dropFile, "Test BBS", "Sam", "Sysop"});
    OnLinkFailure(RecordStep);
    std::optional<int> ended;
    {
      testing::CapturedStderr standardError;
      ended = Start({"door.cfg"});
      if (c.runs == 1) {
        EXPECT_EQ(standardError.Text(), "Lintel: Device unavailable (ERROR # 68 in Line " +
                                            std::to_string(c.location) + "): " + c.detail + "\n");
      }
    }
    CloseConfigFile();
    EXPECT_EQ(stepSeen.runs, c.runs);
    EXPECT_EQ(ended.has_value(), c.link != Link::kOpens && c.runs == 1);
    if (c.runs == 1) {
      EXPECT_EQ(stepSeen.userName, "Joe Caller");
      EXPECT_FALSE(stepSeen.linkOpen);
      EXPECT_EQ(ErrorLog(),
                ErrorLogLine(kDeviceUnavailable, c.location, "12-20-1994", "13:05:09") + "\r\n");
      const std::string shown = Row(22) + " " + Row(23);  // the detail under the notice
      EXPECT_NE(shown.find(std::string(c.detail).substr(0, 40)), std::string::npos) << shown;
    }
    ComClose();
    // Registered for one StartUp only.
    stepSeen = {};
    {
      testing::CapturedStderr standardError;
      Start({"door.cfg"});
    }
    CloseConfigFile();
    ComClose();
    EXPECT_EQ(stepSeen.runs, 0);
  }
}

// A step that fails is logged, and the link's failure is still the one reported, after it.
TEST_F(StartUpTest, AFailingStepIsLoggedBeforeTheLinksFailure) {
  UseTransportFactory([](Int16) -> std::unique_ptr<Transport> {
    RaiseError(kDeviceUnavailable, 0, "LINTEL_LINK=fd:9: descriptor is not open");
  });
  WriteDoorSys("realworld/synchronet/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  Session.DoorName = "Test";
  OnLinkFailure([] { RaiseError(kFileNotFound, 0, "shunner.lst: No such file"); });
  testing::CapturedStderr standardError;
  EXPECT_EQ(Start({"door.cfg"}), 0);
  CloseConfigFile();
  EXPECT_EQ(ErrorLog(), ErrorLogLine(kFileNotFound, 0, "12-20-1994", "13:05:09") + "\r\n" +
                            ErrorLogLine(kDeviceUnavailable, 0, "12-20-1994", "13:05:09") + "\r\n");
  EXPECT_EQ(standardError.Text(),
            "Test: File not found (ERROR # 53 in Line 0): shunner.lst: No such file\n"
            "Test: Device unavailable (ERROR # 68 in Line 0): LINTEL_LINK=fd:9: descriptor is not "
            "open\n");
}

// The drop file's COM port with no carrier has no caller on it (the usual cause: a BBS that
// writes COM1 for a caller on a socket): the door says so, naming LINTEL_LINK, and the door's
// step still runs. A link that LINTEL_LINK names, and a hang-up signal that came meanwhile, are
// a carrier loss as ever; a port with carrier is the caller's.
TEST_F(StartUpTest, TheDropFilesPortWithoutCarrierIsALinkFailure) {
  struct Case {
    const char* name;
    const char* linkSetting;  // nullptr: unset
    bool carrier;
    bool hangUpSignal;
    bool fails;
  };
  const Case cases[] = {
      {"NoCarrier", nullptr, false, false, true},
      {"Carrier", nullptr, true, false, false},
      {"NoCarrierOnALinkTheSysopNamed", "/dev/ttyS0", false, false, false},
      {"NoCarrierOnASocket", "fd:3", false, false, false},
      {"NoCarrierAfterAHangUpSignal", nullptr, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "LINTEL.ERR");
    clock.Set({1994, 12, 20, 13, 5, 9});
    ResetSerialLink();
    if (c.hangUpSignal) RaiseCarrierLost();
    ScopedEnv link("LINTEL_LINK", c.linkSetting);
    line->carrier = c.carrier;
    stepSeen = {};
    WriteDoorSys("realworld/synchronet/DOOR.SYS");
    WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
    OnLinkFailure(RecordStep);
    testing::CapturedStderr standardError;
    std::optional<int> ended = Start({"door.cfg"});
    CloseConfigFile();
    EXPECT_EQ(ended.has_value(), c.fails);
    EXPECT_EQ(stepSeen.runs, c.fails ? 1 : 0);
    if (c.fails) {
      EXPECT_FALSE(ComIsOpen());
      EXPECT_EQ(ErrorLog(), ErrorLogLine(kDeviceUnavailable, 0, "12-20-1994", "13:05:09") + "\r\n");
      EXPECT_TRUE(standardError.Text().starts_with(
          "Lintel: Device unavailable (ERROR # 68 in Line 0): no carrier on /dev/ttyS0: a caller "
          "on a socket or on standard I/O needs LINTEL_LINK (the COM port of DOOR.SYS)\n"))
          << standardError.Text();
      const std::string shown = Row(22) + " " + Row(23);  // the detail under the notice
      EXPECT_NE(shown.find("LINTEL_LINK"), std::string::npos) << shown;
    } else {
      EXPECT_TRUE(ComIsOpen());
      EXPECT_EQ(ErrorLog(), "");
    }
    ComClose();
  }
}

TEST_F(StartUpTest, LocalLogonFromDoorSysOpensNoLink) {
  WriteDoorSys("realworld/synchronet/local/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  EXPECT_EQ(Session.BaudRate, "LOCAL");
  EXPECT_EQ(Session.LocalMode, 1);
  EXPECT_EQ(line->opens, 0);
  EXPECT_FALSE(ComIsOpen());
}

// Whether this process holds a file named DOOR.CFG open.
bool ConfigFileOpen() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored).string().ends_with("/DOOR.CFG"))
      return true;
  }
  return false;
}

TEST_F(StartUpTest, ConfigurationFileStaysOpenUntilClosed) {
  WriteDoorSys("realworld/synchronet/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  EXPECT_TRUE(ConfigFileOpen());
  CloseConfigFile();
  EXPECT_FALSE(ConfigFileOpen());
}

TEST_F(StartUpTest, EndSessionClosesTheConfigurationFile) {
  WriteDoorSys("realworld/synchronet/local/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  ASSERT_TRUE(ConfigFileOpen());
  ExitCodeOf([] { EndSession("N"); });
  EXPECT_FALSE(ConfigFileOpen());
}

// FirstName: kept when the reader set it, else the part of UserName before the first blank.
TEST_F(StartUpTest, FirstNameRules) {
  struct Case {
    const char* userName;
    const char* expected;
  };
  const Case cases[] = {{"Joe Caller", "Joe"},
                        {"SYSOP", ""},
                        {"Mary Ann Smith", "Mary"},
                        // A Ctrl-Z that ends the first name is no text, as at a line's end.
                        {"Joe\x1A Caller", "Joe"},
                        {"\x1A\x1A Caller", ""}};
  std::string doorSys = testing::ReadFixture("realworld/synchronet/local/DOOR.SYS");
  for (const Case& c : cases) {
    std::string file = doorSys;
    file.replace(file.find("Joe Caller"), 10, c.userName);
    dir.Write("DOOR.SYS", file);
    WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
    Session.FirstName.clear();
    ASSERT_FALSE(Start({"door.cfg"}).has_value()) << c.userName;
    EXPECT_EQ(Session.FirstName, c.expected) << c.userName;
    CloseConfigFile();
  }
}

TEST_F(StartUpTest, FirstNameFromTheReaderIsKept) {
  WriteDoorSys("realworld/synchronet/local/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  Session.FirstName = "Joey";  // as a reader that supplies the first name leaves it
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  EXPECT_EQ(Session.FirstName, "Joey");
}

TEST_F(StartUpTest, GtUserTakesPortAndNodeFromTheConfiguration) {
  struct Case {
    std::vector<Text> extraLines;
    Int16 port;
    Int16 node;
    const char* portText;
  };
  const Case cases[] = {
      {{}, 1, 1, ""}, {{"2", "5"}, 2, 5, "2"}, {{"0", "-3"}, 1, 1, "0"}, {{" 3 "}, 3, 1, "3"}};
  for (const Case& c : cases) {
    std::vector<Text> lines{"missing/gtuser.bbs", "Test BBS", "Sam", "Sysop"};
    lines.insert(lines.end(), c.extraLines.begin(), c.extraLines.end());
    WriteConfig(lines);
    Session.ComPort = 0;
    Session.NodeNumber = 0;
    Session.ComPortText.clear();
    Start({"door.cfg"});  // the reader then finds no GTUSER.BBS
    EXPECT_EQ(Session.ComPort, c.port) << c.portText;
    EXPECT_EQ(Session.NodeNumber, c.node) << c.portText;
    EXPECT_EQ(Session.ComPortText, c.portText);
    CloseConfigFile();
  }
}

TEST_F(StartUpTest, LocalModeFollowsTheBaudRateAfterTheReader) {
  // COM1: makes the DOOR.SYS reader keep the speed line as BaudRate: a remote session.
  WriteDoorSys("realworld/synchronet/DOOR.SYS");
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  Session.LocalMode = 1;
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  EXPECT_EQ(Session.LocalMode, 0);
}

TEST_F(StartUpTest, ScreenOffStillComputesMinutesLeft) {
  std::vector<Text> lines;
  LineReader reader(testing::FixturePath("realworld/synchronet/local/DOOR.SYS").string());
  for (Text text; reader.Next(text);) lines.push_back(text);
  lines[5] = "N";    // line 6: local screen off
  lines[18] = "60";  // line 19: minutes left
  dir.Write("DOOR.SYS", JoinCrLf(lines));
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_FALSE(Start({"door.cfg"}).has_value());
  EXPECT_EQ(Session.ScreenOn, 0);
  EXPECT_EQ(Session.MinutesLeft, 60);
}

TEST_F(StartUpTest, OldDosEndsTheSession) {
  SetReportedDosVersion(2, 11);
  int bells = Screen().BellCount();
  ASSERT_EQ(Start({"local"}), 0);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "This program requires the use of DOS 3.x and above!!");
  EXPECT_EQ(Row(4), "Returning you to DOS");  // EndSession in a LOCAL session
  EXPECT_EQ(Screen().BellCount(), bells + 2);
  EXPECT_EQ(Session.UserName, "");  // the tail was never read
  EXPECT_GE(clock.SleptMs(), 2900);
}

TEST_F(StartUpTest, OldDosWithoutLocalReportsTheMissingDropFile) {
  SetReportedDosVersion(2, 0);
  WriteConfig({"door.sys", "Test BBS", "Sam", "Sysop"});
  ASSERT_EQ(Start({"door.cfg"}), 0);
  EXPECT_NE(Screen().RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(ErrorLog(), "");
}

}  // namespace
}  // namespace lintel
