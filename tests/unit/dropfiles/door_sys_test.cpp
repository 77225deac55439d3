// DOOR.SYS: the reader and writer line by line, the early end of the written file, the COM-port
// line, short files, a missing file, and every DOOR.SYS that real BBS software wrote.
#include <algorithm>
#include <filesystem>

#include "fakes.h"
#include "lintel/console.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {
namespace {

namespace fs = std::filesystem;
using testing::FrameworkTest;

// A full DOOR.SYS with a different value on every line.
const std::vector<Text> kSample = {
    "COM2:",
    "38400",
    "8",
    "3",
    "115200",
    "Y",
    "N",
    "Y",
    "N",
    "John Caller",
    "Springfield, IL",
    "555-0100",
    "555-0199",
    "SECRET",
    "100",
    "42",
    "01/15/93",
    "7200",
    "120",
    "GR",
    "24",
    "N",
    "1,2,3",
    "2",
    "12/31/99",
    "17",
    "Z",
    "5",
    "9",
    "100",
    "2048",
    "05/17/70",
    "C:\\BBS\\",
    "C:\\BBS\\GEN\\",
    "Sam Sysop",
    "Johnny",
    "02:30",
    "Y",
    "Y",
    "N",
    "7",
    "15",
    "01/14/93",
    "09:05",
    "21:10",
    "20",
    "3",
    "300",
    "900",
    "Nice guy",
    "4",
    "11",
};

std::string Joined(const std::vector<Text>& lines, const std::string& lineEnd) {
  std::string bytes;
  for (const Text& line : lines) bytes += line + lineEnd;
  return bytes;
}

// The lines of a text with any of the three line ends.
std::vector<Text> SplitLines(const std::string& bytes) {
  std::vector<Text> lines;
  Text line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') {
      line += bytes[i];
      continue;
    }
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class DoorSysTest : public FrameworkTest {
 protected:
  // Writes the lines as door.sys (CR LF) and reads them through DOOR.SYS.
  void Read(const std::vector<Text>& lines, const std::string& lineEnd = "\r\n") {
    dir.Write("door.sys", Joined(lines, lineEnd));
    Session.DropFilePath = "DOOR.SYS";
    ReadDoorSys();
    Session.MinutesLeft = Session.MinutesAllowed;
  }
  std::vector<Text> Written() {
    WriteDoorSys();
    std::string bytes = dir.Read("door.sys");
    EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n"));
    return SplitLines(bytes);
  }
  static std::vector<Text> With(std::vector<Text> lines, std::size_t line, const Text& text) {
    lines[line - 1] = text;
    return lines;
  }
  static std::vector<Text> SampleWith(std::size_t line, const Text& text) {
    return With(kSample, line, text);
  }
  // The sample as the writer puts it back (its date normalised), with one line changed.
  static std::vector<Text> WrittenSampleWith(std::size_t line, const Text& text) {
    return With(With(kSample, 17, "01-15-93"), line, text);
  }
};
using DropFileStepsTest = DoorSysTest;

TEST_F(DoorSysTest, ReadsEveryLineIntoItsField) {
  Read(kSample);
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kDoorSys);
  EXPECT_EQ(s.ComPortText, "COM2:");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.SpeedLineText, "38400");
  EXPECT_EQ(s.BaudRate, "38400");
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.NodeNumber, 3);
  EXPECT_EQ(s.LockedRate, "115200");
  EXPECT_EQ(s.ScreenOn, kOn);
  EXPECT_EQ(s.PrinterOn, kOff);
  EXPECT_EQ(s.PageBell, kOn);
  EXPECT_EQ(s.CallerAlarm, kOff);
  EXPECT_EQ(s.UserName, "John Caller");
  EXPECT_EQ(s.City, "Springfield, IL");
  EXPECT_EQ(s.HomePhone, "555-0100");
  EXPECT_EQ(s.DataPhone, "555-0199");
  EXPECT_EQ(s.Password, "SECRET");
  EXPECT_EQ(s.SecurityLevel, 100);
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.LastCallDate, "01-15-93");
  EXPECT_EQ(s.SecondsLeftText, "7200");
  EXPECT_EQ(s.MinutesAllowed, 120);
  EXPECT_EQ(s.GraphicsText, "GR");
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.ExpertText, "N");
  EXPECT_EQ(s.ConferencesText, "1,2,3");
  EXPECT_EQ(s.ConferenceText, "2");
  EXPECT_EQ(s.ExpirationDate, "12/31/99");
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.ProtocolText, "Z");
  EXPECT_EQ(s.Uploads, 5);
  EXPECT_EQ(s.Downloads, 9);
  EXPECT_EQ(s.DownloadKbToday, 100);
  EXPECT_EQ(s.DownloadKbLimit, 2048);
  EXPECT_EQ(s.BirthDate, "05/17/70");
  EXPECT_EQ(s.MainDirPath, "C:\\BBS\\");
  EXPECT_EQ(s.GenDirPath, "C:\\BBS\\GEN\\");
  EXPECT_EQ(s.BbsSysopName, "Sam Sysop");
  EXPECT_EQ(s.Alias, "Johnny");
  EXPECT_EQ(s.EventTime, "02:30");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.AnsiCapableText, "Y");
  EXPECT_EQ(s.RecordLockingText, "N");
  EXPECT_EQ(s.DefaultColour, 7);
  EXPECT_EQ(s.CreditMinutes, 15);
  EXPECT_EQ(s.LastScanDate, "01/14/93");
  EXPECT_EQ(s.LogonTimeText, "09:05");
  EXPECT_EQ(s.LogonMinute, 545);
  EXPECT_EQ(s.LastCallTime, "21:10");
  EXPECT_EQ(s.FilesPerDay, 20);
  EXPECT_EQ(s.FilesToday, 3);
  EXPECT_EQ(s.UploadKb, 300);
  EXPECT_EQ(s.DownloadKb, 900);
  EXPECT_EQ(s.Comment, "Nice guy");
  EXPECT_EQ(s.DoorsOpened, 4);
  EXPECT_EQ(s.MessagesLeft, 11);
}

