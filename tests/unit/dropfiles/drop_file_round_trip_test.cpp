// The round trip of every drop-file format that is written back: the door started again on the
// files its first run wrote leaves them exactly as they were. Run over the real-world samples, the
// fixtures, hand-made files that once drifted, and files of arbitrary lines, each through
// start-up and session end as BBS software starts the door.
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "door/drop_file_formats.h"
#include "door/error_trap.h"
#include "dropfiles/pcboard_fixtures.h"
#include "dropfiles/text_drop_file_cases.h"
#include "fakes.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "scoped_env.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name in the scratch directory -> bytes

struct Sample {
  std::string what;
  Int16 type;
  std::string dropFile;  // the name configured as the drop file
  Files files;           // the drop file and the files its format reads beside it
};

// A text drop file: the lines the door reads of it, and the one that names the caller.
struct TextFormat {
  Int16 type;
  const char* name;
  std::size_t lineCount;
  std::size_t nameLine;
};

constexpr TextFormat kTextFormats[] = {
    {kDoorSys, "DOOR.SYS", 52, 10},        {kDorInfoDef, "DORINFO1.DEF", 13, 7},
    {kCallInfoBbs, "CALLINFO.BBS", 36, 1}, {kSfDoorsDat, "SFDOORS.DAT", 33, 2},
    {kTriBbsSys, "TRIBBS.SYS", 18, 2},     {kUserInfoDat, "USERINFO.DAT", 19, 1},
};

Sample TextSample(const std::string& what, Int16 type, const std::string& name,
                  const std::string& bytes) {
  Sample sample{what, type, name, {{name, bytes}}};
  // A USERINFO.DAT comes with a DOOR.SYS beside it.
  if (type == kUserInfoDat) sample.files["DOOR.SYS"] = ReadFixture("realworld/synchronet/DOOR.SYS");
  return sample;
}

// The PCBoard files a PCBOARD.SYS or USERS.SYS reads beside it.
Files PcboardFilesWith(const std::string& pcboardSys) {
  return {{"PCBOARD.SYS", pcboardSys}, {"PCBOARD.DAT", PcboardDat()}, {"USERS", UserFile()}};
}

void AddRealworldSamples(std::vector<Sample>& samples) {
  const std::tuple<Int16, const char*, const char*> formats[] = {
      {kDoorSys, "door.sys", ""},         {kDorInfoDef, "dorinfo", ".def"},
      {kCallInfoBbs, "callinfo.bbs", ""}, {kSfDoorsDat, "sfdoors.dat", ""},
      {kTriBbsSys, "tribbs.sys", ""},     {kPcboardSys, "pcboard.sys", ""},
  };
  for (const auto& [type, prefix, suffix] : formats) {
    for (const std::string& relative : RealworldFiles(prefix, suffix)) {
      std::string name = fs::path(relative).filename().string();
      std::string bytes = ReadFixture("realworld/" + relative);
      if (type == kPcboardSys) {
        Files files = PcboardFilesWith(bytes);
        files.erase("PCBOARD.SYS");
        files[name] = bytes;
        samples.push_back({relative, type, name, files});
        continue;
      }
      samples.push_back(TextSample(relative, type, name, bytes));
      // Every DOOR.SYS also as the one beside a USERINFO.DAT.
      if (type == kDoorSys)
        samples.push_back(
            {relative + " beside USERINFO.DAT",
             kUserInfoDat,
             "USERINFO.DAT",
             {{"USERINFO.DAT", ReadFixture("textformats/USERINFO.DAT")}, {name, bytes}}});
    }
  }
  for (const std::string& relative : RealworldFiles("users.sys", "")) {
    Files files = PcboardFilesWith(ReadFixture("realworld/synchronet/PCBOARD.SYS"));
    files["USERS.SYS"] = ReadFixture("realworld/" + relative);
    samples.push_back({relative, kUsersSys, "USERS.SYS", files});
  }
}

void AddFixtureSamples(std::vector<Sample>& samples) {
  for (const TextFormat& format : kTextFormats) {
    if (format.type == kDoorSys) continue;  // no DOOR.SYS among them; the door's sample below
    std::string fixture = std::string("textformats/") + format.name;
    samples.push_back(TextSample(fixture, format.type, format.name, ReadFixture(fixture)));
  }
  samples.push_back(TextSample("the door's sample", kDoorSys, "DOOR.SYS",
                               ReadFixture("../../shunner/sample/DOOR.SYS")));
  samples.push_back({"PCBOARD.SYS fixture", kPcboardSys, "PCBOARD.SYS",
                     PcboardFilesWith(PcbSysLayout().bytes())});
  Files users = PcboardFilesWith(PcbSysLayout().bytes());
  users["USERS.SYS"] = UsersSysLayout().bytes();
  samples.push_back({"USERS.SYS fixture", kUsersSys, "USERS.SYS", users});
}

