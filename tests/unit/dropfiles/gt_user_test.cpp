// GTUSER.BBS: the security-level codes, the blank positions and words, the speeds, the minutes
// left counted across midnight, and a line that cannot be taken apart ending the door through
// the error trap.
#include "door/error_trap.h"
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

class GtUserTest : public TextDropFileTest {};

// The fixture's line after its security code: a log-on 15 minutes before the clock's 13:05.
constexpr const char* kRest = " JOE CALLER XX 19200,2400 ANSI 12/19/94 60 45 12:50";

TEST_F(GtUserTest, ReadsTheFixture) {
  ASSERT_EQ(ReadFixture("textformats/GTUSER.BBS"), std::string("5") + kRest + "\r\n");
  Put("GTUSER.BBS", ReadFixture("textformats/GTUSER.BBS"));
  ReadGtUser();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kGtUserBbs);
  EXPECT_EQ(s.SecurityLevel, 57);
  EXPECT_EQ(s.FirstName, "JOE");
  EXPECT_EQ(s.LastName, "CALLER");
  EXPECT_EQ(s.UserName, "JOE CALLER");
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.LockedRate, "19200");
  EXPECT_EQ(s.BaudRate, "2400");
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.LastCallDate, "12/19/94");
  EXPECT_EQ(s.LogonTimeText, "12:50");
  EXPECT_EQ(s.LogonMinute, 12 * 60 + 50);
  EXPECT_EQ(s.MinutesAllowed, 45 - 15);
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.TimesOn, 0);
}

struct CodeCase {
  char code;
  Int32 level;
};

TEST_F(GtUserTest, SecurityLevelCodes) {
  const CodeCase cases[] = {
      {'0', 62}, {'5', 57}, {'9', 53}, {'A', 52}, {'Z', 27},
      {'a', 26}, {'z', 1},  {'?', 63}, {'~', 63}, {'\xB0', 63},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    ResetSession();
    Put("GTUSER.BBS", std::string(1, c.code) + kRest + "\r\n");
    ReadGtUser();
    EXPECT_EQ(Session.SecurityLevel, c.level);
  }
}

TEST_F(GtUserTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"no last name is a single blank",
       {{1, "5 JOE ; XX 2400 ANSI 12/19/94 60 45 12:50"}},
       [&] {
         EXPECT_EQ(s.LastName, " ");
         EXPECT_EQ(s.UserName, "JOE  ");
       }},
      {"the sysop marker",
       {{1, "5 JOE CALLER SY 2400 ANSI 12/19/94 60 45 12:50"}},
       [&] { EXPECT_EQ(s.IsSysop, 1); }},
      {"SY must stand alone",
       {{1, "5 JOE CALLER SYS 2400 ANSI 12/19/94 60 45 12:50"}},
       [&] { EXPECT_EQ(s.IsSysop, 0); }},
      {"a single speed",
       {{1, "5 JOE CALLER XX 2400 ANSI 12/19/94 60 45 12:50"}},
       [&] {
         EXPECT_EQ(s.BaudRate, "2400");
         EXPECT_EQ(s.LockedRate, "");
       }},
      {"a local log-on",
       {{1, "5 JOE CALLER XX LOCAL ANSI 12/19/94 60 45 12:50"}},
       [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
      {"a locked port with a local log-on",
       {{1, "5 JOE CALLER XX 19200,LOCAL ANSI 12/19/94 60 45 12:50"}},
       [&] {
         EXPECT_EQ(s.LockedRate, "19200");
         EXPECT_EQ(s.BaudRate, "LOCAL");
       }},
      {"a terminal other than ANSI leaves colour off",
       {{1, "5 JOE CALLER XX 2400 TTY 12/19/94 60 45 12:50"}},
       [&] { EXPECT_EQ(s.ColourOn, kOff); }},
      {"a doubled blank before the date",
       {{1, "5 JOE CALLER XX 2400 ANSI  12/19/94 60 45 12:50"}},
       [&] {
         EXPECT_EQ(s.LastCallDate, "12/19/94");
         EXPECT_EQ(s.MinutesAllowed, 30);
       }},
      {"the smaller limit less the minutes since log-on",
       {{1, "5 JOE CALLER XX 2400 ANSI 12/19/94 60 45 12:55"}},
       [&] { EXPECT_EQ(s.MinutesAllowed, 35); }},
      {"the first limit can be the smaller",
       {{1, "5 JOE CALLER XX 2400 ANSI 12/19/94 20 45 13:05"}},
       [&] { EXPECT_EQ(s.MinutesAllowed, 20); }},
      {"blanks around the line are removed",
       {{1, "  5 JOE CALLER XX 2400 ANSI 12/19/94 60 45 12:50  "}},
       [&] {
         EXPECT_EQ(s.SecurityLevel, 57);
         EXPECT_EQ(s.LogonTimeText, "12:50");
         EXPECT_EQ(s.MinutesAllowed, 30);
       }},
  };
  RunLineCases("GTUSER.BBS", {""}, cases, ReadGtUser);
}

TEST_F(GtUserTest, ALogOnBeforeMidnightCountsAcrossIt) {
  clock.Set({1994, 12, 21, 0, 5, 0});
  Put("GTUSER.BBS", "5 JOE CALLER XX 2400 ANSI 12/19/94 60 45 23:55\r\n");
  ReadGtUser();
  EXPECT_EQ(Session.LogonMinute, 23 * 60 + 55);
  EXPECT_EQ(Session.MinutesAllowed, 45 - 10);
}

// A line that cannot be taken apart is a run-time failure: the error trap logs it and ends the
// door, the reader never reads past the line.
TEST_F(GtUserTest, TooFewBlanksEndTheDoorThroughTheErrorTrap) {
  const char* lines[] = {
      "",
      "5 JOE CALLER XX 2400 ANSI 12/19/94 60 12:50",
      "5JOECALLER",
      "5 JOE CALLER XX 2400 ANSI 1 60 45",
  };
  for (const char* text : lines) {
    SCOPED_TRACE(text);
    ClearScratch();
    ResetSession();
    Put("GTUSER.BBS", std::string(text) + "\r\n");
    EXPECT_EQ(ExitCodeOf([] { WithErrorTrap(ReadGtUser); }), 0);
    EXPECT_TRUE(
        dir.Read("LINTEL.ERR")
            .starts_with(ErrorLogLine(kIllegalFunctionCall, kGtUserLocation, DateText(), "")))
        << dir.Read("LINTEL.ERR");
  }
}

// A file without its one line is cut short: "Input Past End".
TEST_F(GtUserTest, AnEmptyFileEndsTheDoorThroughTheErrorTrap) {
  Put("GTUSER.BBS", "");
  EXPECT_EQ(ExitCodeOf([] { WithErrorTrap(ReadGtUser); }), 0);
  EXPECT_TRUE(dir.Read("LINTEL.ERR")
                  .starts_with(ErrorLogLine(kInputPastEnd, kGtUserLocation, DateText(), "")))
      << dir.Read("LINTEL.ERR");
}

TEST_F(GtUserTest, MissingFileIsReportedAtLocation45) {
  ExpectMissingFileReported(ReadGtUser, kGtUserLocation);
}

}  // namespace
}  // namespace lintel::testing
