// Session end: the options, the farewell lines, the write-back by DropFileType, the log-off
// with its exit codes and hang-up, the LOCAL command tail, the "RT " files and the failures.
#include <filesystem>
#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"

namespace lintel {
namespace {

class EndSessionTest : public testing::FrameworkTest {
 protected:
  // A caller from a DOOR.SYS as StartUp leaves the session, the configuration file closed.
  void StartFromDoorSys(const std::string& fixture) {
    dir.Write("DOOR.SYS", testing::ReadFixture(fixture));
    dir.Write("DOOR.CFG", JoinCrLf({"door.sys", "Test BBS", "Sam", "Sysop"}));
    Session.DoorName = "Shunner";
    Session.CommandTail = "DOOR.CFG";
    StartUp();
    CloseConfigFile();
    line->sent.clear();
  }

  // A local session that read a drop file of `type` at `path` (no link).
  void LocalSessionOf(Int16 type, const Text& path) {
    ResetSession();
    Session.DoorName = "Shunner";
    Session.BbsName = "Test BBS";
    Session.DropFileType = type;
    Session.DropFilePath = path;
    Session.LocalMode = 1;
    Session.ScreenOn = kOn;
    Session.BaudRate = "LOCAL";
  }

  // The first row of the local screen that contains `text`, or 0.
  int RowWith(const std::string& text) {
    for (int row = 1; row <= LocalScreen::kRows; ++row)
      if (Screen().RowText(row).find(text) != std::string::npos) return row;
    return 0;
  }

  std::string ErrorLog() { return dir.Read("LINTEL.ERR"); }
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct OptionCase {
  const char* option;
  bool farewell;
  bool logoff;
  int exitCode;
};

class EndSessionOptionTest : public EndSessionTest,
                             public ::testing::WithParamInterface<OptionCase> {};

TEST_P(EndSessionOptionTest, CallerGetsWhatTheOptionSays) {
  const OptionCase& c = GetParam();
  StartFromDoorSys("realworld/synchronet/DOOR.SYS");
  EXPECT_EQ(ExitCodeOf([&] { EndSession(c.option); }), c.exitCode);
  EXPECT_EQ(Has(line->sent, "Thank you for using "), c.farewell);
  EXPECT_EQ(Has(line->sent, "Shunner"), c.farewell);
  EXPECT_EQ(Has(line->sent, "Please wait while "), c.farewell);
  EXPECT_EQ(Has(line->sent, "Test BBS"), c.farewell);
  EXPECT_EQ(Has(line->sent, "Minutes Used:"), c.logoff);
  EXPECT_EQ(Has(line->sent, "Thanks for calling, Joe!"), c.logoff);
  EXPECT_EQ(Has(line->sent, "ATH1\r\n"), c.logoff);
  EXPECT_EQ(Session.LoggingOff, c.logoff ? 1 : 0);
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->closes, 1);
  // The drop file was written back with CR LF line ends.
  EXPECT_TRUE(Has(dir.Read("DOOR.SYS"), "COM1:\r\n38400\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, EndSessionOptionTest,
    ::testing::Values(OptionCase{"Y", true, false, 0}, OptionCase{"y", true, false, 0},
                      OptionCase{"G", false, true, 62}, OptionCase{"g", false, true, 62},
                      OptionCase{"N", false, false, 0}, OptionCase{"", false, false, 0},
                      OptionCase{"YES", false, false, 0}));

TEST_F(EndSessionTest, LogOffExitCodeByDropFileType) {
  struct Case {
    Int16 type;
    const char* path;
    int exitCode;
  };
  const Case cases[] = {{kDoorSys, "DOOR.SYS", 62},       {kCallInfoBbs, "CALLINFO.BBS", 1},
                        {kChainTxt, "CHAIN.TXT", 62},     {kUserInfoDat, "USERINFO.DAT", 1},
                        {kGtUserBbs, "GTUSER.BBS", 62},   {kDorInfoDef, "DORINFO1.DEF", 62},
                        {kSfDoorsDat, "SFDOORS.DAT", 62}, {kTriBbsSys, "TRIBBS.SYS", 62}};
  for (const Case& c : cases) {
    LocalSessionOf(c.type, c.path);
    ResetExitCode();
    EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), c.exitCode) << c.path;
    EXPECT_EQ(ErrorLog(), "") << c.path;
  }
}

TEST_F(EndSessionTest, SetExitCodeChoosesTheExitCode) {
  LocalSessionOf(kChainTxt, "CHAIN.TXT");
  SetExitCode(7);
  EXPECT_EQ(ExitCodeOf([] { EndSession("N"); }), 7);
  SetExitCode(300);  // an 8-bit code
  EXPECT_EQ(ExitCodeOf([] { EndSession("Y"); }), 300 & 0xFF);
  SetExitCode(7);  // the log-off's own code replaces it
  EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), 62);
}