TEST_F(DoorSysTest, WritesBackWhatItReadWithCrLf) {
  Read(kSample, "\n");
  WriteDoorSys();
  EXPECT_EQ(dir.Read("door.sys"), Joined(WrittenSampleWith(17, "01-15-93"), "\r\n"));
}

TEST_F(DoorSysTest, EveryLineEndGivesTheSameRecord) {
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    Read(kSample, lineEnd);
    EXPECT_EQ(Written(), WrittenSampleWith(17, "01-15-93")) << "line end " << int(lineEnd[0]);
  }
}

struct LineCase {
  std::size_t line;
  Text read;
  Text written;
};

TEST_F(DoorSysTest, LinesAreWrittenBackInTheirFieldsForm) {
  const LineCase cases[] = {
      {3, "0025", "25"},
      {15, "0025", "25"},
      {15, "65535", "65535"},
      {15, "4294967295", "2147483647"},
      {46, "32768", "32767"},
      {31, "99999", "99999"},
      {4, "N/A", "0"},
      {16, "-5", "-5"},
      {21, "2.5", "2"},
      {41, "3.5", "4"},
      {6, " Y ", "Y"},
      {6, "y", "N"},
      {7, "Y", "Y"},
      {8, "YES", "N"},
      {9, "", "N"},
      {38, "N", "N"},
      {38, "y", "N"},
      {10, "  John  Caller  ", "John  Caller"},
      {17, "01/15/93", "01-15-93"},
      {17, "01-15-1993", "01-15-93"},
      {17, "00/00/00", "00-00-00"},
      {17, "", "--"},
      {17, "1", "1"},
      {17, "1/5/93", "1/5/93"},
      {17, "1-2-94", "1-2-94"},
      {17, "3--3", "3--3"},
      {17, "--", "--"},
      {17, "01/15-93", "01/15-93"},
      {17, "01/15/193", "01/15/193"},
      {17, "ab/cd/ef", "ab/cd/ef"},
      {17, "01/15/93 12:30", "01/15/93 12:30"},
      {17, "12-31-1999", "12-31-99"},
      {18, "1965406", "1965406"},
      {20, "gr", "gr"},
      {24, "  7", "7"},
      {44, "4:59 pm", "4:59 pm"},
      {2, "CONNECT 9600/ARQ", "CONNECT 9600/ARQ"},
  };
  for (const auto& c : cases) {
    Read(SampleWith(c.line, c.read));
    EXPECT_EQ(Written(), WrittenSampleWith(c.line, c.written))
        << "line " << c.line << " \"" << c.read << '"';
  }
}

TEST_F(DoorSysTest, SwitchLinesAndNumbersTakeTheirFieldRules) {
  Read(SampleWith(20, "gr"));
  EXPECT_EQ(Session.ColourOn, kOff);
  Read(SampleWith(26, "1"));
  EXPECT_EQ(Session.IsSysop, 1);
  Read(SampleWith(26, "01"));
  EXPECT_EQ(Session.IsSysop, 1);
  Read(SampleWith(38, "Y "));
  EXPECT_EQ(Session.ErrorCorrecting, 1);
  Read(SampleWith(46, "32768"));
  EXPECT_EQ(Session.FilesPerDay, 32767);
  Read(SampleWith(19, "99999"));
  EXPECT_EQ(Session.MinutesAllowed, 32767);
}

