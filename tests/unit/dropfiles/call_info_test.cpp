// CALLINFO.BBS: the speed codes both ways, the COM-port rule, the lines that count only when
// present, the log-on time and date, round trips of our own and real-world files.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

class CallInfoTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/CALLINFO.BBS");
}

TEST_F(CallInfoTest, ReadsEveryLineOfTheFixture) {
  Put("CALLINFO.BBS", Base());
  ReadCallInfo();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kCallInfoBbs);
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.BaudRate, "9600");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.GraphicsText, "COLOR");
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.MinutesUsed, 15);
  EXPECT_EQ(s.CallInfoLine10, "14:30");
  EXPECT_EQ(s.CallInfoLine11, "12:50 12/20/94");
  EXPECT_EQ(s.LogonTimeText, "12:50");
  EXPECT_EQ(s.LogonMinute, 12 * 60 + 50);
  EXPECT_EQ(s.ConferencesText, "ABC");
  EXPECT_EQ(s.FilesToday, 2);
  EXPECT_EQ(s.DownloadKbLimit, 1024);
  EXPECT_EQ(s.DownloadKbToday, 100);
  EXPECT_EQ(s.CallInfoLine16, 5000);
  EXPECT_EQ(s.HomePhone, "555-123-4567");
  EXPECT_EQ(s.CallInfoLine18, "12/19/94 20:15");
  EXPECT_EQ(s.LastCallDate, "12-19-94");
  EXPECT_EQ(s.ExpertText, "Y");
  EXPECT_EQ(s.ProtocolText, "Z");
  EXPECT_EQ(s.LastScanDate, "12/18/94");
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.CallInfoLine24, "0");
  EXPECT_EQ(s.Uploads, 3);
  EXPECT_EQ(s.Downloads, 9);
  EXPECT_EQ(s.CallInfoLine27, "8N1");
  EXPECT_EQ(s.CallInfoLine28, "REMOTE");
  EXPECT_EQ(s.ComPortText, "COM2");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.BirthDate, "05/17/70");
  EXPECT_EQ(s.LockedRate, "38400");
  EXPECT_EQ(s.CallInfoLine32, "FALSE");
  EXPECT_EQ(s.CallInfoLine33, "MNP/V.42bis");
  EXPECT_EQ(s.ErrorCorrecting, kOn);
  EXPECT_EQ(s.CallInfoLine34, "12/20/94 12:50");
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.CallInfoLine36, "0");
  EXPECT_EQ(s.ScreenOn, kOn);
}

// Every speed code reads as its speed and is written back as the same code.
TEST_F(CallInfoTest, SpeedCodesBothWays) {
  const SessionRecord& s = Session;
  std::vector<LineCase> cases;
  const std::pair<const char*, const char*> codes[] = {
      {"0", "2400"},  {"1", "300"},   {"2", "1200"}, {"3", "9600"},
      {"4", "19200"}, {"5", "LOCAL"}, {"7", "7"},    {"38400", "38400"},
  };
  for (const auto& [code, rate] : codes)
    cases.push_back({std::string("code ") + code,
                     {{2, code}},
                     [&, rate = rate] { EXPECT_EQ(s.BaudRate, rate); },
                     {{2, code}}});
  RunLineCases("CALLINFO.BBS", Base(), cases, ReadCallInfo, WriteCallInfo);
}