TEST_F(EndSessionTest, LocalCommandTailOnlyReturnsToDos) {
  Session.CommandTail = "LOCAL";
  Session.LocalMode = 1;
  Session.ScreenOn = kOn;
  Session.DoorName = "Shunner";
  EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), 0);
  EXPECT_EQ(Trim(Screen().RowText(1)), "");
  EXPECT_EQ(Trim(Screen().RowText(2)), "Returning you to DOS");
  EXPECT_EQ(RowWith("Error writing System File!!"), 0);
  EXPECT_EQ(RowWith("Thanks for calling"), 0);
  EXPECT_EQ(Session.LoggingOff, 0);
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(EndSessionTest, LocalLogonFromADropFileSaysGoodbyeLocallyOnly) {
  StartFromDoorSys("realworld/synchronet/local/DOOR.SYS");
  ASSERT_EQ(Session.LocalMode, 1);
  std::filesystem::remove(dir.path() / "DOOR.SYS");
  EXPECT_EQ(ExitCodeOf([] { EndSession("Y"); }), 0);
  EXPECT_NE(RowWith("Thank you for using Shunner"), 0);
  EXPECT_NE(RowWith("Please wait while Test BBS reloads."), 0);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->opens, 0);
  EXPECT_TRUE(Has(dir.Read("DOOR.SYS"), "COM0:\r\n"));  // written back
}

TEST_F(EndSessionTest, NoDropFileShowsTheWriteError) {
  LocalSessionOf(kNoDropFile, "");
  EXPECT_EQ(ExitCodeOf([] { EndSession("N"); }), 0);
  EXPECT_EQ(Trim(Screen().RowText(20)), "Error writing System File!!");
  EXPECT_EQ(Screen().At(8, 20).attr, 0xCF);
  EXPECT_GE(clock.SleptMs(), 3900);
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(EndSessionTest, NoDropFileStillLogsOff) {
  LocalSessionOf(kNoDropFile, "");
  Session.FirstName = "Joe";
  EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), 62);
  EXPECT_NE(RowWith("Thanks for calling, Joe!"), 0);
}

TEST_F(EndSessionTest, MinutesUsedHasASignPosition) {
  struct Case {
    Int16 minutes;
    const char* shown;
  };
  for (const Case& c :
       {Case{12, "Minutes Used: 12"}, Case{0, "Minutes Used: 0"}, Case{-3, "Minutes Used:-3"}}) {
    ResetConsole();
    LocalSessionOf(kChainTxt, "CHAIN.TXT");
    Session.MinutesUsed = c.minutes;
    ExitCodeOf([] { EndSession("G"); });
    int row = RowWith(c.shown);
    ASSERT_NE(row, 0) << c.shown;
    EXPECT_EQ(Trim(Screen().RowText(row)), c.shown);
  }
}

TEST_F(EndSessionTest, RtDoorsDeleteTheirGameFiles) {
  struct Case {
    const char* doorName;
    Int16 node;
    bool deletes;
  };
  const Case cases[] = {{"Rt Game", 3, true}, {"RT ", 3, true},      {"RTX", 3, false},
                        {"rt game", 3, true}, {"Shunner", 3, false}, {"RT", 3, false}};
  for (const Case& c : cases) {
    for (const char* name : {"synch.dat", "GAME3", "GAME1"}) dir.Write(name, "x");
    LocalSessionOf(kChainTxt, "CHAIN.TXT");
    Session.DoorName = c.doorName;
    Session.NodeNumber = c.node;
    ExitCodeOf([] { EndSession("N"); });
    EXPECT_EQ(std::filesystem::exists(dir.path() / "synch.dat"), !c.deletes) << c.doorName;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "GAME3"), !c.deletes) << c.doorName;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "GAME1")) << c.doorName;
  }
}

TEST_F(EndSessionTest, RtDoorWithoutItsFilesEndsNormally) {
  LocalSessionOf(kChainTxt, "CHAIN.TXT");
  Session.DoorName = "RT Game";
  EXPECT_EQ(ExitCodeOf([] { EndSession("N"); }), 0);
  EXPECT_EQ(ErrorLog(), "");
}

