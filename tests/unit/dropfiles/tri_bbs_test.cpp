// TRIBBS.SYS: lines kept with their blanks, the Y/N lines, the local speed 0 on lines 13 and 14,
// the sysop's name replacing the configured one, round trips of our own and real-world files.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

class TriBbsTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/TRIBBS.SYS");
}

TEST_F(TriBbsTest, ReadsEveryLineOfTheFixture) {
  Put("TRIBBS.SYS", Base());
  ReadTriBbs();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kTriBbsSys);
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.UserName, "Joe Caller  ");
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.ExpertText, "N");
  EXPECT_EQ(s.AnsiOn, kOn);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.HomePhone, "555-123-4567");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.BirthDate, "05/17/70");
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.LockedRate, "38400");
  EXPECT_EQ(s.TriBbsLine15, "Y");
  EXPECT_EQ(s.ErrorCorrecting, kOn);
  EXPECT_EQ(s.DropBbsName, "Lintel Test BBS");
  EXPECT_EQ(s.SysopName, "Sam Sysop");
  EXPECT_EQ(s.SysopFirstName, "Sam");
  EXPECT_EQ(s.SysopLastName, "Sysop");
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.LogonTimeText, "13:05");
  EXPECT_EQ(s.LogonMinute, 13 * 60 + 5);
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastCallDate, "01-01-80");
}

TEST_F(TriBbsTest, LineCases) {
  const SessionRecord& s = Session;
  const auto configuredSysop = [] {
    Session.SysopFirstName = "Conf";
    Session.SysopLastName = "Igured";
    Session.SysopName = "Conf Igured";
  };
  const std::vector<LineCase> cases = {
      {"speed 0 is local and both speed lines are written as 0 again",
       {{13, "0"}, {14, "0"}},
       [&] {
         EXPECT_EQ(s.BaudRate, "LOCAL");
         EXPECT_EQ(s.LockedRate, "LOCAL");
       },
       {{13, "0"}, {14, "0"}}},
      {"an unlocked port takes the connect speed",
       {{13, "2400"}, {14, "0"}},
       [&] { EXPECT_EQ(s.LockedRate, "2400"); },
       {{13, "2400"}, {14, "2400"}}},
      {"an unlocked port with no connect speed stays 0",
       {{13, ""}, {14, "0"}},
       [&] {
         EXPECT_EQ(s.BaudRate, "");
         EXPECT_EQ(s.LockedRate, "0");
       },
       {{13, ""}, {14, "0"}}},
      {"a locked rate spelt LOCAL beside a connect speed is written back as read",
       {{13, "2400"}, {14, "LOCAL"}},
       [&] { EXPECT_EQ(s.LockedRate, "LOCAL"); },
       {{13, "2400"}, {14, "LOCAL"}}},
      {"a locked rate spelt LOCAL in a local session is written as 0",
       {{13, "0"}, {14, "LOCAL"}},
       [&] { EXPECT_EQ(s.LockedRate, "LOCAL"); },
       {{13, "0"}, {14, "0"}}},
      {"a name with trailing blanks keeps them",
       {{2, "Joe Caller   "}},
       [&] {
         EXPECT_EQ(s.UserName, "Joe Caller   ");
         EXPECT_EQ(s.FirstName, "Joe");
       },
       {{2, "Joe Caller   "}}},
      {"a one-word name gives no first name",
       {{2, "Joe"}},
       [&] { EXPECT_EQ(s.FirstName, ""); },
       {{2, "Joe"}}},
      {"a two-word sysop name replaces the configured names",
       {{18, " Sam Q Sysop "}},
       [&] {
         EXPECT_EQ(s.SysopName, "Sam Q Sysop");
         EXPECT_EQ(s.SysopFirstName, "Sam");
         EXPECT_EQ(s.SysopLastName, "Q Sysop");
       },
       {{18, "Sam Q Sysop"}},
       0,
       0,
       {},
       configuredSysop},
      {"a one-word sysop name replaces only SysopName",
       {{18, "Sam"}},
       [&] {
         EXPECT_EQ(s.SysopName, "Sam");
         EXPECT_EQ(s.SysopFirstName, "Conf");
         EXPECT_EQ(s.SysopLastName, "Igured");
       },
       {{18, "Sam"}},
       0,
       0,
       {},
       configuredSysop},
      {"Y lines with blanks around the letter count as yes",
       {{6, " Y "}, {16, " Y"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOn);
         EXPECT_EQ(s.ErrorCorrecting, kOn);
       },
       {{6, "Y"}, {16, "Y"}}},
      {"N lines and lower-case y are no",
       {{6, "N"}, {16, "y"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOff);
         EXPECT_EQ(s.ErrorCorrecting, kOff);
       },
       {{6, "N"}, {16, "N"}}},
      {"expert mode loses its blanks",
       {{5, " Y "}},
       [&] { EXPECT_EQ(s.ExpertText, "Y"); },
       {{5, "Y"}}},
      {"other lines keep their blanks",
       {{3, " SECRET "}, {9, "  Springfield"}, {15, " x "}, {17, "Lintel BBS "}},
       [&] {
         EXPECT_EQ(s.Password, " SECRET ");
         EXPECT_EQ(s.City, "  Springfield");
         EXPECT_EQ(s.TriBbsLine15, " x ");
         EXPECT_EQ(s.DropBbsName, "Lintel BBS ");
       },
       {{3, " SECRET "}, {9, "  Springfield"}, {15, " x "}, {17, "Lintel BBS "}}},
      {"numbers with blanks are written plain",
       {{1, " 1 "}, {4, " 0025"}, {11, "3 "}},
       [&] {
         EXPECT_EQ(s.UserRecord, 1);
         EXPECT_EQ(s.IsSysop, 1);
         EXPECT_EQ(s.SecurityLevel, 25);
         EXPECT_EQ(s.NodeNumber, 3);
       },
       {{1, "1"}, {4, "25"}, {11, "3"}}},
      {"minutes are written from MinutesLeft",
       {},
       [] {},
       {{7, "12"}},
       18,
       0,
       [] { Session.MinutesLeft = 12; }},
  };
  RunLineCases("TRIBBS.SYS", Base(), cases, ReadTriBbs, WriteTriBbs);
}

TEST_F(TriBbsTest, RoundTripIsByteExact) {
  Put("TRIBBS.SYS", Base());
  ReadTriBbs();
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteTriBbs();
  EXPECT_EQ(dir.Read("TRIBBS.SYS"), ReadFixture("textformats/TRIBBS.SYS"));
}

TEST_F(TriBbsTest, MissingFileIsReportedAtLocation73) {
  ExpectMissingFileReported(ReadTriBbs, kTriBbsLocation);
}

TEST_F(TriBbsTest, EveryRealworldFileIsReadAndWrittenBack) {
  ASSERT_EQ(RealworldFiles("tribbs.sys", ""), std::vector<std::string>{"synchronet/TRIBBS.SYS"});
  std::string name = PutRealworld("synchronet/TRIBBS.SYS");
  ReadTriBbs();
  EXPECT_EQ(Session.UserName, "Joe Caller");
  EXPECT_EQ(Session.BaudRate, "30000");
  EXPECT_EQ(Session.LockedRate, "38400");
  EXPECT_EQ(Session.SysopFirstName, "Sam");
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteTriBbs();
  ExpectOnlyFiles({name});
  // The 18 lines of the format; the sample's line 19 is not one of them.
  EXPECT_EQ(WrittenLines(name),
            ReadTextLines(FixturePath("realworld/synchronet/TRIBBS.SYS").string(), 18, false));
}

}  // namespace
}  // namespace lintel::testing