// A fixture of the format with some of its lines (numbered from 1) replaced.
Sample EditedSample(const TextFormat& format, const std::map<std::size_t, std::string>& edits) {
  std::vector<std::string> lines =
      FixtureLines(format.type == kDoorSys ? "../../shunner/sample/DOOR.SYS"
                                           : std::string("textformats/") + format.name);
  std::string what = format.name;
  for (const auto& [number, text] : edits) {
    if (lines.size() < number) lines.resize(number);
    lines[number - 1] = text;
    what += " line " + std::to_string(number) + " \"" + text + "\"";
  }
  return TextSample(what, format.type, format.name, JoinCrLf(lines));
}

const TextFormat& FormatOf(Int16 type) {
  for (const TextFormat& format : kTextFormats)
    if (format.type == type) return format;
  throw std::logic_error("no text format " + std::to_string(type));
}

// Files that drifted from run to run before their writers wrote back what they cannot rebuild.
void AddDriftSamples(std::vector<Sample>& samples) {
  const TextFormat& doorSys = FormatOf(kDoorSys);
  for (const char* date : {"", "3", "--", "1-2-94", "1/5/93", "01/15/93 12:30", "3--3", "0",
                           "11/23/94", "01-15-1993", "01/15-93", "ab/cd/ef", "1---9-94"})
    samples.push_back(EditedSample(doorSys, {{17, date}}));
  const TextFormat& triBbs = FormatOf(kTriBbsSys);
  for (const auto& [connect, locked] :
       std::vector<std::pair<std::string, std::string>>{{"", "0"},
                                                        {"", ""},
                                                        {"2400", "0"},
                                                        {"2400", "LOCAL"},
                                                        {"0", "LOCAL"},
                                                        {"LOCAL", "0"},
                                                        {"0", ""},
                                                        {"", "LOCAL"}})
    samples.push_back(EditedSample(triBbs, {{13, connect}, {14, locked}}));
  // A field that starts with Ctrl-Z once trimmed, or ends in Ctrl-Z, on a line within the file
  // that the writer makes the file's last (DOOR.SYS ends after line 33 when line 34 is empty;
  // lines past TRIBBS.SYS's 18 are not written back).
  for (const char* field : {" \x1AJoe", "\x1A", "Joe \x1A", " \x1A "}) {
    samples.push_back(EditedSample(doorSys, {{18, field}}));
    samples.push_back(EditedSample(doorSys, {{33, field}, {34, ""}}));
    samples.push_back(EditedSample(triBbs, {{18, field}, {19, "x"}}));
  }
  // The first name that start-up takes from the caller's name when line 4 is empty, up to a
  // Ctrl-Z there, is written back as line 4.
  samples.push_back(EditedSample(FormatOf(kSfDoorsDat), {{2, "5\xC5\x1A E"}, {4, ""}}));
}

// What a fuzzer's bytes come to on a line: empty lines, blanks, huge and negative numbers,
// fractions, non-ASCII bytes, NUL, and the words the readers look for. (Ctrl-Z, which ends a
// file of such lines early, has samples of its own above.)
const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens = {
      "",
      " ",
      "   ",
      "0",
      "-1",
      "1",
      "-32769",
      "99999999999999999999999",
      "-99999999999",
      "2.5",
      "0025",
      "1e5",
      "Y",
      "N",
      " y ",
      "TRUE",
      "false",
      "LOCAL",
      "COM0",
      "COM1:",
      "com2",
      "KB",
      "GR",
      "COLOR",
      "MNP",
      "01/15/93",
      "1-2-94",
      "12/31/1999",
      "--",
      "4:59 pm",
      "12:00 am",
      "99:99",
      "\x80\xe9\xff",
      std::string("\0", 1),
      std::string("a\0b", 3),
      "\t",
      "\x1b[0m",
      "Joe Caller  ",
      "2400 BAUD,N,8,1",
      "x y z",
      " COM1: ",
      "COM99999:",
      "Joe",
      std::string(1000, 'x'),
  };
  return tokens;
}

std::string PrintableBytes(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  return shown;
}

// Each format with every line one token, and with lines drawn at random from the tokens (from
// the name line up to a few lines past the format's count), the same draw on every run.
void AddArbitrarySamples(std::vector<Sample>& samples) {
  std::mt19937 random(20241220);
  const std::vector<std::string>& tokens = Tokens();
  for (const TextFormat& format : kTextFormats) {
    for (const std::string& token : tokens)
      samples.push_back(TextSample(
          std::string(format.name) + " of \"" + PrintableBytes(token) + "\" lines", format.type,
          format.name, JoinCrLf(std::vector<std::string>(format.lineCount, token))));
    for (int n = 0; n < 60; ++n) {
      std::vector<std::string> lines(format.nameLine +
                                     random() % (format.lineCount + 4 - format.nameLine));
      for (std::string& line : lines) line = tokens[random() % tokens.size()];
      std::string bytes = JoinCrLf(lines);
      samples.push_back(TextSample(std::string(format.name) + " \"" + PrintableBytes(bytes) + "\"",
                                   format.type, format.name, bytes));
    }
  }
}

