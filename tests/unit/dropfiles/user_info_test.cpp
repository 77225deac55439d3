// USERINFO.DAT: the reader's lines replacing what the DOOR.SYS beside it gave, the log-on time,
// the Y/N error-correcting line, the optional line 19, and the byte-exact round trip.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"

namespace lintel::testing {
namespace {

class UserInfoTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/USERINFO.DAT");
}

TEST_F(UserInfoTest, ReadsEveryLineOfTheFixture) {
  Put("USERINFO.DAT", Base());
  ReadUserInfo();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kUserInfoDat);
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.UserInfoLine3, "4");
  EXPECT_EQ(s.AnsiCapableText, "Y");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.UserInfoLine6, "12:50 12/20/94");
  EXPECT_EQ(s.LogonTimeText, "12:50");
  EXPECT_EQ(s.LogonMinute, 12 * 60 + 50);
  EXPECT_EQ(s.UserInfoLine7, "0");
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.UserInfoLine9, "N");
  EXPECT_EQ(s.UserInfoLine10, 3);
  EXPECT_EQ(s.UserInfoLine11, 9);
  EXPECT_EQ(s.UserInfoLine12, "Springfield, IL");
  EXPECT_EQ(s.UserInfoLine13, 24);
  EXPECT_EQ(s.UserInfoLine14, "555-123-4567");
  EXPECT_EQ(s.Alias, "JOE");
  EXPECT_EQ(s.UserInfoLine16, "N");
  EXPECT_EQ(s.UserInfoLine17, 1024);
  EXPECT_EQ(s.UserInfoLine18, 100);
  EXPECT_EQ(s.LastScanDate, "12/18/94");
}

// Read second, USERINFO.DAT replaces what the DOOR.SYS beside it gave and keeps the rest.
TEST_F(UserInfoTest, ReplacesTheValuesOfTheDoorSysBesideIt) {
  Put("USERINFO.DAT", Base());
  SessionRecord& s = Session;
  s.DropFileType = kDoorSys;
  s.UserName = "DOOR SYS NAME";
  s.BaudRate = "LOCAL";
  s.AnsiCapableText = "N";
  s.ErrorCorrecting = 0;
  s.LogonTimeText = "09:00";
  s.MinutesAllowed = 120;
  s.Alias = "OLD";
  s.LastScanDate = "01/01/90";
  s.City = "Kept City";
  ReadUserInfo();
  EXPECT_EQ(s.DropFileType, kUserInfoDat);
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.AnsiCapableText, "Y");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.LogonTimeText, "12:50");
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.Alias, "JOE");
  EXPECT_EQ(s.LastScanDate, "12/18/94");
  EXPECT_EQ(s.City, "Kept City");
}

TEST_F(UserInfoTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"error-correcting N", {{5, "N"}}, [&] { EXPECT_EQ(s.ErrorCorrecting, 0); }, {{5, "N"}}},
      {"error-correcting y in lower case is no",
       {{5, "y"}},
       [&] { EXPECT_EQ(s.ErrorCorrecting, 0); },
       {{5, "N"}}},
      {"a log-on time without a leading zero",
       {{6, "9:05 12/20/94"}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "9:05");
         EXPECT_EQ(s.LogonMinute, 9 * 60 + 5);
       },
       {{6, "9:05 12/20/94"}}},
      {"a log-on time on a 12-hour clock",
       {{6, "4:59 PM 12/20/94"}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "4:59");
         EXPECT_EQ(s.LogonMinute, 16 * 60 + 59);
       },
       {{6, "4:59 PM 12/20/94"}}},
      {"a short log-on line", {{6, "9"}}, [&] { EXPECT_EQ(s.LogonTimeText, "9"); }, {{6, "9"}}},
      {"numbers are written in plain form",
       {{10, "0025"}, {13, " -3"}},
       [&] {
         EXPECT_EQ(s.UserInfoLine10, 25);
         EXPECT_EQ(s.UserInfoLine13, -3);
       },
       {{10, "25"}, {13, "-3"}}},
      {"numbers past the field limits are held there",
       {{11, "70000"}, {17, "4294967295"}},
       [&] {
         EXPECT_EQ(s.UserInfoLine11, 32767);
         EXPECT_EQ(s.UserInfoLine17, 2147483647);
       },
       {{11, "32767"}, {17, "2147483647"}}},
      {"minutes are written from MinutesLeft",
       {},
       [] {},
       {{8, "5"}},
       19,
       0,
       [] { Session.MinutesLeft = 5; }},
      {"a log-off marker set by session end is written",
       {},
       [] {},
       {{16, "Y"}},
       19,
       0,
       [] { Session.UserInfoLine16 = "Y"; }},
      {"an empty line 19 ends the file after line 18",
       {{19, ""}},
       [&] { EXPECT_EQ(s.LastScanDate, ""); },
       {{18, "100"}},
       18},
      {"a file of 18 lines is written with 18", {}, [] {}, {}, 18, 18},
      {"a speed line 2400 makes the session remote",
       {{2, "2400"}},
       [&] { EXPECT_EQ(s.BaudRate, "2400"); },
       {{2, "2400"}},
       0,
       0,
       {},
       [] { Session.BaudRate = "LOCAL"; }},
  };
  RunLineCases("USERINFO.DAT", Base(), cases, ReadUserInfo, WriteUserInfoDat);
}

TEST_F(UserInfoTest, RoundTripIsByteExact) {
  Put("userinfo.dat", Base());
  ReadUserInfo();
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteUserInfoDat();
  ExpectOnlyFiles({"userinfo.dat"});
  EXPECT_EQ(dir.Read("userinfo.dat"), ReadFixture("textformats/USERINFO.DAT"));
}

TEST_F(UserInfoTest, MissingFileIsReportedAtLocation75) {
  ExpectMissingFileReported(ReadUserInfo, kUserInfoLocation);
}

}  // namespace
}  // namespace lintel::testing
