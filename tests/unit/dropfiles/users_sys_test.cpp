// USERS.SYS with the PCBOARD.SYS beside it: what the reader takes from each file, what the
// writer puts back, the day number, the log-off path, round trips and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dropfiles/pcboard_fixtures.h"
#include "fakes.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/session.h"

namespace lintel {
namespace {

using testing::ErrorCodeOf;
using testing::FailureCase;
using testing::Le16;
using testing::Le32;
using testing::Num;
using testing::PcboardDat;
using testing::PcbSysLayout;
using testing::ReadCase;
using testing::UserFile;
using testing::UsersSysLayout;
using testing::WriteCase;

class UsersSysTest : public testing::PcboardFilesTest {
 protected:
  UsersSysTest() : PcboardFilesTest("USERS.SYS", ReadUsersSys, WriteUsersSys) {}
  // USERS.SYS with its PCBOARD.SYS and PCBOARD.DAT, a user file, and a fresh record.
  void WriteFixtures() override {
    ResetSession();
    dir.Write("USERS.SYS", UsersSysLayout().bytes());
    dir.Write("PCBOARD.SYS", PcbSysLayout().bytes());
    dir.Write("PCBOARD.DAT", PcboardDat("PCBUSERS"));
    dir.Write("PCBUSERS", UserFile());
    Session.DropFilePath = "USERS.SYS";
  }
  void SpendNoTime() override {
    PcboardFilesTest::SpendNoTime();
    Session.MinutesUsed = 12;  // as PCBOARD.SYS holds it
  }
  // What every write-back changes in USERS.SYS: the updated marker and the time of the call.
  static std::string Updated(std::string users) {
    users[39] = 1;
    return users.replace(134, 6, "13:05 ");
  }
};

TEST_F(UsersSysTest, ReaderStoresEachFieldOfTheUsersSysRecord) {
  const ReadCase cases[] = {
      {"name NUL-terminated", 40, std::string("JOHN DOE\0\0", 10), [] { return Session.UserName; },
       "JOHN DOE"},
      {"name blanks and NULs", 40, std::string("  ANN \0 ", 8), [] { return Session.UserName; },
       "ANN"},
      {"city", 66, std::string("OGDENVILLE\0", 11), [] { return Session.City; }, "OGDENVILLE"},
      {"password", 91, std::string("PW\0\0", 4), [] { return Session.Password; }, "PW"},
      {"data phone NUL-padded", 104, std::string("555-3333\0\0", 10),
       [] { return Session.DataPhone; }, "555-3333"},
      {"home phone blank-padded", 118, " 555-4444     ", [] { return Session.HomePhone; },
       "555-4444"},
      {"expert", 140, "\x01", [] { return Session.ExpertText; }, "Y"},
      {"not expert", 140, std::string(1, '\0'), [] { return Session.ExpertText; }, "N"},
      {"expert only at 1", 140, "\x02", [] { return Session.ExpertText; }, "N"},
      {"protocol", 141, "Q", [] { return Session.ProtocolText; }, "Q"},
      {"security sign extended", 145, Le16(-5), [] { return Num(Session.SecurityLevel); }, "-5"},
      {"times on", 147, Le16(300), [] { return Num(Session.TimesOn); }, "300"},
      {"page length unsigned", 149, "\xFF", [] { return Num(Session.PageLength); }, "255"},
      {"uploads sign extended", 150, Le16(-2), [] { return Num(Session.Uploads); }, "-2"},
      {"downloads", 152, Le16(32767), [] { return Num(Session.Downloads); }, "32767"},
      {"comment", 158, std::string("Nice\0\0", 6), [] { return Session.Comment; }, "Nice"},
      {"minutes used today", 220, Le16(77), [] { return Num(Session.ElapsedMinutes); }, "77"},
      {"messages low 16 bits", 254, Le32(70000), [] { return Num(Session.MessagesLeft); }, "4464"},
      {"messages low bits negative", 254, Le32(0x1FFFF), [] { return Num(Session.MessagesLeft); },
       "-1"},
  };
  ExpectEachFieldRead(cases, UsersSysLayout(), kUsersSys);
}

TEST_F(UsersSysTest, ReaderTakesItsShareOfPcboardSysAndTheUserFile) {
  Session.MinutesUsed = 99;
  Session.LanguageText = "XX";
  ReadUsersSys();
  const SessionRecord& s = Session;
  // From PCBOARD.SYS.
  EXPECT_EQ(s.BaudRate, "14400");
  EXPECT_EQ(s.LockedRate, "38400");
  EXPECT_EQ(s.ScreenOn, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.SysopFlag, "N");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.GraphicsText, "Y");
  EXPECT_EQ(s.NodeChatText, "A");
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.DownloadBytesAllowed, 102400);
  EXPECT_EQ(s.FirstName, "JOHN");
  EXPECT_EQ(s.LogonMinute, 845);
  EXPECT_EQ(s.LogonTimeText, "14:05");
  EXPECT_EQ(s.TimeAllowed, 90);
  EXPECT_EQ(s.MinutesAllowed, 75);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.ConferenceText, "3");
  // Not from PCBOARD.SYS: password, minutes used, language and full name.
  EXPECT_EQ(s.Password, "USERPW");
  EXPECT_EQ(s.MinutesUsed, 99);
  EXPECT_EQ(s.LanguageText, "XX");
  EXPECT_EQ(s.UserName, "JOHN Q DOE");
  // From the user file only the two dates and the date of the last call.
  EXPECT_EQ(s.LastScanDate, "941201");
  EXPECT_EQ(s.ExpirationDate, "951231");
  EXPECT_EQ(s.LastCallDate, "01-15-93");
  EXPECT_EQ(s.City, "SHELBYVILLE");
  EXPECT_EQ(s.SecurityLevel, 120);
  EXPECT_EQ(s.TimesOn, 43);
  EXPECT_EQ(s.Comment, "Likes doors");
}

