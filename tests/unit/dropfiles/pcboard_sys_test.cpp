// PCBOARD.SYS with PCBOARD.DAT, the user file and the caller log: what the reader stores, what
// the writer puts back, byte-exact round trips, the log-off path and the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "dropfiles/pcboard_fixtures.h"
#include "fakes.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/session.h"

namespace lintel {
namespace {

using testing::FailureCase;
using testing::Le16;
using testing::Num;
using testing::PcboardDat;
using testing::PcbSysLayout;
using testing::ReadCase;
using testing::UserFile;
using testing::WriteCase;

class PcboardSysTest : public testing::PcboardFilesTest {
 protected:
  PcboardSysTest() : PcboardFilesTest("PCBOARD.SYS", ReadPcboardSys, WritePcboardSys) {}
  // A PCBOARD.SYS with its PCBOARD.DAT and a user file of seven records, and a fresh record.
  void WriteFixtures() override {
    ResetSession();
    dir.Write("PCBOARD.SYS", PcbSysLayout().bytes());
    dir.Write("PCBOARD.DAT", PcboardDat());
    dir.Write("USERS", UserFile());
    Session.DropFilePath = "PCBOARD.SYS";
  }
};

std::string Colour() {
  return Session.GraphicsText + "/" + Num(Session.ColourOn);
}

TEST_F(PcboardSysTest, ReaderStoresEachFieldOfTheRecord) {
  const ReadCase cases[] = {
      {"display on", 0, "-1", [] { return Num(Session.ScreenOn); }, "-1"},
      {"display off", 0, " 0", [] { return Num(Session.ScreenOn); }, "0"},
      {"display only -1 is on", 0, "1 ", [] { return Num(Session.ScreenOn); }, "0"},
      {"printer", 2, "-1", [] { return Num(Session.PrinterOn); }, "-1"},
      {"page bell", 4, " 0", [] { return Num(Session.PageBell); }, "0"},
      {"caller alarm", 6, "-1", [] { return Num(Session.CallerAlarm); }, "-1"},
      {"sysop flag blank", 8, " ", [] { return Session.SysopFlag; }, ""},
      {"sysop flag", 8, "X", [] { return Session.SysopFlag; }, "X"},
      {"error correcting", 9, "-1", [] { return Num(Session.ErrorCorrecting); }, "1"},
      {"not error correcting", 9, " 0", [] { return Num(Session.ErrorCorrecting); }, "0"},
      {"graphics", 11, "Y", Colour, "Y/-1"},
      {"graphics lower case", 11, "y", Colour, "N/0"},
      {"graphics NUL", 11, std::string(1, '\0'), Colour, "N/0"},
      {"node chat", 12, "U", [] { return Session.NodeChatText; }, "U"},
      {"port speed", 13, " 2400", [] { return Session.LockedRate; }, "2400"},
      {"connect speed", 18, "Telne", [] { return Session.BaudRate; }, "TELNE"},
      {"local marker", 18, "local", [] { return Session.BaudRate; }, "LOCAL"},
      {"speed NUL-padded", 18, std::string("3840\0", 5), [] { return Session.BaudRate; }, "3840"},
      {"user record 1 is the sysop", 23, Le16(1),
       [] { return Num(Session.UserRecord) + "/" + Num(Session.IsSysop); }, "1/1"},
      {"first name", 25, std::string("Ann\0\0", 5), [] { return Session.FirstName; }, "Ann"},
      {"password", 40, "  PW  ", [] { return Session.Password; }, "PW"},
      {"log-on minute", 52, Le16(1439), [] { return Num(Session.LogonMinute); }, "1439"},
      {"minutes used", 54, Le16(-5), [] { return Num(Session.MinutesUsed); }, "-5"},
      {"log-on time all five", 56, " 9:05", [] { return Session.LogonTimeText; }, " 9:05"},
      {"time allowed", 61, Le16(120), [] { return Num(Session.TimeAllowed); }, "120"},
      {"K allowance", 63, Le16(100), [] { return Num(Session.DownloadBytesAllowed); }, "102400"},
      {"K allowance top", 63, Le16(32767), [] { return Num(Session.DownloadBytesAllowed); },
       "33553408"},
      {"K allowance negative", 63, Le16(-1), [] { return Num(Session.DownloadBytesAllowed); },
       "-1024"},
      {"conference", 65, "7", [] { return Session.ConferenceText; }, "7"},
      {"language all four", 80, ".FR ", [] { return Session.LanguageText; }, ".FR "},
      {"full name", 84, "  MARY  JONES", [] { return Session.UserName; }, "MARY  JONES"},
      {"minutes remaining", 109, Le16(-2), [] { return Num(Session.MinutesAllowed); }, "-2"},
      {"node byte unsigned", 111, "\xFF", [] { return Num(Session.NodeNumber); }, "255"},
      {"COM digit", 125, "4", [] { return Num(Session.ComPort); }, "4"},
      {"COM not a digit", 125, "X", [] { return Num(Session.ComPort); }, "0"},
  };
  ExpectEachFieldRead(cases, PcbSysLayout(), kPcboardSys);
}

TEST_F(PcboardSysTest, ReaderTakesTheRestOfTheLayoutAndTheCallersUserRecord) {
  ReadPcboardSys();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.FirstName, "JOHN");
  EXPECT_EQ(s.BaudRate, "14400");
  EXPECT_EQ(s.LockedRate, "38400");
  EXPECT_EQ(s.LanguageText, "FR  ");
  EXPECT_EQ(s.UsersFilePath, "USERS");
  EXPECT_EQ(s.CallerLogPath, "CALLER");
  // From record 7 of the user file.
  EXPECT_EQ(s.City, "SPRINGFIELD");
  EXPECT_EQ(s.DataPhone, "555-0101");
  EXPECT_EQ(s.HomePhone, "555-0202");
  EXPECT_EQ(s.LastCallDate, "01-15-93");
  EXPECT_EQ(s.ExpertText, "Y");
  EXPECT_EQ(s.ProtocolText, "Z");
  EXPECT_EQ(s.LastScanDate, "941201");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.PageLength, 23);
  EXPECT_EQ(s.Uploads, -2);
  EXPECT_EQ(s.Downloads, 300);
  EXPECT_EQ(s.Comment, "Likes doors" + std::string(19, ' '));
  EXPECT_EQ(s.ElapsedMinutes, 33);
  EXPECT_EQ(s.ExpirationDate, "951231");
}