// PCBOARD.SYS and USERS.SYS records of arbitrary bytes, the same on every run, with a connect
// speed (an empty one ends the door before anything is written), the caller's user record and a
// log-on minute of the day kept (one below -31982 overflows the minutes used, a failure and no
// drift).
void AddArbitraryRecords(std::vector<Sample>& samples) {
  std::mt19937 random(19941220);
  auto arbitrary = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    return bytes;
  };
  for (int n = 0; n < 40; ++n) {
    Layout pcb(arbitrary(128));
    pcb.Text(18, 5, "2400").Le16(23, 7).Le16(52, 845);
    samples.push_back({"PCBOARD.SYS \"" + PrintableBytes(pcb.bytes()) + "\"", kPcboardSys,
                       "PCBOARD.SYS", PcboardFilesWith(pcb.bytes())});
    Files users = PcboardFilesWith(PcbSysLayout().bytes());
    users["USERS.SYS"] = arbitrary(258);
    samples.push_back({"USERS.SYS \"" + PrintableBytes(users["USERS.SYS"]) + "\"", kUsersSys,
                       "USERS.SYS", users});
  }
}

std::vector<Sample> AllSamples() {
  std::vector<Sample> samples;
  AddRealworldSamples(samples);
  AddFixtureSamples(samples);
  AddDriftSamples(samples);
  AddArbitrarySamples(samples);
  AddArbitraryRecords(samples);
  return samples;
}

// The files below the scratch directory, by their path relative to it.
Files Snapshot(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), root).string();
    files[name] = ReadWholeFile(entry.path().string());
  }
  return files;
}

// Where two runs' files differ: for text files the lines, for others the offsets.
std::string Drift(const Files& first, const Files& second) {
  std::string report;
  for (const auto& [name, bytes] : second) {
    auto before = first.find(name);
    if (before == first.end()) {
      report += name + " appeared; ";
    } else if (before->second != bytes) {
      report += name + ": ";
      Text upper = UpperCase(name);
      if (upper == "PCBOARD.SYS" || upper == "USERS.SYS") {
        report += "offsets " + Differences(before->second, bytes) + "; ";
        continue;
      }
      std::vector<std::string> a = SplitCrLf(before->second), b = SplitCrLf(bytes);
      for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y)
          report += "line " + std::to_string(i + 1) + " \"" + PrintableBytes(x) + "\" then \"" +
                    PrintableBytes(y) + "\"; ";
      }
    }
  }
  for (const auto& [name, bytes] : first)
    if (!second.contains(name)) report += name + " vanished; ";
  return report;
}

class DropFileRoundTripTest : public FrameworkTest {
 protected:
  // One run of the door as BBS software starts it, on the files in the scratch directory: start
  // -up reads the drop file through the format table, session end writes it back.
  void RunDoor(const std::string& dropFile) {
    ResetSession();
    ResetSerialLink();
    ResetExitCode();
    CloseConfigFile();
    clock.Set({1994, 12, 20, 13, 5, 9});
    dir.Write("door.cfg", JoinCrLf({dropFile, "Test BBS", "Sam", "Sysop"}));
    Session.CommandTail = "door.cfg";
    ExitCodeOf([] {
      WithErrorTrap(StartUp);
      Session.WriteUserInfo = 1;  // as a door that has USERINFO.DAT written back too
      EndSession("N");
    });
  }

  void ClearScratch() {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  }

  ScopedEnv pcbdat_{"PCBDAT", nullptr};
};

TEST_F(DropFileRoundTripTest, TheDoorRunOnItsOwnOutputChangesNothing) {
  std::vector<Sample> samples = AllSamples();
  std::set<Int16> covered;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.what);
    covered.insert(sample.type);
    ClearScratch();
    for (const auto& [name, bytes] : sample.files) dir.Write(name, bytes);
    RunDoor(sample.dropFile);
    EXPECT_EQ(Session.DropFileType, sample.type);  // the format's reader and writer ran
    Files first = Snapshot(dir.path());
    EXPECT_FALSE(first.contains("LINTEL.ERR")) << first["LINTEL.ERR"];
    RunDoor(sample.dropFile);
    Files second = Snapshot(dir.path());
    EXPECT_TRUE(first == second) << Drift(first, second);
  }
  // Every format of the table that is written back has samples.
  for (Int16 type = kPcboardSys; type <= kDoor32Sys; ++type)
    EXPECT_TRUE(!FormatOfType(type)->write || covered.contains(type)) << type;
}

}  // namespace
}  // namespace lintel::testing