TEST_F(UsersSysTest, WriterPutsBackTheNamedFieldsAndKeepsEveryOtherByte) {
  const WriteCase cases[] = {
      {"protocol", [] { Session.ProtocolText = "XY"; }, 141, "X"},
      {"protocol empty", [] { Session.ProtocolText = ""; }, 141, " "},
      {"security level", [] { Session.SecurityLevel = -5; }, 145, Le16(-5)},
      {"security held at the limit", [] { Session.SecurityLevel = 40000; }, 145, Le16(32767)},
      {"page length held at a byte", [] { Session.PageLength = 300; }, 149, "\xFF"},
      {"uploads held at the limit", [] { Session.Uploads = 70000; }, 150, Le16(32767)},
      {"downloads", [] { Session.Downloads = -9; }, 152, Le16(-9)},
      {"minutes with sysop and door extras",
       [] {
         Session.TimeAdjust = 2;
         Session.MinutesUsedExtra = 1;
       },
       220, Le16(18)},
      {"minutes with time given", [] { Session.TimeAdjust = -20; }, 220, Le16(-5)},
      {"this call not counted without log-off", [] { Session.MinutesUsed = 50; }, 220, Le16(15)},
      {"messages changed", [] { Session.MessagesLeft = 9; }, 254, Le32(9)},
      {"messages changed negative", [] { Session.MessagesLeft = -2; }, 254, Le32(-2)},
      {"fields it does not write",
       [] {
         Session.UserName = "OTHER";
         Session.City = "ELSEWHERE";
         Session.TimesOn = 1;
         Session.ExpertText = "N";
         Session.Comment = "changed";
       },
       39, "\x01"},
  };
  ExpectEachFieldWritten(cases, UsersSysLayout().bytes(), Updated(UsersSysLayout().bytes()));
}

TEST_F(UsersSysTest, CountersWiderThan16BitsComeBackAsRead) {
  ReadAndWriteBack();
  std::string users = dir.Read("USERS.SYS");
  EXPECT_EQ(users.substr(250, 4), Le32(0x12345));
  EXPECT_EQ(users.substr(254, 4), Le32(70000));
  EXPECT_EQ(users, Updated(UsersSysLayout().bytes()));
}

TEST_F(UsersSysTest, PcboardSysBesideGetsTheUpdateWithoutTheLanguage) {
  ReadAndWriteBack([] {
    Session.LanguageText = "DE";
    Session.MinutesLeft = 70;
    Session.MinutesUsed = 30;
    Session.PrinterOn = -1;
    Session.DownloadBytesAllowed = 2048;
  });
  std::string expected = PcbSysLayout().bytes();
  expected.replace(2, 2, "-1").replace(54, 2, Le16(30)).replace(63, 2, Le16(2));
  expected.replace(109, 2, Le16(70));
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), expected)
      << "differs at " << testing::Differences(expected, dir.Read("PCBOARD.SYS"));
}