TEST_F(PcboardSysTest, UserRecordByteFieldsAreUnsignedAndDatesConverted) {
  struct Case {
    std::size_t offset;
    std::string bytes;
    std::function<std::string()> field;
    std::string expected;
  };
  const Case cases[] = {
      {107, "\xFF", [] { return Num(Session.SecurityLevel); }, "255"},
      {110, "\xC8", [] { return Num(Session.PageLength); }, "200"},
      {113, Le16(-1), [] { return Num(Session.Downloads); }, "-1"},
      {87, " 9301 ", [] { return Session.LastCallDate; }, "01--93"},
      {87, "      ", [] { return Session.LastCallDate; }, "--"},
  };
  for (const auto& c : cases) {
    std::string file = UserFile(6) + testing::UserRecordLayout().Bytes(c.offset, c.bytes).bytes();
    dir.Write("USERS", file);
    ReadPcboardSys();
    EXPECT_EQ(c.field(), c.expected) << "offset " << c.offset;
  }
}

TEST_F(PcboardSysTest, WriterPutsBackTheNamedFieldsAndNothingElse) {
  const WriteCase cases[] = {
      {"display off", [] { Session.ScreenOn = 0; }, 0, " 0"},
      {"display 1 is off", [] { Session.ScreenOn = 1; }, 0, " 0"},
      {"printer on", [] { Session.PrinterOn = -1; }, 2, "-1"},
      {"page bell off", [] { Session.PageBell = 0; }, 4, " 0"},
      {"caller alarm on", [] { Session.CallerAlarm = -1; }, 6, "-1"},
      {"sysop flag empty", [] { Session.SysopFlag = ""; }, 8, " "},
      {"sysop flag", [] { Session.SysopFlag = "X"; }, 8, "X"},
      {"graphics off", [] { Session.GraphicsText = "N"; }, 11, "N"},
      {"graphics empty", [] { Session.GraphicsText = ""; }, 11, " "},
      {"node chat", [] { Session.NodeChatText = "B"; }, 12, "B"},
      {"minutes used", [] { Session.MinutesUsed = -3; }, 54, Le16(-3)},
      {"allowance remainder dropped", [] { Session.DownloadBytesAllowed = 2047; }, 63, Le16(1)},
      {"allowance held at the limit", [] { Session.DownloadBytesAllowed = 40000000; }, 63,
       Le16(32767)},
      {"allowance negative", [] { Session.DownloadBytesAllowed = -2048; }, 63, Le16(-2)},
      {"language trimmed", [] { Session.LanguageText = " DE"; }, 80, "DE  "},
      {"language cut", [] { Session.LanguageText = "ENGLISH"; }, 80, "ENGL"},
      {"language empty", [] { Session.LanguageText = ""; }, 80, "    "},
      {"minutes left", [] { Session.MinutesLeft = 110; }, 109, Le16(110)},
      {"fields it does not write",
       [] {
         Session.UserName = "OTHER";
         Session.BaudRate = "LOCAL";
         Session.NodeNumber = 9;
         Session.ErrorCorrecting = 0;
       },
       0, "-1"},
  };
  const std::string original = PcbSysLayout().bytes() + "tail past 128";
  ExpectEachFieldWritten(cases, original, original);
}

