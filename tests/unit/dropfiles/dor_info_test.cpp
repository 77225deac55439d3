// DORINFOx.DEF: the reader's lines and COM-port rule, the node from the file name, the writer's
// sign positions and optional line 13, round trips of our own and real-world files.
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

class DorInfoTest : public TextDropFileTest {};

std::vector<std::string> Base() {
  return FixtureLines("textformats/DORINFO1.DEF");
}

TEST_F(DorInfoTest, ReadsEveryLineOfTheFixture) {
  Put("DORINFO1.DEF", Base());
  ReadDorInfo();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kDorInfoDef);
  EXPECT_EQ(s.DropBbsName, "Lintel Test BBS");
  EXPECT_EQ(s.BbsSysopFirstName, "Sam");
  EXPECT_EQ(s.BbsSysopLastName, "Sysop");
  EXPECT_EQ(s.ComPortText, "COM2");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.BaudLineText, "19200 BAUD,N,8,1");
  EXPECT_EQ(s.BaudRate, "19200");
  EXPECT_EQ(s.LockedRate, "19200");
  EXPECT_EQ(s.DorInfoLine6, "0");
  EXPECT_EQ(s.FirstName, "Joe");
  EXPECT_EQ(s.LastName, "Caller");
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.GraphicsText, "1");
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.DorInfoLine13, "-1");
  EXPECT_EQ(s.NodeNumber, 1);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.LogonTimeText, "13:05");
  EXPECT_EQ(s.LogonMinute, 13 * 60 + 5);
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastCallDate, "01-01-80");
}

TEST_F(DorInfoTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"COM0 is a local session of the sysop",
       {{4, "COM0"}},
       [&] {
         EXPECT_EQ(s.ComPort, 1);
         EXPECT_EQ(s.IsSysop, 1);
         EXPECT_EQ(s.BaudRate, "LOCAL");
         EXPECT_EQ(s.LockedRate, "LOCAL");
       },
       {{4, "COM0"}, {5, "19200 BAUD,N,8,1"}}},
      {"COM3 names the port",
       {{4, "COM3"}},
       [&] {
         EXPECT_EQ(s.ComPort, 3);
         EXPECT_EQ(s.IsSysop, 0);
         EXPECT_EQ(s.BaudRate, "19200");
       },
       {{4, "COM3"}}},
      {"COM2: with a colon names port 2",
       {{4, "COM2:"}},
       [&] { EXPECT_EQ(s.ComPort, 2); },
       {{4, "COM2:"}}},
      {"COM5 counts as port 1", {{4, "COM5"}}, [&] { EXPECT_EQ(s.ComPort, 1); }, {{4, "COM5"}}},
      {"an empty port line counts as port 1, remote",
       {{4, ""}},
       [&] {
         EXPECT_EQ(s.ComPort, 1);
         EXPECT_EQ(s.BaudRate, "19200");
       }},
      {"a carrier loss during the session rewrites the port as COM0",
       {{4, "COM2"}},
       [&] { EXPECT_EQ(s.ComPort, 2); },
       {{4, "COM0"}},
       0,
       0,
       [] { Session.LocalMode = 1; }},
      {"a speed line without a blank leaves BaudRate as it was",
       {{5, "9600"}},
       [&] {
         EXPECT_EQ(s.BaudRate, "");
         EXPECT_EQ(s.LockedRate, "");
         EXPECT_EQ(s.BaudLineText, "9600");
       },
       {{5, "9600"}}},
      {"a speed 0 line of a local log-on",
       {{5, "0 BAUD-R,N,8,1"}},
       [&] { EXPECT_EQ(s.BaudRate, "0"); },
       {{5, "0 BAUD-R,N,8,1"}}},
      {"graphics 0 is no colour", {{10, "0"}}, [&] { EXPECT_EQ(s.ColourOn, kOff); }, {{10, "0"}}},
      {"graphics 2 is colour", {{10, "2"}}, [&] { EXPECT_EQ(s.ColourOn, kOn); }, {{10, "2"}}},
      {"security level with leading zeros gets its sign position",
       {{11, "0025"}},
       [&] { EXPECT_EQ(s.SecurityLevel, 25); },
       {{11, " 25"}}},
      {"a negative security level has no sign blank",
       {{11, "-5"}},
       [&] { EXPECT_EQ(s.SecurityLevel, -5); },
       {{11, "-5"}}},
      {"minutes are written from MinutesLeft with a sign position",
       {{12, "45"}},
       [&] { EXPECT_EQ(s.MinutesAllowed, 45); },
       {{12, " 0"}},
       0,
       0,
       [] { Session.MinutesLeft = 0; }},
      {"numbers past the field limits are held there",
       {{11, "4294967295"}, {12, "99999"}},
       [&] {
         EXPECT_EQ(s.SecurityLevel, 2147483647);
         EXPECT_EQ(s.MinutesAllowed, 32767);
       },
       {{11, " 2147483647"}, {12, " 32767"}}},
      {"a line 13 is written back", {}, [] {}, {{13, "-1"}}, 13},
      {"an empty line 13 ends the file after line 12",
       {{13, ""}},
       [&] { EXPECT_EQ(s.DorInfoLine13, ""); },
       {{12, " 45"}},
       12},
      {"a file of 12 lines is written with 12 lines", {}, [] {}, {}, 12, 12},
      {"a name all on line 7 gets no trailing blank",
       {{7, "JOE CALLER"}, {8, ""}},
       [&] {
         EXPECT_EQ(s.UserName, "JOE CALLER");
         EXPECT_EQ(s.LastName, "");
       },
       {{7, "JOE CALLER"}, {8, ""}}},
      {"blanks around the BBS name are removed",
       {{1, "  Lintel Test BBS  "}},
       [&] { EXPECT_EQ(s.DropBbsName, "Lintel Test BBS"); },
       {{1, "Lintel Test BBS"}}},
  };
  RunLineCases("DORINFO1.DEF", Base(), cases, ReadDorInfo, WriteDorInfo);
}