TEST_F(UsersSysTest, AnOverflowingMinuteCountLeavesBothFilesAsTheyWere) {
  dir.Write("USERS.SYS", UsersSysLayout().Le16(220, 32767).bytes());
  ReadUsersSys();
  Session.TimeAdjust = 1;
  Session.MinutesLeft = 1;
  EXPECT_EQ(ErrorCodeOf([] { WriteUsersSys(); }), kOverflow);
  EXPECT_EQ(dir.Read("USERS.SYS"), UsersSysLayout().Le16(220, 32767).bytes());
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), PcbSysLayout().bytes());
}

struct DayCase {
  DateTime date;
  int day;
};

TEST_F(UsersSysTest, LogoffDatesTheCallWithPcboardDayNumbers) {
  const DayCase cases[] = {
      {{1993, 1, 15, 9, 0, 0}, 33983},
      {{1900, 1, 1, 9, 0, 0}, 1},
      {{1994, 12, 20, 9, 0, 0}, 34687},
      {{1992, 2, 29, 9, 0, 0}, 33663},
      {{1992, 3, 1, 9, 0, 0}, 33663},
      {{2000, 12, 31, 9, 0, 0}, 36890},
      // The first of every month of 1994, a year without a leap day: the days since 31
      // December 1899.
      {{1994, 1, 1, 9, 0, 0}, 34334},
      {{1994, 2, 1, 9, 0, 0}, 34365},
      {{1994, 3, 1, 9, 0, 0}, 34393},
      {{1994, 4, 1, 9, 0, 0}, 34424},
      {{1994, 5, 1, 9, 0, 0}, 34454},
      {{1994, 6, 1, 9, 0, 0}, 34485},
      {{1994, 7, 1, 9, 0, 0}, 34515},
      {{1994, 8, 1, 9, 0, 0}, 34546},
      {{1994, 9, 1, 9, 0, 0}, 34577},
      {{1994, 10, 1, 9, 0, 0}, 34607},
      {{1994, 11, 1, 9, 0, 0}, 34638},
      {{1994, 12, 1, 9, 0, 0}, 34668},
  };
  for (const auto& c : cases) {
    WriteFixtures();
    clock.Set(c.date);
    Session.LocalMode = 1;
    ReadUsersSys();
    Session.LoggingOff = 1;
    WriteUsersSys();
    EXPECT_EQ(dir.Read("USERS.SYS").substr(132, 2), Le16(c.day))
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST_F(UsersSysTest, RemoteLogoffStoresTheLogoffRecordLinesAndThisCallsMinutes) {
  ReadUsersSys();
  Session.DoorName = "Shunner";
  Session.MinutesUsed = 25;
  Session.LoggingOff = 1;
  Session.ScreenOn = 0;
  WriteUsersSys();
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), " 0 0-1 0N" + std::string(119, ' '));
  std::string log = dir.Read("CALLER3");
  ASSERT_EQ(log.size(), 256u);
  EXPECT_EQ(log.substr(128, 64),
            "12-20-94 (13:05) (3) JOHN Q DOE Off Normally" + std::string(18, ' ') + "\r\n");
  std::string expected = Updated(UsersSysLayout().bytes());
  expected.replace(132, 2, Le16(34687)).replace(220, 2, Le16(15 + 25));
  EXPECT_EQ(dir.Read("USERS.SYS"), expected);
}

TEST_F(UsersSysTest, LocalLogoffWritesTheLogoffRecordButNoCallerLog) {
  ReadUsersSys();
  Session.LoggingOff = 1;
  Session.LocalMode = 1;
  WriteUsersSys();
  EXPECT_EQ(dir.Read("PCBOARD.SYS").substr(9), std::string(119, ' '));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CALLER3"));
}

TEST_F(UsersSysTest, ShortPcboardSysShowsItsNoticeWaitsAndEndsTheDoor) {
  dir.Write("PCBOARD.SYS", PcbSysLayout().bytes().substr(0, 127));
  EXPECT_EQ(ExitCodeOf([] { ReadUsersSys(); }), 0);
  EXPECT_EQ(Screen().RowText(1).substr(0, 25), "Error reading PCBOARD.SYS");
  EXPECT_EQ(Screen().BellCount(), 1);
  EXPECT_EQ(clock.SleptMs(), 4000);
  EXPECT_EQ(Session.UserName, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "LINTEL.ERR"));
}