TEST_F(PcboardSysTest, AnUnchangedSessionWritesTheFileBackByteForByte) {
  std::string original = PcbSysLayout().Bytes(8, " ").Text(80, 4, "  ").bytes();
  dir.Write("PCBOARD.SYS", original);
  ReadAndWriteBack();
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), original);
}

TEST_F(PcboardSysTest, WritesBackUnderTheNameTheFileHas) {
  std::filesystem::remove(dir.path() / "PCBOARD.SYS");
  dir.Write("pcboard.sys", PcbSysLayout().bytes());
  ReadAndWriteBack([] { Session.MinutesLeft = 1; });
  EXPECT_EQ(dir.Read("pcboard.sys").substr(109, 2), Le16(1));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "PCBOARD.SYS"));
}

TEST_F(PcboardSysTest, AnEmptyConnectSpeedEndsTheDoorSilentlyWithoutWriting) {
  std::string original = PcbSysLayout().Text(18, 5, "").bytes();
  dir.Write("PCBOARD.SYS", original);
  std::filesystem::remove(dir.path() / "PCBOARD.DAT");  // never looked for
  EXPECT_EQ(ExitCodeOf([] { ReadPcboardSys(); }), 0);
  EXPECT_EQ(Session.BaudRate, "");
  EXPECT_EQ(Session.LockedRate, "38400");
  EXPECT_EQ(Session.UserName, "");
  EXPECT_EQ(Screen().BellCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR"));
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), original);
}

TEST_F(PcboardSysTest, AMissingDropFileIsReportedAsError53AtLocation50) {
  std::filesystem::remove(dir.path() / "PCBOARD.SYS");
  EXPECT_EQ(ExitCodeOf([] { ReadPcboardSys(); }), 0);
  EXPECT_EQ(Session.DropFileType, kPcboardSys);
  EXPECT_EQ(dir.Read("LINTEL.ERR").substr(0, 46), "Lintel: ERROR #  53  in Line 50  ON 12-20-1994");
}