// Without ANSI the farewell lines carry their own centring blanks: (80 - length) / 2, at most
// 78 counted, halves to even.
TEST_F(EndSessionTest, PlainFarewellIsCentredByBlanks) {
  struct Case {
    std::string doorName;
    std::string bbsName;
    std::size_t doorBlanks;
    std::size_t bbsBlanks;
  };
  const Case cases[] = {
      {"Shunn", " Test BBS ", 28, 22},    // 25 -> 27.5 -> 28; B trimmed: 35 -> 22.5 -> 22
      {"Shunne", "Test BB", 27, 23},      // 26 -> 27;  34 -> 23
      {"Shunner", "Test BBSXY", 26, 22},  // 27 -> 26.5 -> 26;  37 -> 21.5 -> 22
      {std::string(80, 'D'), std::string(70, 'B'), 1, 1},  // both count as 78
  };
  for (const Case& c : cases) {
    ResetConsole();
    LocalSessionOf(kChainTxt, "CHAIN.TXT");
    Session.AnsiOn = 0;
    Session.DoorName = c.doorName;
    Session.BbsName = c.bbsName;
    ExitCodeOf([] { EndSession("Y"); });
    int doorRow = RowWith("Thank you for using ");
    ASSERT_NE(doorRow, 0) << c.doorName;
    EXPECT_EQ(Screen().RowText(doorRow).find("Thank you for using " + c.doorName.substr(0, 10)),
              c.doorBlanks)
        << c.doorName;
    int bbsRow = RowWith("Please wait while ");
    ASSERT_NE(bbsRow, 0) << c.bbsName;
    EXPECT_EQ(Screen().RowText(bbsRow).find("Please wait while "), c.bbsBlanks) << c.bbsName;
  }
}

TEST_F(EndSessionTest, AnsiFarewellIsCentredByShowText) {
  LocalSessionOf(kChainTxt, "CHAIN.TXT");
  Session.AnsiOn = kOn;
  ExitCodeOf([] { EndSession("Y"); });
  int row = RowWith("Thank you for using Shunner");
  ASSERT_NE(row, 0);
  // Not the plain form's 26 blanks: ShowText centres 27 characters at column 26.
  EXPECT_EQ(Screen().RowText(row).find("Thank you"), 25u);
}

TEST_F(EndSessionTest, WriterFailureIsReported) {
  StartFromDoorSys("realworld/synchronet/DOOR.SYS");
  Session.DropFilePath = "NO/SUCH/DIR/DOOR.SYS";
  EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), 0);  // no log-off exit code
  EXPECT_TRUE(Has(ErrorLog(), "Lintel: ERROR #  53 ")) << ErrorLog();
  EXPECT_EQ(line->dtrChanges.find('0'), std::string::npos);  // no hang-up after the failure
  EXPECT_FALSE(Has(line->sent, "Thanks for calling"));
  EXPECT_FALSE(ComIsOpen());  // the reporter released the link
}

TEST_F(EndSessionTest, HangUpOnLogOff) {
  StartFromDoorSys("realworld/synchronet/DOOR.SYS");
  std::int64_t before = clock.SleptMs();
  std::string dtrBefore = line->dtrChanges;
  EXPECT_EQ(ExitCodeOf([] { EndSession("G"); }), 62);
  EXPECT_EQ(line->dtrChanges, dtrBefore + "01");  // off, then on again
  std::size_t thanks = line->sent.find("Thanks for calling, Joe!");
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_TRUE(line->sent.ends_with("ATH1\r\n"));
  EXPECT_GE(clock.SleptMs() - before, 4 * 1970);  // four pauses of 2 x 18 ticks
  EXPECT_FALSE(ComIsOpen());
}

TEST_F(EndSessionTest, UserInfoDatWritesItselfThenTheDoorSysBeside) {
  struct Case {
    Int16 writeUserInfo;
    const char* option;
    bool userInfoWritten;
    const char* line16;
  };
  for (const Case& c : {Case{1, "G", true, "Y"}, Case{1, "N", true, ""}, Case{0, "G", false, ""}}) {
    std::filesystem::remove_all(dir.path() / "bbs");
    std::filesystem::create_directories(dir.path() / "bbs");
    LocalSessionOf(kUserInfoDat, "BBS/USERINFO.DAT");
    Session.WriteUserInfo = c.writeUserInfo;
    ExitCodeOf([&] { EndSession(c.option); });
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "bbs/DOOR.SYS")) << c.option;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "bbs/USERINFO.DAT"), c.userInfoWritten);
    EXPECT_EQ(Session.DropFilePath, "BBS/USERINFO.DAT");
    EXPECT_EQ(Session.UserInfoLine16, std::string(c.option) == "G" ? "Y" : "");
    if (c.userInfoWritten) {
      std::vector<Text> lines = ReadTextLines("bbs/USERINFO.DAT", 16);
      EXPECT_EQ(lines[15], c.line16) << c.option;
    }
  }
}

}  // namespace
}  // namespace lintel