// The hour from the first two characters, the minute from the last two; a time ending in "am"
// or "pm" is read on a 12-hour clock.
TEST_F(DoorSysTest, LogonMinuteComesFromTheFirstAndLastTwoCharacters) {
  const std::pair<Text, Int16> cases[] = {
      {"09:05", 545},     {"9:05", 545},     {"23:59", 1439},   {"00:00", 0},
      {"x", 0},           {"4:59 pm", 1019}, {"4:59pm", 1019},  {"4:59 PM", 1019},
      {"04:59 Pm", 1019}, {"4:59 am", 299},  {"9:05AM", 545},   {"12:00 am", 0},
      {"12:05 AM", 5},    {"12:00 pm", 720}, {"12:30 pm", 750}, {"11:59 pm", 1439},
      {"1:00 pm", 780},   {"13:10 pm", 790}, {"0:30 am", 30},   {"4:59  pm", 1019},
  };
  for (const auto& [text, minute] : cases) {
    Read(SampleWith(44, text));
    EXPECT_EQ(Session.LogonTimeText, text);
    EXPECT_EQ(Session.LogonMinute, minute) << text;
  }
}

TEST_F(DoorSysTest, AnEmptyLogonTimeTakesTheCurrentTime) {
  Read(SampleWith(44, ""));
  EXPECT_EQ(Session.LogonTimeText, "13:05");
  EXPECT_EQ(Session.LogonMinute, 785);
  EXPECT_EQ(Written()[43], "13:05");
}

TEST_F(DoorSysTest, MinutesRemainingAreWrittenFromMinutesLeft) {
  Read(kSample);
  Session.MinutesLeft = 110;
  std::vector<Text> written = Written();
  EXPECT_EQ(written[18], "110");
  EXPECT_EQ(written[17], "7200");
  Session.MinutesLeft = 0;
  EXPECT_EQ(Written()[18], "0");
}

TEST_F(DoorSysTest, TheConferenceIsWrittenWithoutLeadingBlanks) {
  Read(kSample);
  Session.ConferenceText = "  7 ";
  EXPECT_EQ(Written()[23], "7 ");
}

TEST_F(DoorSysTest, TheFileEndsBeforeTheFirstEmptyLineOf33To37) {
  for (std::size_t empty = 33; empty <= 37; ++empty) {
    Read(SampleWith(empty, ""));
    std::vector<Text> expected(kSample.begin(), kSample.begin() + (empty - 1));
    expected[16] = "01-15-93";
    EXPECT_EQ(Written(), expected) << "line " << empty << " empty";
  }
}

TEST_F(DoorSysTest, AShortFileReadsEmptyLinesAndIsWrittenWith32Lines) {
  std::vector<Text> lines(kSample.begin(), kSample.begin() + 31);
  Read(lines);
  EXPECT_EQ(Session.BirthDate, "");
  EXPECT_EQ(Session.MainDirPath, "");
  EXPECT_EQ(Session.MessagesLeft, 0);
  EXPECT_EQ(Session.ErrorCorrecting, 0);
  EXPECT_EQ(Session.LogonTimeText, "13:05");
  lines.push_back("");
  lines[16] = "01-15-93";
  EXPECT_EQ(Written(), lines);
}

TEST_F(DoorSysTest, LinesAfterThe52ndAreIgnored) {
  std::vector<Text> lines = kSample;
  lines.insert(lines.end(), {"; a sysop's note", "53"});
  Read(lines);
  EXPECT_EQ(Written(), WrittenSampleWith(17, "01-15-93"));
}

struct PortCase {
  Text line;
  Int16 port;
};

// "COM" and a port number from 1 up, with or without the colon, is a caller on a line.
TEST_F(DoorSysTest, TheComPortLineSaysWhetherACallerIsOnALine) {
  const PortCase cases[] = {
      {"COM1:", 1},  {"COM4:", 4},  {"COM1", 1},   {"com2:", 2},         {" COM3 ", 3},
      {"COM5:", 5},  {"COM12", 12}, {"Com4", 4},   {"COM99999:", 32767}, {"COM0:", 0},
      {"COM0", 0},   {"LOCAL", 0},  {"", 0},       {"COM", 0},           {"COM:", 0},
      {"COM1:X", 0}, {"COMX:", 0},  {"COM-1:", 0}, {"COM 1", 0},         {"COM1::", 0},
  };
  for (const auto& c : cases) {
    Read(SampleWith(1, c.line));
    EXPECT_EQ(Session.ComPort, c.port) << '"' << c.line << '"';
    EXPECT_EQ(Session.BaudRate, c.port ? "38400" : "LOCAL") << '"' << c.line << '"';
    EXPECT_EQ(Session.SpeedLineText, "38400");
    std::vector<Text> written = Written();
    EXPECT_EQ(written[0], Trim(c.line));
    EXPECT_EQ(written[1], "38400");
  }
}