TEST_F(PcboardSysTest, BrokenPcboardFilesEndInTheErrorTrap) {
  using testing::ScratchDir;
  const FailureCase cases[] = {
      {"short PCBOARD.SYS",
       [](const ScratchDir& d) { d.Write("PCBOARD.SYS", PcbSysLayout().bytes().substr(0, 127)); },
       kInputPastEnd},
      {"missing PCBOARD.DAT",
       [](const ScratchDir& d) { std::filesystem::remove(d.path() / "PCBOARD.DAT"); },
       kFileNotFound},
      {"PCBOARD.DAT of 118 lines",
       [](const ScratchDir& d) { d.Write("PCBOARD.DAT", PcboardDat("USERS", "CALLER", 118)); },
       kInputPastEnd},
      {"PCBOARD.DAT of 29 lines",
       [](const ScratchDir& d) { d.Write("PCBOARD.DAT", PcboardDat("USERS", "CALLER", 29)); },
       kInputPastEnd},
      {"missing user file",
       [](const ScratchDir& d) { std::filesystem::remove(d.path() / "USERS"); }, kFileNotFound},
      {"record past the end", [](const ScratchDir& d) { d.Write("USERS", UserFile(6, 1)); },
       kInputPastEnd},
      {"truncated record",
       [](const ScratchDir& d) { d.Write("USERS", UserFile(7).substr(0, 7 * 400 - 1)); },
       kInputPastEnd},
      {"record number 0",
       [](const ScratchDir& d) { d.Write("PCBOARD.SYS", PcbSysLayout().Le16(23, 0).bytes()); },
       kBadRecordNumber},
      {"negative record number",
       [](const ScratchDir& d) { d.Write("PCBOARD.SYS", PcbSysLayout().Le16(23, -7).bytes()); },
       kBadRecordNumber},
  };
  ExpectEachFailure(cases);
}

TEST_F(PcboardSysTest, PcboardDatOf119LinesWithAnyLineEndIsEnough) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    dir.Write("PCBOARD.DAT", PcboardDat("USERS", "CALLER", 119, end));
    ReadPcboardSys();
    EXPECT_EQ(Session.UsersFilePath, "USERS");
    EXPECT_EQ(Session.CallerLogPath, "CALLER");
  }
}

TEST_F(PcboardSysTest, PcboardDatLiesBesideTheDropFileOrWherePcbdatSays) {
  std::filesystem::remove(dir.path() / "PCBOARD.DAT");
  std::filesystem::rename(dir.path() / "PCBOARD.SYS", dir.path() / "PCBOARD.SYS.tmp");
  dir.Write("node1/pcboard.sys", PcbSysLayout().bytes());
  dir.Write("node1/pcboard.dat", PcboardDat("USERS", "NODE1-CALLER"));
  Session.DropFilePath = "NODE1/PCBOARD.SYS";
  ReadPcboardSys();
  EXPECT_EQ(Session.CallerLogPath, "NODE1-CALLER");

  dir.Write("cfg/main.dat", PcboardDat("USERS", "MAIN-CALLER"));
  setenv("PCBDAT", "cfg/main.dat", 1);
  ReadPcboardSys();
  EXPECT_EQ(Session.CallerLogPath, "MAIN-CALLER");

  setenv("PCBDAT", "", 1);  // set but empty counts as not set
  ReadPcboardSys();
  EXPECT_EQ(Session.CallerLogPath, "NODE1-CALLER");
}

class PcboardSysLogoff : public PcboardSysTest {
 protected:
  void SetUp() override {
    PcboardSysTest::SetUp();
    ReadPcboardSys();
    Session.DoorName = "Shunner";
    Session.MinutesUsed = 25;
    Session.LoggingOff = 1;
  }
};

std::string LogLine(const std::string& text) {
  return text + std::string(62 - text.size(), ' ') + "\r\n";
}

std::string LogoffLines(int node) {
  return LogLine("      Logged off from (Shunner)") + LogLine("      Minutes Used: 25") +
         LogLine("12-20-94 (13:05) (" + Num(node) + ") JOHN DOE Off Normally") +
         std::string(62, '*') + "\r\n";
}

TEST_F(PcboardSysLogoff, StoresTheLogoffRecordInsteadOfTheUpdate) {
  std::string tail(16, '\x01');
  dir.Write("PCBOARD.SYS", PcbSysLayout().bytes() + tail);
  Session.ScreenOn = 0;
  Session.PageBell = -1;
  Session.SysopFlag = "";
  Session.MinutesLeft = 1;
  WritePcboardSys();
  std::string expected = " 0 0-1 0 " + std::string(119, ' ') + tail;
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), expected);
}

TEST_F(PcboardSysLogoff, AppendsFourLinesAsRecords3To6OfA128ByteLog) {
  std::string earlier = LogLine("first") + LogLine("second");
  dir.Write("CALLER3", earlier);
  WritePcboardSys();
  EXPECT_EQ(dir.Read("CALLER3"), earlier + LogoffLines(3));
}

