// CHAIN.TXT: the 29 lines the reader takes, seconds turned into whole minutes, the local "KB"
// speed, the markers that only switch on, and every real-world sample read.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"

namespace lintel::testing {
namespace {

class ChainTxtTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/CHAIN.TXT");
}

TEST_F(ChainTxtTest, ReadsEveryLineOfTheFixture) {
  Put("CHAIN.TXT", Base());
  ReadChainTxt();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kChainTxt);
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.Alias, "JOE");
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.LastCallDate, "12/19/94");
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.BaudLineText, "19200");
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.DropBbsName, "Lintel Test BBS");
  EXPECT_EQ(s.LogonSecond, 46200);
  EXPECT_EQ(s.MinutesUsed, 15);
  EXPECT_EQ(s.UploadKb, 300);
  EXPECT_EQ(s.Uploads, 3);
  EXPECT_EQ(s.DownloadKb, 900);
  EXPECT_EQ(s.Downloads, 9);
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.NodeNumber, 1);
  EXPECT_EQ(s.LogonTimeText, "");
  EXPECT_EQ(s.LogonMinute, 0);
  EXPECT_EQ(s.TimesOn, 0);
}

TEST_F(ChainTxtTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"3599 seconds are 59 minutes", {{16, "3599"}}, [&] { EXPECT_EQ(s.MinutesAllowed, 59); }},
      {"3600 seconds are 60 minutes", {{16, "3600"}}, [&] { EXPECT_EQ(s.MinutesAllowed, 60); }},
      {"seconds with a fraction and leading blanks",
       {{16, "   2259.58"}},
       [&] { EXPECT_EQ(s.MinutesAllowed, 37); }},
      {"seconds beyond the minutes field are held at its limit",
       {{16, "99999999"}, {25, "4294967295"}},
       [&] {
         EXPECT_EQ(s.MinutesAllowed, 32767);
         EXPECT_EQ(s.MinutesUsed, 32767);
       }},
      {"seconds used since log-on", {{25, "119"}}, [&] { EXPECT_EQ(s.MinutesUsed, 1); }},
      {"KB is a local log-on",
       {{20, "KB"}},
       [&] {
         EXPECT_EQ(s.BaudRate, "LOCAL");
         EXPECT_EQ(s.BaudLineText, "KB");
       }},
      {"any text containing KB is local",
       {{20, "LOCAL KB"}},
       [&] { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
      {"ANSI marker 0 leaves colour off", {{14, "0"}}, [&] { EXPECT_EQ(s.ColourOn, kOff); }},
      {"ANSI marker 0 leaves colour on when it was on",
       {{14, "0"}},
       [&] { EXPECT_EQ(s.ColourOn, kOn); },
       {},
       0,
       0,
       {},
       [] { Session.ColourOn = kOn; }},
      {"ANSI marker 10 contains a 1", {{14, "10"}}, [&] { EXPECT_EQ(s.ColourOn, kOn); }},
      {"sysop marker 1", {{13, "1"}}, [&] { EXPECT_EQ(s.IsSysop, 1); }},
      {"a file of 10 lines leaves the later fields empty",
       {},
       [&] {
         EXPECT_EQ(s.PageLength, 24);
         EXPECT_EQ(s.SecurityLevel, 0);
         EXPECT_EQ(s.BaudRate, "");
         EXPECT_EQ(s.Downloads, 0);
         EXPECT_EQ(s.NodeNumber, 1);
       },
       {},
       0,
       10},
  };
  RunLineCases("CHAIN.TXT", Base(), cases, ReadChainTxt);
}

TEST_F(ChainTxtTest, MissingFileIsReportedAtLocation130) {
  ExpectMissingFileReported(ReadChainTxt, kChainTxtLocation);
}

struct RealworldChainTxt {
  std::string path;
  std::string userName;
  std::string alias;
  std::string baudRate;
  Int16 minutesAllowed;
};

TEST_F(ChainTxtTest, EveryRealworldFileIsRead) {
  const std::vector<RealworldChainTxt> table = {
      {"envy/temp/1/chain.txt", "John Doe", "Joe Caller", "115200", 255},
      // Not the usual layout: line 16 holds "N", so no minutes.
      {"maximus-ng/node01/Chain.Txt", "Caller", "Joe", "12", 0},
      {"samples/wwiv4-dominion/CHAIN.TXT", "JOHN CALLER", "JOHNNY", "2400", 37},
      {"synchronet/CHAIN.TXT", "JOHN DOE", "JOE CALLER", "38400", 60},
      {"wwiv/chain.txt", "John Doe", "JOE CALLER", "38400", 60},
      {"wwiv/local/chain.txt", "John Doe", "JOE CALLER", "LOCAL", 60},
  };
  std::vector<std::string> listed;
  for (const auto& row : table) listed.push_back(row.path);
  EXPECT_EQ(RealworldFiles("chain.txt", ""), listed);
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    ClearScratch();
    ResetSession();
    PutRealworld(row.path);
    ReadChainTxt();
    EXPECT_EQ(Session.UserName, row.userName);
    EXPECT_EQ(Session.Alias, row.alias);
    EXPECT_EQ(Session.BaudRate, row.baudRate);
    EXPECT_EQ(Session.MinutesAllowed, row.minutesAllowed);
    EXPECT_EQ(Session.NodeNumber, 1);
  }
}

}  // namespace
}  // namespace lintel::testing
