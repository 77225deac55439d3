// SFDOORS.DAT: the local speed 0, the log-on time from seconds, the TRUE/FALSE lines that only
// switch flags on, the optional line 33, round trips of our own and real-world files.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

class SfDoorsTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/SFDOORS.DAT");
}

TEST_F(SfDoorsTest, ReadsEveryLineOfTheFixture) {
  Put("SFDOORS.DAT", Base());
  ReadSfDoors();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kSfDoorsDat);
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.SfDoorsLine8, 52200);
  EXPECT_EQ(s.SfDoorsLine9, "C:\\SF\\NODE2\\");
  EXPECT_EQ(s.SfDoorsLine10, "TRUE");
  EXPECT_EQ(s.AnsiOn, kOn);
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.Uploads, 3);
  EXPECT_EQ(s.Downloads, 9);
  EXPECT_EQ(s.TimeAllowed, 60);
  EXPECT_EQ(s.LogonSecond, 46200);
  EXPECT_EQ(s.LogonTimeText, "12:50");
  EXPECT_EQ(s.LogonMinute, 13 * 60 + 5);  // the current minute, not the file's
  EXPECT_EQ(s.SfDoorsLine16, 0);
  EXPECT_EQ(s.SfDoorsLine17, "FALSE");
  EXPECT_EQ(s.SfDoorsLine20, "19200");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.SfDoorsLine22, "0");
  EXPECT_EQ(s.SfDoorsLine23, "0");
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.SfDoorsLine25, 0);
  EXPECT_EQ(s.FilesToday, 1);
  EXPECT_EQ(s.DownloadKbLimit, 1024);
  EXPECT_EQ(s.DownloadKbToday, 100);
  EXPECT_EQ(s.UploadKb, 300);
  EXPECT_EQ(s.DownloadKb, 900);
  EXPECT_EQ(s.HomePhone, "555-123-4567");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.SfDoorsLine33, "A");
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastCallDate, "12-20-94");
}

TEST_F(SfDoorsTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"speed 0 is a local session, written as 0 again",
       {{5, "0"}},
       [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); },
       {{5, "0"}}},
      {"an empty speed line is local too", {{5, ""}}, [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
      {"32700 seconds log on at 9:5",
       {{15, "32700"}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "9:5");
         EXPECT_EQ(s.LogonSecond, 32700);
         EXPECT_EQ(s.LogonMinute, 13 * 60 + 5);
       },
       {{15, "32700"}}},
      {"midnight is 0:0", {{15, "0"}}, [&] { EXPECT_EQ(s.LogonTimeText, "0:0"); }},
      {"one second before midnight", {{15, "86399"}}, [&] { EXPECT_EQ(s.LogonTimeText, "23:59"); }},
      {"ANSI line true in lower case switches ANSI and colour on",
       {{10, "true"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOn);
         EXPECT_EQ(s.ColourOn, kOn);
       },
       {{10, "true"}}},
      {"ANSI line FALSE leaves both off",
       {{10, "FALSE"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOff);
         EXPECT_EQ(s.ColourOn, kOff);
       },
       {{10, "FALSE"}}},
      {"error-correcting true is written as TRUE",
       {{21, "true"}},
       [&] { EXPECT_EQ(s.ErrorCorrecting, 1); },
       {{21, "TRUE"}}},
      {"error-correcting FALSE",
       {{21, "FALSE"}},
       [&] { EXPECT_EQ(s.ErrorCorrecting, 0); },
       {{21, "FALSE"}}},
      {"an unlimited line 25 is held at the field's limit",
       {{25, "4294967295"}},
       [&] { EXPECT_EQ(s.SfDoorsLine25, 2147483647); },
       {{25, "2147483647"}}},
      {"an empty line 33 is not written", {{33, ""}}, [] {}, {{32, "Springfield, IL"}}, 32},
      {"a file of 32 lines is written with 32", {}, [] {}, {}, 32, 32},
      {"minutes are written from MinutesLeft",
       {},
       [] {},
       {{7, "10"}, {14, "60"}},
       33,
       0,
       [] { Session.MinutesLeft = 10; }},
  };
  RunLineCases("SFDOORS.DAT", Base(), cases, ReadSfDoors, WriteSfDoors);
}

TEST_F(SfDoorsTest, RoundTripIsByteExact) {
  Put("SFDOORS.DAT", Base());
  ReadSfDoors();
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteSfDoors();
  EXPECT_EQ(dir.Read("SFDOORS.DAT"), ReadFixture("textformats/SFDOORS.DAT"));
}

TEST_F(SfDoorsTest, MissingFileIsReportedAtLocation120) {
  ExpectMissingFileReported(ReadSfDoors, kSfDoorsLocation);
}

TEST_F(SfDoorsTest, EveryRealworldFileIsReadAndWrittenBack) {
  ASSERT_EQ(RealworldFiles("sfdoors.dat", ""), std::vector<std::string>{"synchronet/SFDOORS.DAT"});
  std::string name = PutRealworld("synchronet/SFDOORS.DAT");
  ReadSfDoors();
  EXPECT_EQ(Session.UserName, "Joe Caller");
  EXPECT_EQ(Session.BaudRate, "38400");
  EXPECT_EQ(Session.LogonTimeText, "14:25");
  EXPECT_EQ(Session.SfDoorsLine25, 2147483647);
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteSfDoors();
  ExpectOnlyFiles({name});
  // 32 lines (line 33 is absent); line 25 "4294967295" (unlimited) is held at the limit.
  std::vector<std::string> expected =
      ReadTextLines(FixturePath("realworld/synchronet/SFDOORS.DAT").string(), 32);
  expected[24] = "2147483647";
  EXPECT_EQ(WrittenLines(name), expected);
}

}  // namespace
}  // namespace lintel::testing