TEST_F(PcboardSysLogoff, ALogEndingInAPartialRecordGetsTheFirstLineOverIt) {
  std::string earlier = LogLine("first") + std::string(36, '#');  // 100 bytes
  dir.Write("CALLER3", earlier);
  WritePcboardSys();
  EXPECT_EQ(dir.Read("CALLER3"), earlier.substr(0, 64) + LogoffLines(3));
}

TEST_F(PcboardSysLogoff, NodeZeroUsesTheBaseNameAndAMissingLogIsCreated) {
  Session.NodeNumber = 0;
  WritePcboardSys();
  EXPECT_EQ(dir.Read("CALLER"), LogoffLines(0));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CALLER0"));
}

TEST_F(PcboardSysLogoff, LinesAreCutTo62CharactersAndKeepNoControlCharacters) {
  Session.DoorName = std::string(70, 'D');
  Session.UserName = "EVIL\r\nFAKE";
  Session.MinutesUsed = -4;
  WritePcboardSys();
  std::string log = dir.Read("CALLER3");
  ASSERT_EQ(log.size(), 256u);
  EXPECT_EQ(log.substr(0, 64), "      Logged off from (" + std::string(39, 'D') + "\r\n");
  EXPECT_EQ(log.substr(64, 22), "      Minutes Used:-4 ");
  EXPECT_EQ(log.substr(128, 45), "12-20-94 (13:05) (3) EVIL  FAKE Off Normally ");
}

// The realworld files: a 144-byte PCBOARD.SYS whose last 16 bytes belong to the BBS.
class PcboardSysRealworld : public PcboardSysTest {
 protected:
  std::string Install(const std::string& fixture, const std::string& name) {
    std::filesystem::remove(dir.path() / "PCBOARD.SYS");
    std::string bytes = testing::ReadFixture(fixture);
    dir.Write(name, bytes);
    return bytes;
  }
};

TEST_F(PcboardSysRealworld, SynchronetFileReadsAndComesBackWithOnlyTheNamedBytesChanged) {
  std::string original = Install("realworld/synchronet/PCBOARD.SYS", "PCBOARD.SYS");
  ASSERT_EQ(original.size(), 144u);
  ReadPcboardSys();
  EXPECT_EQ(Session.UserName, "Joe Caller");
  EXPECT_EQ(Session.FirstName, "Joe");
  EXPECT_EQ(Session.BaudRate, "TELNE");
  EXPECT_EQ(Session.LockedRate, "38400");
  EXPECT_EQ(Session.UserRecord, 7);
  EXPECT_EQ(Session.NodeNumber, 1);
  EXPECT_EQ(Session.ComPort, 1);
  EXPECT_EQ(Session.MinutesUsed, -5);
  EXPECT_EQ(Session.LogonTimeText, "14:25");
  EXPECT_EQ(Session.MinutesAllowed, 60);
  EXPECT_EQ(Session.NodeChatText, "A");
  Session.MinutesLeft = Session.MinutesAllowed;
  WritePcboardSys();
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), original);

  Session.MinutesLeft = 42;
  Session.ScreenOn = 0;
  WritePcboardSys();
  std::string expected = original;
  expected.replace(0, 2, " 0").replace(109, 2, Le16(42));
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), expected);
}

TEST_F(PcboardSysRealworld, WwivLowerCaseNulPaddedFileReadsAndComesBackUnchanged) {
  std::string original = Install("realworld/wwiv/pcboard.sys", "pcboard.sys");
  ASSERT_EQ(original.size(), 144u);
  ReadPcboardSys();
  EXPECT_EQ(Session.UserName, "JOE CALLER");
  EXPECT_EQ(Session.FirstName, "JOE");
  EXPECT_EQ(Session.Password, "XXX");
  EXPECT_EQ(Session.BaudRate, "3840");
  EXPECT_EQ(Session.LanguageText, "engl");
  EXPECT_EQ(Session.NodeNumber, 0);
  EXPECT_EQ(Session.GraphicsText, "Y");
  Session.MinutesLeft = Session.MinutesAllowed;
  WritePcboardSys();
  EXPECT_EQ(dir.Read("pcboard.sys"), original);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "PCBOARD.SYS"));
}

}  // namespace
}  // namespace lintel