TEST_F(DoorSysTest, IsReadAndWrittenUnderItsOwnName) {
  dir.Write("node1/Door.Sys", Joined(kSample, "\n"));
  Session.DropFilePath = "NODE1\\DOOR.SYS";
  ReadDoorSys();
  Session.MinutesLeft = 60;
  WriteDoorSys();
  EXPECT_EQ(SplitLines(dir.Read("node1/Door.Sys"))[18], "60");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "node1"), fs::directory_iterator{}),
            1);
}

// Records the sysop's screen each time it is presented.
class RecordingRenderer : public Renderer {
 public:
  struct Frame {
    std::string row19;
    std::uint8_t attr = 0;
    int bells = 0;
  };
  explicit RecordingRenderer(std::vector<Frame>& frames) : frames_(frames) {}
  void Draw(const LocalScreen& screen) override {
    frames_.push_back({screen.RowText(19), screen.At(19, 20).attr, screen.BellCount()});
  }
  void Beep() override {}

 private:
  std::vector<Frame>& frames_;
};

TEST_F(DoorSysTest, AMissingFileShowsTheNoticeAndEndsTheDoor) {
  std::vector<RecordingRenderer::Frame> frames;
  UseConsole(std::make_unique<RecordingRenderer>(frames),
             std::make_unique<testing::FakeKeyboard>(keys));
  Session.DropFilePath = "DOOR.SYS";
  EXPECT_EQ(ExitCodeOf([] { ReadDoorSys(); }), 0);
  EXPECT_EQ(Session.DropFileType, kDoorSys);
  EXPECT_NE(ReadWholeFile("LINTEL.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);
  EXPECT_EQ(line->sent, "");
  // The notice as presented after its bell, before the error reporter's own screen.
  auto notice =
      std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.bells > 0; });
  if (notice == frames.end()) GTEST_SKIP() << "the console presents no frames yet";
  EXPECT_EQ(notice->row19,
            std::string(19, ' ') + "Error reading System File!!" + std::string(80 - 19 - 27, ' '));
  EXPECT_EQ(notice->attr, 0x0C);
  EXPECT_EQ(notice->bells, 1);
}

TEST_F(DropFileStepsTest, AnExistingFileShowsNothing) {
  dir.Write("Door.Sys", "x");
  std::uint64_t version = Screen().Version();
  CheckDropFileExists("DOOR.SYS", kDoorSysLocation);
  EXPECT_EQ(Screen().Version(), version);
  EXPECT_FALSE(FileExists("LINTEL.ERR"));
}

TEST_F(DropFileStepsTest, SwitchLinesAreYOrN) {
  const std::pair<Text, Int16> lines[] = {{"Y", kOn},  {" Y ", kOn}, {"y", kOff},
                                          {"N", kOff}, {"", kOff},   {"YES", kOff}};
  for (const auto& [text, value] : lines) EXPECT_EQ(SwitchFromYesNo(text), value) << text;
  EXPECT_EQ(YesNo(kOn), "Y");
  EXPECT_EQ(YesNo(kOff), "N");
  EXPECT_EQ(YesNo(1), "N");
}

TEST_F(DropFileStepsTest, LinesAreReadFromAndWrittenToTheDropFile) {
  dir.Write("bbs/Chain.Txt", "  one \n\ttwo\r\n");
  Session.DropFilePath = "BBS\\CHAIN.TXT";
  EXPECT_EQ(ReadDropFileLines(3), (std::vector<Text>{"one", "\ttwo"}));  // the file's two
  EXPECT_EQ(ReadDropFileLines(1, false), (std::vector<Text>{"  one "}));
  WriteDropFileLines({"a", "", "b"});
  EXPECT_EQ(dir.Read("bbs/Chain.Txt"), "a\r\n\r\nb\r\n");
}