TEST_F(UsersSysTest, ALocalKeyEndsTheNoticesPauseEarly) {
  dir.Write("PCBOARD.SYS", "");
  keys->push_back('x');
  EXPECT_EQ(ExitCodeOf([] { ReadUsersSys(); }), 0);
  EXPECT_LT(clock.SleptMs(), 4000);
}

TEST_F(UsersSysTest, AnEmptyConnectSpeedEndsTheDoorSilently) {
  dir.Write("PCBOARD.SYS", PcbSysLayout().Text(18, 5, "").bytes());
  std::filesystem::remove(dir.path() / "PCBOARD.DAT");
  EXPECT_EQ(ExitCodeOf([] { ReadUsersSys(); }), 0);
  EXPECT_EQ(Session.UserName, "");
  EXPECT_EQ(Screen().BellCount(), 0);
  EXPECT_EQ(dir.Read("USERS.SYS"), UsersSysLayout().bytes());
}

TEST_F(UsersSysTest, MissingOrShortFilesEndInTheErrorTrap) {
  using testing::ScratchDir;
  auto remove = [](const char* name) {
    return [name](const ScratchDir& d) { std::filesystem::remove(d.path() / name); };
  };
  const FailureCase cases[] = {
      {"missing PCBOARD.SYS", remove("PCBOARD.SYS"), kFileNotFound},
      {"missing PCBOARD.DAT", remove("PCBOARD.DAT"), kFileNotFound},
      {"missing user file", remove("PCBUSERS"), kFileNotFound},
      {"missing USERS.SYS", remove("USERS.SYS"), kFileNotFound},
      {"USERS.SYS of 257 bytes",
       [](const ScratchDir& d) { d.Write("USERS.SYS", UsersSysLayout().bytes().substr(0, 257)); },
       kInputPastEnd},
      {"user record past the end", [](const ScratchDir& d) { d.Write("PCBUSERS", UserFile(3)); },
       kInputPastEnd},
  };
  ExpectEachFailure(cases);
}

TEST_F(UsersSysTest, ThePcboardFilesAreTheOnesBesideUsersSys) {
  dir.Write("node2/users.sys", UsersSysLayout().bytes());
  dir.Write("node2/pcboard.sys", PcbSysLayout().Text(18, 5, "2400").bytes());
  dir.Write("node2/pcboard.dat", PcboardDat("PCBUSERS", "NODE2-CALLER"));
  Session.DropFilePath = "NODE2/USERS.SYS";
  ReadUsersSys();
  EXPECT_EQ(Session.BaudRate, "2400");
  EXPECT_EQ(Session.CallerLogPath, "NODE2-CALLER");
  Session.MinutesLeft = 5;
  WriteUsersSys();
  EXPECT_EQ(dir.Read("node2/pcboard.sys").substr(109, 2), Le16(5));
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), PcbSysLayout().bytes());
}

TEST_F(UsersSysTest, SynchronetFilesReadAndComeBackWithOnlyTheNamedBytesChanged) {
  std::string users = testing::ReadFixture("realworld/synchronet/USERS.SYS");
  std::string pcboard = testing::ReadFixture("realworld/synchronet/PCBOARD.SYS");
  ASSERT_EQ(users.size(), 258u);
  dir.Write("USERS.SYS", users);
  dir.Write("PCBOARD.SYS", pcboard);
  ReadUsersSys();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.DataPhone, "555-123-4567");
  EXPECT_EQ(s.HomePhone, "555-123-4567");
  EXPECT_EQ(s.ExpertText, "N");
  EXPECT_EQ(s.ProtocolText, "Z");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimesOn, 12);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.ElapsedMinutes, 5);
  EXPECT_EQ(s.BaudRate, "TELNE");
  Session.MinutesLeft = Session.MinutesAllowed;
  Session.MinutesUsed = -5;  // as the PCBOARD.SYS holds it
  WriteUsersSys();
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), pcboard);
  EXPECT_EQ(dir.Read("USERS.SYS"), Updated(users))
      << "differs at " << testing::Differences(Updated(users), dir.Read("USERS.SYS"));
}

}  // namespace
}  // namespace lintel