TEST_F(CallInfoTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"line 28 LOCAL in any case overrules the speed code",
       {{28, "local"}},
       [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); },
       {{2, "5"}, {28, "local"}}},
      {"line 29 COM0 is local whatever line 2 says",
       {{29, "COM0"}},
       [&] {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.BaudRate, "LOCAL");
       },
       {{2, "5"}, {29, "COM0"}}},
      {"an empty line 29 is local",
       {{29, ""}},
       [&] {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.BaudRate, "LOCAL");
       },
       {{2, "5"}, {29, ""}}},
      {"COM4: with a colon",
       {{29, "COM4:"}},
       [&] {
         EXPECT_EQ(s.ComPort, 4);
         EXPECT_EQ(s.BaudRate, "9600");
       },
       {{2, "3"}, {29, "COM4:"}}},
      {"a bare port number is that port",
       {{29, "1"}},
       [&] {
         EXPECT_EQ(s.ComPort, 1);
         EXPECT_EQ(s.BaudRate, "9600");
       },
       {{29, "1"}}},
      {"a port line that is no port is local",
       {{29, "TELNET"}},
       [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
      {"colour only for COLOR exactly",
       {{6, "color"}},
       [&] { EXPECT_EQ(s.ColourOn, kOff); },
       {{6, "color"}}},
      {"user record 1 is the sysop", {{8, "1"}}, [&] { EXPECT_EQ(s.IsSysop, 1); }, {{8, "1"}}},
      {"a log-on time with a 12-hour suffix",
       {{11, "9:05 am"}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "9:05");
         EXPECT_EQ(s.LogonMinute, 9 * 60 + 5);
       },
       {{11, "9:05 am"}}},
      {"a log-on time after noon with its suffix and the date",
       {{11, "4:59 pm 12/20/94"}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "4:59");
         EXPECT_EQ(s.LogonMinute, 16 * 60 + 59);
       },
       {{11, "4:59 pm 12/20/94"}}},
      {"a log-on time with the suffix right after it",
       {{11, "04:59PM"}},
       [&] { EXPECT_EQ(s.LogonMinute, 16 * 60 + 59); }},
      {"a log-on time after midnight on a 12-hour clock",
       {{11, "12:30 am"}},
       [&] { EXPECT_EQ(s.LogonMinute, 30); }},
      {"letters after the time that are no suffix",
       {{11, "4:59 pmx"}},
       [&] { EXPECT_EQ(s.LogonMinute, 4 * 60 + 59); }},
      {"an empty log-on line",
       {{11, ""}},
       [&] {
         EXPECT_EQ(s.LogonTimeText, "");
         EXPECT_EQ(s.LogonMinute, 0);
       }},
      {"a date with a time gives the dashed date and is written back unchanged",
       {{18, "01/15/93 12:30"}},
       [&] { EXPECT_EQ(s.LastCallDate, "01-15-93"); },
       {{18, "01/15/93 12:30"}}},
      {"a short date line", {{18, "1/5"}}, [&] { EXPECT_EQ(s.LastCallDate, "1-5"); }},
      {"a modem line without MNP is not error-correcting",
       {{33, "V.32bis"}},
       [&] { EXPECT_EQ(s.ErrorCorrecting, 0); },
       {{33, "V.32bis"}}},
      {"an unlimited download limit is held at the field's limit",
       {{14, "4294967295"}},
       [&] { EXPECT_EQ(s.DownloadKbLimit, 2147483647); },
       {{14, "2147483647"}}},
      {"node 0 becomes 1", {{35, "0"}}, [&] { EXPECT_EQ(s.NodeNumber, 1); }, {{35, "1"}}},
      {"a file of 30 lines: lines 31 to 36 empty, node 1, still 36 lines written",
       {},
       [&] {
         EXPECT_EQ(s.NodeNumber, 1);
         EXPECT_EQ(s.LockedRate, "");
         EXPECT_EQ(s.ErrorCorrecting, 0);
         EXPECT_EQ(s.CallInfoLine36, "");
       },
       {{30, "05/17/70"}, {31, ""}, {33, ""}, {35, "1"}, {36, ""}},
       36,
       30},
      {"minutes are written from MinutesLeft",
       {},
       [] {},
       {{5, "35"}, {9, "15"}},
       36,
       0,
       [] { Session.MinutesLeft = 35; }},
  };
  RunLineCases("CALLINFO.BBS", Base(), cases, ReadCallInfo, WriteCallInfo);
}

TEST_F(CallInfoTest, RoundTripIsByteExact) {
  Put("CALLINFO.BBS", Base());
  ReadCallInfo();
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteCallInfo();
  EXPECT_EQ(dir.Read("CALLINFO.BBS"), ReadFixture("textformats/CALLINFO.BBS"));
}

TEST_F(CallInfoTest, MissingFileIsReportedAtLocation20) {
  ExpectMissingFileReported(ReadCallInfo, kCallInfoLocation);
}

struct RealworldCallInfo {
  std::string path;
  std::string userName;
  std::string baudRate;
  Int16 comPort;
  std::map<std::size_t, std::string> changed;  // lines that differ from the trimmed original
};

TEST_F(CallInfoTest, EveryRealworldFileIsReadAndWrittenBack) {
  const std::vector<RealworldCallInfo> table = {
      // Line 14 "4294967295" means unlimited; it is held at the field's limit.
      {"synchronet/CALLINFO.BBS", "Joe Caller", "6", 1, {{14, "2147483647"}}},
      // 31 lines, mixed line ends, the port as a bare number.
      {"wwiv/callinfo.bbs", "John Doe", "9600", 1, {{3, ""}, {35, "1"}}},
  };
  std::vector<std::string> listed;
  for (const auto& row : table) listed.push_back(row.path);
  EXPECT_EQ(RealworldFiles("callinfo.bbs", ""), listed);
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    ClearScratch();
    ResetSession();
    std::string name = PutRealworld(row.path);
    ReadCallInfo();
    EXPECT_EQ(Session.UserName, row.userName);
    EXPECT_EQ(Session.BaudRate, row.baudRate);
    EXPECT_EQ(Session.ComPort, row.comPort);
    Session.MinutesLeft = Session.MinutesAllowed;
    WriteCallInfo();
    ExpectOnlyFiles({name});
    std::vector<std::string> expected =
        ReadTextLines(FixturePath("realworld/" + row.path).string(), 36);
    for (const auto& [number, text] : row.changed) expected[number - 1] = text;
    EXPECT_EQ(WrittenLines(name), expected);
  }
}

}  // namespace
}  // namespace lintel::testing