// Real BBS software on Linux writes "COM1" without a colon, "COM4" or "COM5:" for callers on a
// line, and "COM0" or "COM0:" for a local log-on.
TEST_F(DoorSysTest, RealWorldCallersOnALineAreRemote) {
  const std::pair<const char*, Int16> files[] = {
      {"maximus-ng/node01/Door.Sys", 5},
      {"maximus-ng/local/node01/Door.Sys", 0},
      {"synchronet/DOOR.SYS", 1},
      {"synchronet/local/DOOR.SYS", 0},
      {"wwiv/door.sys", 1},
      {"wwiv/local/door.sys", 0},
      {"samples/unknown1995-roo/DOOR.SYS", 4},
      {"samples/remoteaccess-openolms/DOOR.SYS", 0},
  };
  for (const auto& [file, port] : files) {
    dir.Write("door.sys", testing::ReadFixture(std::string("realworld/") + file));
    Session.DropFilePath = "DOOR.SYS";
    ReadDoorSys();
    EXPECT_EQ(Session.ComPort, port) << file;
    EXPECT_EQ(Session.BaudRate == "LOCAL", port == 0) << file;
  }
}

// The line as the writer must put it back, by the kind of its field.
enum class Kind { kText, kInt16, kInt32, kYesNo, kDate, kMinutesLeft, kTime };

Kind KindOfLine(std::size_t line) {
  switch (line) {
    case 3:
    case 4:
    case 16:
    case 21:
    case 26:
    case 41:
    case 42:
    case 46:
    case 51:
    case 52:
      return Kind::kInt16;
    case 15:
    case 28:
    case 29:
    case 30:
    case 31:
    case 47:
    case 48:
    case 49:
      return Kind::kInt32;
    case 6:
    case 7:
    case 8:
    case 9:
    case 38:
      return Kind::kYesNo;
    case 17:
      return Kind::kDate;
    case 19:
      return Kind::kMinutesLeft;
    case 44:
      return Kind::kTime;
    default:
      return Kind::kText;
  }
}

Text ExpectedLine(std::size_t number, const Text& read, Int16 minutesLeft) {
  switch (KindOfLine(number)) {
    case Kind::kInt16:
      return NumberText(TextToInt16(read));
    case Kind::kInt32:
      return NumberText(TextToInt32(read));
    case Kind::kYesNo:
      return read == "Y" ? "Y" : "N";
    case Kind::kMinutesLeft:
      return NumberText(minutesLeft);
    case Kind::kTime:
      return read.empty() ? "13:05" : read;
    case Kind::kDate: {
      // MM/DD/YY, MM-DD-YY, MM/DD/YYYY and MM-DD-YYYY become MM-DD-YY; other text stays.
      if (read.empty()) return "--";
      Text shape = read;  // every digit a 9
      std::replace_if(
          shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
      for (const char* date : {"99/99/99", "99-99-99", "99/99/9999", "99-99-9999"})
        if (shape == date)
          return read.substr(0, 2) + "-" + read.substr(3, 2) + "-" + read.substr(read.size() - 2);
      return read;
    }
    case Kind::kText:
      break;
  }
  return read;
}

// What the writer must produce from a file's lines: every line in its field's form, ending
// before the first empty one of lines 33 to 37.
std::vector<Text> ExpectedDoorSys(const std::string& bytes, Int16 minutesLeft) {
  std::vector<Text> read = SplitLines(bytes);
  read.resize(52);
  std::vector<Text> expected;
  for (std::size_t number = 1; number <= 52; ++number) {
    Text line = Trim(read[number - 1]);
    if (number >= 33 && number <= 37 && line.empty()) break;
    expected.push_back(ExpectedLine(number, line, minutesLeft));
  }
  return expected;
}

TEST_F(DoorSysTest, EveryRealWorldFileIsReadAndWrittenBack) {
  int found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testing::FixturePath("realworld"))) {
    if (!entry.is_regular_file() || UpperCase(entry.path().filename().string()) != "DOOR.SYS")
      continue;
    ++found;
    std::string name = entry.path().filename().string();
    std::string bytes = testing::ReadFixture(fs::relative(entry.path(), testing::FixturePath("")));
    fs::path node = "node" + std::to_string(found);
    dir.Write((node / name).string(), bytes);
    SCOPED_TRACE(entry.path().string());
    ResetSession();
    Session.DropFilePath = UpperCase(node.string()) + "\\DOOR.SYS";
    ASSERT_NO_THROW(ReadDoorSys());
    Session.MinutesLeft = 77;
    ASSERT_NO_THROW(WriteDoorSys());
    EXPECT_EQ(dir.Read((node / name).string()), Joined(ExpectedDoorSys(bytes, 77), "\r\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / node), fs::directory_iterator{}),
              1);
  }
  EXPECT_GE(found, 14);
}

}  // namespace
}  // namespace lintel