struct NodeCase {
  const char* fileName;
  Int16 node;
};

TEST_F(DorInfoTest, TheNodeIsTheEighthCharacterOfTheFileName) {
  const NodeCase cases[] = {
      {"DORINFO1.DEF", 1}, {"DORINFO3.DEF", 3},       {"DORINFO9.DEF", 9}, {"DORINFOA.DEF", 1},
      {"DORINFO0.DEF", 1}, {"NODE7/DORINFO7.DEF", 7}, {"dorinfo2.def", 2}, {"BBS\\DORINFO4.DEF", 4},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.fileName);
    ResetSession();
    std::string onDisk = c.fileName;
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    Put(onDisk, Base());
    Session.DropFilePath = UpperCase(c.fileName);
    ReadDorInfo();
    EXPECT_EQ(Session.NodeNumber, c.node);
  }
}

TEST_F(DorInfoTest, RoundTripIsByteExact) {
  Put("DORINFO1.DEF", Base());
  ReadDorInfo();
  Session.MinutesLeft = Session.MinutesAllowed;
  WriteDorInfo();
  EXPECT_EQ(dir.Read("DORINFO1.DEF"), ReadFixture("textformats/DORINFO1.DEF"));
}

TEST_F(DorInfoTest, WritesBackToTheFileThatWasReadUnderItsOwnName) {
  Put("dorinfo1.def", Base());
  ReadDorInfo();
  Session.MinutesLeft = 35;
  WriteDorInfo();
  ExpectOnlyFiles({"dorinfo1.def"});
  std::vector<std::string> expected = Base();
  expected[11] = " 35";
  EXPECT_EQ(WrittenLines("dorinfo1.def"), expected);
}

TEST_F(DorInfoTest, MissingFileIsReportedAtLocation40) {
  ExpectMissingFileReported(ReadDorInfo, kDorInfoLocation);
}

struct RealworldDorInfo {
  std::string path;
  std::string userName;
  std::string baudRate;
  Int16 comPort;
  std::size_t lineCount;
  std::map<std::size_t, std::string> changed;  // lines that differ from the trimmed original
};

TEST_F(DorInfoTest, EveryRealworldFileIsReadAndWrittenBack) {
  const std::vector<RealworldDorInfo> table = {
      {"enigma/DORINFO1.DEF", "Joe Joe", "", 1, 13, {{11, " 30"}, {12, " 546"}}},
      {"envy/temp/1/dorinfo1.def",
       "John Doe",
       "115200",
       1,
       13,
       {{3, ""}, {11, " 10"}, {12, " 15300"}}},
      {"magicka/node1/dorinfo1.def", "John Doe", "38400", 1, 13, {{11, " 30"}, {12, " 60"}}},
      {"maximus-ng/node01/Dorinfo1.Def",
       "JOE CALLER",
       "38400",
       1,
       13,
       {{6, "0"}, {11, " 30"}, {12, " 60"}}},
      {"samples/ddplus-jezebel/DORINFO1.DEF",
       "John Caller",
       "38400",
       2,
       12,
       {{11, " 10"}, {12, " 60"}}},
      {"samples/remoteaccess-openolms/DORINFO1.DEF",
       "JOHN CALLER",
       "LOCAL",
       1,
       12,
       {{11, " 65535"}, {12, " 599"}}},
      {"samples/sonic-bbs/dorinfo1.def", "johnny", "2400", 2, 12, {{11, " 0"}, {12, " 19"}}},
      {"synchronet/DORINFO1.DEF", "JOE CALLER", "38400", 1, 12, {{11, " 50"}, {12, " 60"}}},
      {"wwiv/dorinfo1.def", "JOE CALLER", "38400", 1, 12, {{11, " 50"}, {12, " 59"}}},
      {"wwiv/local/dorinfo1.def", "JOE CALLER", "LOCAL", 1, 12, {{11, " 50"}, {12, " 59"}}},
  };
  std::vector<std::string> listed;
  for (const auto& row : table) listed.push_back(row.path);
  EXPECT_EQ(RealworldFiles("dorinfo", ".def"), listed) << "a sample without a row, or a row "
                                                          "without its sample";
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    ClearScratch();
    ResetSession();
    std::string name = PutRealworld(row.path);
    ReadDorInfo();
    EXPECT_EQ(Session.UserName, row.userName);
    EXPECT_EQ(Session.BaudRate, row.baudRate);
    EXPECT_EQ(Session.ComPort, row.comPort);
    Session.MinutesLeft = Session.MinutesAllowed;
    WriteDorInfo();
    ExpectOnlyFiles({name});
    std::vector<std::string> expected =
        ReadTextLines(FixturePath("realworld/" + row.path).string(), row.lineCount);
    for (const auto& [number, text] : row.changed) expected[number - 1] = text;
    EXPECT_EQ(WrittenLines(name), expected);
  }
}

}  // namespace
}  // namespace lintel::testing
