// The file layer: the DOS path resolver, the line reader's line ends and end-of-file mark, the
// list search, the refusal of anything but regular files, the safe replace and the whole-line
// appends.
#include "lintel/files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "child_process.h"
#include "fakes.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;
using testing::FrameworkTest;
using testing::InChild;

class FilesTest : public FrameworkTest {};
using LineReaderTest = FilesTest;
using ReplaceFileTest = FilesTest;

// The code a procedure raised, or -1 when it raised nothing.
template <typename F>
int RaisedCode(F&& procedure) {
  try {
    procedure();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return -1;
}

std::vector<std::string> EntriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Lowers the file-size limit for the scope, so writes past it fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

// Runs `count` processes at once, each doing procedure(its number), and waits for all.
void InParallel(int count, const std::function<void(int)>& procedure) {
  std::vector<pid_t> children;
  for (int n = 0; n < count; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      try {
        procedure(n);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// The lines of a file written with CR LF; a line without its CR is kept with a mark.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line + "<no CR>");
  return lines;
}

TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToLetterCase) {
  dir.Write("bbs/Node1/door.sys", "x");
  EXPECT_EQ(ResolvePath("BBS\\NODE1\\DOOR.SYS"), "bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("bbs/node1/Door.Sys"), "bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("BBS\\\\NODE1\\"), "bbs/Node1/");
  EXPECT_EQ(ResolvePath("./BBS/../Bbs/NODE1"), "./bbs/../bbs/Node1");
}

TEST_F(FilesTest, KeepsComponentsThatMatchNothingAsWritten) {
  dir.Write("bbs/door.sys", "x");
  EXPECT_EQ(ResolvePath("BBS\\NEW.LOG"), "bbs/NEW.LOG");
  EXPECT_EQ(ResolvePath("NOPE\\Door.Sys"), "NOPE/Door.Sys");
  EXPECT_EQ(ResolvePath("BBS\\NOPE\\DOOR.SYS"), "bbs/NOPE/DOOR.SYS");
}

TEST_F(FilesTest, PrefersTheExactNameThenTheFirstInSortedOrder) {
  dir.Write("Door.sys", "a");
  dir.Write("DOOR.SYS", "b");
  dir.Write("door.sys", "c");
  EXPECT_EQ(ResolvePath("Door.sys"), "Door.sys");
  EXPECT_EQ(ResolvePath("door.sys"), "door.sys");
  EXPECT_EQ(ResolvePath("DOOR.sys"), "DOOR.SYS");
}

TEST_F(FilesTest, ResolvesAbsolutePathsAndDropsDriveLetters) {
  dir.Write("bbs/Node1/door.sys", "x");
  std::string root = dir.path().string();
  std::string dosRoot = UpperCase(root);
  std::replace(dosRoot.begin(), dosRoot.end(), '/', '\\');
  EXPECT_EQ(ResolvePath(dosRoot + "\\BBS\\NODE1\\DOOR.SYS"), root + "/bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("C:" + dosRoot + "\\BBS\\NODE1\\DOOR.SYS"), root + "/bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("c:BBS\\NODE1\\DOOR.SYS"), "bbs/Node1/door.sys");
}

TEST_F(FilesTest, KeepsADriveLikePrefixThatExistsAsWritten) {
  dir.Write("C:DOOR.SYS", "x");
  EXPECT_EQ(ResolvePath("C:DOOR.SYS"), "C:DOOR.SYS");
}

TEST_F(FilesTest, FileExistsOnlyForFiles) {
  dir.Write("bbs/Door.Sys", "x");
  EXPECT_TRUE(FileExists("BBS\\DOOR.SYS"));
  EXPECT_FALSE(FileExists("BBS"));
  EXPECT_FALSE(FileExists("BBS\\DORINFO1.DEF"));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, CaseConversionAndTrimTouchOnlyAsciiLettersAndBlanks) {
  EXPECT_EQ(UpperCase("door.sys \x82\xE9 z{"), "DOOR.SYS \x82\xE9 Z{");
  EXPECT_EQ(LowerCase("DOOR.SYS \x90\xC9 Z@"), "door.sys \x90\xC9 z@");
  EXPECT_EQ(Trim("  John Caller  "), "John Caller");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\tY\t"), "\tY\t");
}

TEST_F(FilesTest, JoinsLinesWithCrLf) {
  EXPECT_EQ(JoinCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinCrLf({}), "");
}

TEST_F(FilesTest, ReadTextLinesPadsTrimsAndStopsAtTheCount) {
  dir.Write("list.txt", "  one  \n two\r\nthree\rfour\n");
  EXPECT_EQ(ReadTextLines("LIST.TXT", 6),
            (std::vector<Text>{"one", "two", "three", "four", "", ""}));
  EXPECT_EQ(ReadTextLines("LIST.TXT", 2, false), (std::vector<Text>{"  one  ", " two"}));
  EXPECT_EQ(RaisedCode([] { ReadTextLines("MISSING.TXT", 3); }), kFileNotFound);
}

TEST_F(FilesTest, ReadWholeFileKeepsEveryByte) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  dir.Write("Record.Dat", bytes);
  EXPECT_EQ(ReadWholeFile("RECORD.DAT"), bytes);
  dir.Write("empty.dat", "");
  EXPECT_EQ(ReadWholeFile("EMPTY.DAT"), "");
  EXPECT_EQ(RaisedCode([] { ReadWholeFile("MISSING.DAT"); }), kFileNotFound);
}

TEST_F(FilesTest, AppendLineAddsWholeLinesToTheFileUnderItsOwnName) {
  dir.Write("Shunner.Log", "first\r\n");
  AppendLine("SHUNNER.LOG", "second");
  AppendToFile("shunner.log", "third\r\n");
  EXPECT_EQ(dir.Read("Shunner.Log"), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"Shunner.Log"}));
}

TEST_F(FilesTest, AppendLineCreatesAMissingFile) {
  AppendLine("LINTEL.ERR", "line");
  EXPECT_EQ(dir.Read("LINTEL.ERR"), "line\r\n");
  EXPECT_EQ(ModeOf("LINTEL.ERR"), 0644 & ~CurrentUmask());
}

// The bytes that did fit are taken back: no half line for the next append to be glued onto.
TEST_F(FilesTest, AShortAppendIsDiskFullAndLeavesTheFileAsItWas) {
  dir.Write("shunner.log", "0123456789");
  int code;
  {
    FileSizeLimit limit(16);
    code = RaisedCode([] { AppendLine("SHUNNER.LOG", "Lamer Larry was locked out!"); });
  }
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(dir.Read("shunner.log"), "0123456789");
  AppendLine("SHUNNER.LOG", "next");
  EXPECT_EQ(dir.Read("shunner.log"), "0123456789next\r\n");
}

// An append that finds no room leaves the directory as it was: a file it created and could not
// fill (the error log on a full disk) is removed again, one that was there stays, empty or not.
TEST_F(FilesTest, AFailedAppendRemovesOnlyTheFileItCreated) {
  const struct {
    const char* name;
    std::optional<std::string> before;  // the file's contents, none when it is missing
    rlim_t limit;                       // the file-size limit while the append runs
  } cases[] = {
      {"missing, nothing fits", std::nullopt, 0},
      {"missing, part of the line fits", std::nullopt, 20},
      {"there and empty, nothing fits", "", 0},
      {"there with a line, nothing more fits", "0123456789", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.path() / "LINTEL.ERR");
    if (c.before) dir.Write("LINTEL.ERR", *c.before);
    int code;
    {
      FileSizeLimit limit(c.limit);
      code = RaisedCode(
          [] { AppendLine("LINTEL.ERR", "Lintel: ERROR #  61  in Line 0  ON 12-20-1994"); });
    }
    EXPECT_EQ(code, kDiskFull);
    EXPECT_EQ(fs::exists(dir.path() / "LINTEL.ERR"), c.before.has_value());
    if (c.before) {
      EXPECT_EQ(dir.Read("LINTEL.ERR"), *c.before);
    }
  }
}

TEST_F(FilesTest, ControlCharactersAreAppendedAsBlanks) {
  const struct {
    const char* name;
    std::string line;
    std::string written;
  } cases[] = {
      {"CR LF forging a line", "Joe\r\nBad Guy was locked", "Joe  Bad Guy was locked"},
      {"ESC sequence", "Joe\x1B[2J", "Joe [2J"},
      {"NUL, VT, FF, BEL", std::string("a\0b\vc\fd\a", 8), "a b c d "},
      {"TAB and DEL", "a\tb\x7F", "a b "},
      {"codes 31 and 32 to 126 and 128 up", "\x1F !~\x80\xE9\xFF", "  !~\x80\xE9\xFF"},
  };
  for (const auto& c : cases) {
    fs::remove(dir.path() / "shunner.log");
    AppendLine("shunner.log", c.line);
    EXPECT_EQ(dir.Read("shunner.log"), c.written + "\r\n") << c.name;
    EXPECT_EQ(BlankControlCharacters(c.line), c.written) << c.name;
  }
}

TEST_F(FilesTest, AppendLinesWritesEachLineCleanedWithItsLineEnd) {
  dir.Write("shunner.log", "old\r\n");
  AppendLines("SHUNNER.LOG", {"Joe\rCaller entered", "He's a good user!"});
  AppendLines("SHUNNER.LOG", {});
  EXPECT_EQ(dir.Read("shunner.log"), "old\r\nJoe Caller entered\r\nHe's a good user!\r\n");
}

// Nodes share the logs: every line arrives whole, and the lines of one append stay together.
TEST_F(FilesTest, ProcessesAppendingAtOnceNeverTearLines) {
  constexpr int kProcesses = 4;
  constexpr int kLines = 5000;
  InParallel(kProcesses, [](int node) {
    for (int i = 0; i < kLines; ++i)
      AppendLine("SHARED.LOG", "node " + std::to_string(node) + " line " + std::to_string(i));
  });
  InParallel(kProcesses, [](int node) {
    for (int i = 0; i < kLines / 5; ++i)
      AppendLines("PAIRS.LOG",
                  {"first of " + std::to_string(node), "second of " + std::to_string(node)});
  });
  std::map<int, int> next;  // each node's lines in its own order
  std::vector<std::string> lines = CrLfLines(dir.Read("SHARED.LOG"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kProcesses * kLines));
  for (const std::string& text : lines) {
    int node = -1, number = -1;
    char rest = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "node %d line %d%c", &node, &number, &rest), 2) << text;
    EXPECT_EQ(number, next[node]++) << text;
  }
  std::vector<std::string> pairs = CrLfLines(dir.Read("PAIRS.LOG"));
  ASSERT_EQ(pairs.size(), static_cast<std::size_t>(2 * kProcesses * kLines / 5));
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    ASSERT_TRUE(pairs[i].starts_with("first of ")) << pairs[i];
    EXPECT_EQ(pairs[i + 1], "second of " + pairs[i].substr(9));
  }
}

// A FIFO would block the open for ever, a device would be read without end: each is refused at
// once, naming the file.
TEST_F(FilesTest, AnythingButARegularFileIsAPathFileAccessError) {
  const std::pair<const char*, std::function<void(const fs::path&)>> kinds[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"LineReader", [] { LineReader reader("THE.FILE"); }},
      {"ReadTextLines", [] { ReadTextLines("THE.FILE", 2); }},
      {"ReadWholeFile", [] { ReadWholeFile("THE.FILE"); }},
      {"HasLineIgnoringCase", [] { HasLineIgnoringCase("THE.FILE", "Joe"); }},
      {"AppendLine", [] { AppendLine("THE.FILE", "line"); }},
      {"AppendToFile", [] { AppendToFile("THE.FILE", ""); }},
      {"ReplaceFile", [] { ReplaceFile("THE.FILE", "new"); }},
  };
  for (const auto& [kind, make] : kinds) {
    for (const auto& [operation, run] : operations) {
      fs::remove_all(dir.path() / "the.file");
      make(dir.path() / "the.file");
      ChildOutcome outcome = InChild(run);
      EXPECT_TRUE(outcome.ended) << kind << ", " << operation << ": still waiting";
      EXPECT_EQ(outcome.code, kPathFileAccessError) << kind << ", " << operation;
      EXPECT_NE(outcome.detail.find("the.file"), std::string::npos)
          << kind << ", " << operation << ": " << outcome.detail;
      EXPECT_FALSE(fs::is_regular_file(dir.path() / "the.file")) << kind << ", " << operation;
    }
  }
}

TEST_F(FilesTest, AppendToAMissingDirectoryFails) {
  EXPECT_EQ(RaisedCode([] { AppendLine("NODIR\\LOG.TXT", "x"); }), kFileNotFound);
}

TEST_F(FilesTest, DeleteFileIfExistsDeletesFilesOnly) {
  dir.Write("Synch.Dat", "x");
  fs::create_directory(dir.path() / "game1");
  DeleteFileIfExists("SYNCH.DAT");
  DeleteFileIfExists("SYNCH.DAT");
  DeleteFileIfExists("GAME1");
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"game1"}));
}

struct LineEndCase {
  const char* name;
  std::string bytes;
  std::vector<Text> lines;
};

// The lines as whole lines (with no length to cut them to), after checking that the same lines
// come in pieces: each at most a chunk, only the last piece of a line ending it.
std::vector<Text> AllLines(const std::string& path) {
  std::vector<Text> lines;
  LineReader reader(path, std::numeric_limits<std::size_t>::max());
  for (Text line; reader.Next(line);) lines.push_back(line);
  std::vector<Text> joined;
  LineReader pieces(path);
  std::string_view piece;
  bool lineEnds = true;
  for (bool lineStarts = true; pieces.NextPiece(piece, lineEnds); lineStarts = lineEnds) {
    EXPECT_LE(piece.size(), 64u * 1024);
    EXPECT_TRUE(lineEnds || !piece.empty()) << "an empty piece that does not end its line";
    if (lineStarts) joined.emplace_back();
    joined.back().append(piece);
  }
  EXPECT_TRUE(lineEnds) << "the last line did not end";
  EXPECT_EQ(joined, lines) << "the lines differ when read in pieces";
  return lines;
}

TEST_F(LineReaderTest, EachLineEndEndsOneLine) {
  const LineEndCase cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"empty lines", "a\r\n\r\nb", {"a", "", "b"}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"two CRs", "a\r\rb", {"a", "", "b"}},
      {"no final line end", "last", {"last"}},
      {"empty file", "", {}},
      {"one line end", "\r\n", {""}},
      {"blanks kept", "  a  \n", {"  a  "}},
      {"other bytes kept", std::string("x\0\x1A\xE9y\n", 6), {std::string("x\0\x1A\xE9y", 5)}},
  };
  for (const auto& c : cases) {
    dir.Write("case.txt", c.bytes);
    EXPECT_EQ(AllLines("case.txt"), c.lines) << c.name;
  }
}

// Ctrl-Z ends the text only as DOS wrote it, at the end: after it nothing but more Ctrl-Zs,
// blanks and line ends. Anywhere else it is a byte of its line.
TEST_F(LineReaderTest, CtrlZEndsTheTextOnlyAsItsTrailingMark) {
  const LineEndCase cases[] = {
      {"mark after CR LF", "a\r\nb\r\n\x1A", {"a", "b"}},
      {"mark with no line end before it", "a\r\nb\x1A", {"a", "b"}},
      {"several marks", "a\r\n\x1A\x1A\x1A", {"a"}},
      {"blanks and line ends after the mark", "a\r\n\x1A \r\n\x1A\n  ", {"a"}},
      {"mark alone", "\x1A", {}},
      {"blanks before the mark", "a\r\n  \x1A\r\n", {"a", "  "}},
      {"line starting with Ctrl-Z, more lines after",
       "a\r\n\x1A"
       "5\r\nb\r\n",
       {"a",
        "\x1A"
        "5",
        "b"}},
      {"lone Ctrl-Z line, more lines after", "a\r\n\x1A\r\nb\r\n", {"a", "\x1A", "b"}},
      {"blank and Ctrl-Z starting a line", " \x1AJoe\r\nb\r\n", {" \x1AJoe", "b"}},
      {"Ctrl-Z inside a line",
       "a\x1A"
       "b\r\n",
       {"a\x1A"
        "b"}},
      {"a tab is text after Ctrl-Z", "a\r\n\x1A\t", {"a", "\x1A\t"}},
      {"text after the marks",
       "a\r\n\x1A\x1A\r\n\x1A"
       "b",
       {"a", "\x1A\x1A",
        "\x1A"
        "b"}},
  };
  for (const auto& c : cases) {
    dir.Write("case.txt", c.bytes);
    EXPECT_EQ(AllLines("case.txt"), c.lines) << c.name;
  }
}

TEST_F(LineReaderTest, LineEndsAcrossChunkBoundaries) {
  const std::string full(65535, 'x');  // one byte short of a chunk
  const LineEndCase cases[] = {
      {"CR LF split", full + "\r\nnext", {full, "next"}},
      {"CR then a line", full + "\rnext", {full, "next"}},
      {"CR at the end", full + "\r", {full}},
      {"CR then an empty line", full + "\r\r\n", {full, ""}},
      {"line across the boundary", full + "yz\nnext", {full + "yz", "next"}},
      {"several chunks", std::string(200000, 'q'), {std::string(200000, 'q')}},
      {"Ctrl-Z last in the chunk, text after", full + "\x1Anext\r\n", {full + "\x1Anext"}},
      {"mark last in the chunk", full + "\x1A", {full}},
      {"mark last in the chunk, line ends after", full + "\x1A\r\n\r\n", {full}},
      {"mark first in the next chunk", full + "\n\x1A\r\n", {full}},
      {"Ctrl-Z first in the next chunk, text after",
       full + "\n\x1A"
              "b",
       {full,
        "\x1A"
        "b"}},
      {"mark after a chunk of blanks", "a\r\n\x1A" + std::string(70000, ' '), {"a"}},
  };
  for (const auto& c : cases) {
    dir.Write("big.txt", c.bytes);
    EXPECT_EQ(AllLines("big.txt"), c.lines) << c.name;
  }
}

// A line longer than the reader's length is cut to it, without holding the rest of it: the
// next line comes as it is.
TEST_F(LineReaderTest, LongLinesAreCutToTheLongestText) {
  const std::size_t longest = kMaxLineLength;
  const struct {
    const char* name;
    std::size_t length;
  } cases[] = {
      {"exactly the longest text", longest},
      {"one byte longer", longest + 1},
      {"across a chunk boundary", 70000},
      {"over several chunks", 300000},
  };
  for (const auto& c : cases) {
    dir.Write("long.txt", std::string(c.length, 'x') + "\r\nnext\r\n");
    LineReader reader("long.txt");
    std::vector<Text> lines;
    for (Text text; reader.Next(text);) lines.push_back(text);
    const Text kept(std::min(c.length, longest), 'x');
    EXPECT_EQ(lines, (std::vector<Text>{kept, "next"})) << c.name;
  }
}

TEST_F(LineReaderTest, ReadsAMillionLines) {
  std::string bytes;
  for (int i = 0; i < 1000000; ++i) bytes += "NAME " + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
  dir.Write("shunner.lst", bytes);
  LineReader reader("SHUNNER.LST");
  Text text;
  int count = 0;
  Text last;
  while (reader.Next(text)) ++count, last = text;
  EXPECT_EQ(count, 1000000);
  EXPECT_EQ(last, "NAME 999999");
}

TEST_F(LineReaderTest, FailuresHaveTheirErrorCodes) {
  fs::create_directory(dir.path() / "adir");
  EXPECT_EQ(RaisedCode([] { LineReader reader("MISSING.TXT"); }), kFileNotFound);
  EXPECT_EQ(RaisedCode([] { LineReader reader("NODIR\\MISSING.TXT"); }), kFileNotFound);
  EXPECT_EQ(RaisedCode([] {
              LineReader reader("ADIR");
              Text text;
              reader.Next(text);
            }),
            kPathFileAccessError);
}

// --- The list search -------------------------------------------------------------------------

struct SearchCase {
  const char* name;
  std::string list;
  std::string text;
  bool found;
};

TEST_F(FilesTest, HasLineIgnoringCaseComparesWholeLines) {
  const SearchCase cases[] = {
      {"same line", "Joe Caller\r\n", "Joe Caller", true},
      {"other letter case", "a\njOE cALLER\nb\n", "Joe Caller", true},
      {"last line unended", "Other\r\nJOE CALLER", "Joe Caller", true},
      {"CR line ends", "x\rJoe Caller\ry", "Joe Caller", true},
      {"LF then CR", "x\n\rJoe Caller\r", "Joe Caller", true},
      {"empty list", "", "Joe Caller", false},
      {"trailing blank", "Joe Caller \r\n", "Joe Caller", false},
      {"leading blank", " Joe Caller\r\n", "Joe Caller", false},
      {"longer line", "Joe Callers\r\n", "Joe Caller", false},
      {"inside a line", "xJoe Caller\r\n", "Joe Caller", false},
      {"name split over lines", "Joe\r\nCaller\r\n", "Joe Caller", false},
      {"other letters", "Joe Callex\r\n", "Joe Caller", false},
      {"only A-Z fold", "J\xC9\r\n", "J\xE9", false},
      {"other bytes kept", std::string("a\0b\r\n", 5), std::string("A\0B", 3), true},
      {"name with a line end", "Joe\r\nBad Guy\r\n", "Joe\r\nBad Guy", false},
      {"name with a CR", "Joe\rBad\r\n", "Joe\rBad", false},
      {"empty name, empty line", "a\r\n\r\nb\r\n", "", true},
      {"empty name, first line empty", "\r\nb\r\n", "", true},
      {"empty name, LF CR pair", "a\n\rb", "", true},
      {"empty name, CR LF only ends lines", "a\r\nb\r\n", "", false},
      {"empty name, empty list", "", "", false},
      {"name after the mark", "a\r\n\x1A\r\n\x1A\r\n", "\x1A", false},
      {"Ctrl-Z line before text", "\x1A\r\nb\r\n", "\x1a", true},
      {"name ends at the mark", "a\r\nJoe\x1A", "JOE", true},
      {"name's first letter everywhere", "jjjj\njjj\nJj\n", "JJJ", true},
      {"commonest first letter, first line", "Joe Caller\r\njjjjjjjjjjjjjjjj\r\n", "joe caller",
       true},
      {"commonest first letter, last line", "jjjjjjjjjjjjjjjj\r\nJoe Caller", "joe caller", true},
      {"commonest first letter, longer line", "jjjjjjjjjjjj\r\nJoe Callerr", "joe caller", false},
  };
  for (const auto& c : cases) {
    dir.Write("shunner.lst", c.list);
    EXPECT_EQ(HasLineIgnoringCase("SHUNNER.LST", c.text), c.found) << c.name;
  }
  EXPECT_EQ(RaisedCode([] { HasLineIgnoringCase("MISSING.LST", "x"); }), kFileNotFound);
  EXPECT_EQ(RaisedCode([] { HasLineIgnoringCase("MISSING.LST", "x\r"); }), kFileNotFound);
}

// Lines and line ends that straddle the search's chunks, and lines far longer than a chunk.
TEST_F(FilesTest, HasLineIgnoringCaseAcrossChunksAndPastLongLines) {
  const std::string huge(600000, 'j');
  const SearchCase cases[] = {
      {"after a huge line", huge + "\r\nJoe\r\n", "joe", true},
      {"huge line starting with the name", "Joe" + huge + "\r\n", "joe", false},
      {"huge line ending with the name", huge + "Joe\r\n", "joe", false},
      {"huge line only", huge, "joe", false},
      {"huge name", "a\r\n" + huge + "\r\n", huge, true},
      {"huge name, one byte more", "a\r\n" + huge + "j\r\n", huge, false},
  };
  for (const auto& c : cases) {
    dir.Write("shunner.lst", c.list);
    EXPECT_EQ(HasLineIgnoringCase("SHUNNER.LST", c.text), c.found) << c.name;
  }
  // Every place of the name and of its line ends around the first and second chunk boundaries;
  // the name's first letter is the commonest byte, so another of its bytes finds the candidates.
  for (std::size_t boundary : {std::size_t{256} * 1024, std::size_t{512} * 1024}) {
    for (std::size_t pad = boundary - 24; pad < boundary + 24; ++pad) {
      std::string lead = std::string(pad, 'j') + "\r\n";
      dir.Write("shunner.lst", lead + "JOE CALLER\r\nx");
      EXPECT_TRUE(HasLineIgnoringCase("SHUNNER.LST", "Joe Caller")) << pad;
      dir.Write("shunner.lst", lead + "JOE CALLER");
      EXPECT_TRUE(HasLineIgnoringCase("SHUNNER.LST", "Joe Caller")) << pad;
      dir.Write("shunner.lst", lead + "JOE CALLERS\r\nJoe Calle\r\n");
      EXPECT_FALSE(HasLineIgnoringCase("SHUNNER.LST", "Joe Caller")) << pad;
      dir.Write("shunner.lst", lead + "\r\nb");
      EXPECT_TRUE(HasLineIgnoringCase("SHUNNER.LST", "")) << pad;
    }
  }
}

// --- The safe replace --------------------------------------------------------------------------

TEST_F(ReplaceFileTest, ReplacesTheFileUnderItsOwnNameKeepingItsPermissions) {
  dir.Write("Door.Sys", "old contents that are longer\r\n");
  chmod((dir.path() / "Door.Sys").c_str(), 0640);
  ReplaceFile("DOOR.SYS", "new\r\n");
  EXPECT_EQ(dir.Read("Door.Sys"), "new\r\n");
  EXPECT_EQ(ModeOf("Door.Sys"), 0640);
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"Door.Sys"}));
}

TEST_F(ReplaceFileTest, KeepsTheOwnerWhenRunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  dir.Write("door.sys", "old");
  ASSERT_EQ(chown((dir.path() / "door.sys").c_str(), 1234, 4321), 0);
  ReplaceFile("DOOR.SYS", "new");
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "door.sys").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 4321u);
}

TEST_F(ReplaceFileTest, CreatesAMissingFileWithTheUsualMode) {
  dir.Write("node1/other.txt", "x");
  ReplaceFile("NODE1\\DOOR.SYS", "new");
  EXPECT_EQ(dir.Read("node1/DOOR.SYS"), "new");
  EXPECT_EQ(ModeOf("node1/DOOR.SYS"), 0644 & ~CurrentUmask());
  EXPECT_EQ(EntriesOf(dir.path() / "node1"), (std::vector<std::string>{"DOOR.SYS", "other.txt"}));
}

TEST_F(ReplaceFileTest, ReplacesTheFileASymlinkPointsTo) {
  dir.Write("real/door.sys", "old");
  fs::create_symlink("real/door.sys", dir.path() / "DOOR.SYS");
  ReplaceFile("DOOR.SYS", "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "DOOR.SYS"));
  EXPECT_EQ(dir.Read("real/door.sys"), "new");
  EXPECT_EQ(EntriesOf(dir.path() / "real"), (std::vector<std::string>{"door.sys"}));
}

TEST_F(ReplaceFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  dir.Write("door.sys", "old\r\n");
  int code;
  {
    FileSizeLimit limit(16);
    code = RaisedCode([] { ReplaceFile("DOOR.SYS", std::string(1000, 'n')); });
  }
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(dir.Read("door.sys"), "old\r\n");
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"door.sys"}));
}

TEST_F(ReplaceFileTest, FailsOnAMissingDirectoryOrADirectoryName) {
  fs::create_directory(dir.path() / "DOOR.SYS");
  EXPECT_EQ(RaisedCode([] { ReplaceFile("NODIR\\DOOR.SYS", "new"); }), kFileNotFound);
  EXPECT_EQ(RaisedCode([] { ReplaceFile("door.sys", "new"); }), kPathFileAccessError);
  EXPECT_TRUE(fs::is_directory(dir.path() / "DOOR.SYS"));
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"DOOR.SYS"}));
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// A drop file written back as it was read: the same bytes are written over themselves, so the
// file shows as written, keeps its inode and never holds anything else; no new file is made.
TEST_F(ReplaceFileTest, AFileThatHoldsTheNewContentsIsWrittenOverInPlace) {
  const struct {
    const char* name;
    std::string old, contents;
    bool inPlace;
  } cases[] = {
      {"the same bytes", "COM1:\r\n38400\r\n", "COM1:\r\n38400\r\n", true},
      {"the same size, one byte apart", "COM1:\r\n38400\r\n", "COM2:\r\n38400\r\n", false},
      {"a longer file starting with them", "COM1:\r\n38400\r\n", "COM1:\r\n", false},
      {"both empty", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("door.sys", c.old);
    const fs::path file = dir.path() / "door.sys";
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), longAgo, 0), 0);
    const ino_t before = InodeOf(file);
    ReplaceFile("DOOR.SYS", c.contents);
    EXPECT_EQ(dir.Read("door.sys"), c.contents);
    EXPECT_EQ(InodeOf(file) == before, c.inPlace);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_GT(st.st_mtim.tv_sec, longAgo[1].tv_sec);
    EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"door.sys"}));
  }
}

// A node directory that takes no new file from anyone but its owner (nor from "nobody", when
// the tests run as root), holding a drop file that everyone may write.
class ReadOnlyNodeTest : public ReplaceFileTest {
 protected:
  void WriteDropFile(const std::string& name, const std::string& contents) {
    dir.Write("node1/" + name, contents);
    chmod((node / name).c_str(), 0666);
    chmod(node.c_str(), 0555);
    chmod(dir.path().c_str(), 0755);
  }
  void TearDown() override {
    chmod(node.c_str(), 0755);
    ReplaceFileTest::TearDown();
  }
  const fs::path node = dir.path() / "node1";
};

// BBS software that owns the node directory and lets the door write only the drop file: the file
// is rewritten in place, in one write.
TEST_F(ReadOnlyNodeTest, RewritesInPlaceWhenTheDirectoryTakesNoNewFile) {
  WriteDropFile("Door.Sys", "old contents that are longer\r\n");
  ino_t before = InodeOf(node / "Door.Sys");
  ChildOutcome outcome = InChild([] { ReplaceFile("NODE1\\DOOR.SYS", "new\r\n"); }, true);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.code, -1) << outcome.detail;
  EXPECT_EQ(dir.Read("node1/Door.Sys"), "new\r\n");
  EXPECT_EQ(InodeOf(node / "Door.Sys"), before);
  EXPECT_EQ(ModeOf((node / "Door.Sys").string()), 0666);
  EXPECT_EQ(EntriesOf(node), (std::vector<std::string>{"Door.Sys"}));
}

TEST_F(ReadOnlyNodeTest, AFailedRewriteInPlaceLeavesTheOldContents) {
  WriteDropFile("door.sys", "old\r\n");
  ChildOutcome outcome = InChild(
      [] {
        FileSizeLimit limit(16);
        ReplaceFile("NODE1\\DOOR.SYS", std::string(1000, 'n'));
      },
      true);
  EXPECT_EQ(outcome.code, kDiskFull) << outcome.detail;
  EXPECT_EQ(dir.Read("node1/door.sys"), "old\r\n");
}

// A rename would replace a file the door may not write, and take it from its owner.
TEST_F(ReplaceFileTest, AWriteProtectedFileIsPermissionDenied) {
  dir.Write("door.sys", "old\r\n");
  chmod((dir.path() / "door.sys").c_str(), 0444);
  chmod(dir.path().c_str(), 0777);
  ino_t before = InodeOf(dir.path() / "door.sys");
  ChildOutcome outcome = InChild([] { ReplaceFile("DOOR.SYS", "new\r\n"); }, true);
  EXPECT_EQ(outcome.code, kPermissionDenied) << outcome.detail;
  EXPECT_NE(outcome.detail.find("door.sys"), std::string::npos) << outcome.detail;
  EXPECT_EQ(dir.Read("door.sys"), "old\r\n");
  EXPECT_EQ(InodeOf(dir.path() / "door.sys"), before);
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"door.sys"}));
}

// The number of a process that has ended.
pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A door killed in the middle of a rewrite leaves its temporary file: the next rewrite removes
// it once its writer is gone, and nothing that is not unmistakably such a file.
TEST_F(ReplaceFileTest, RemovesTemporaryFilesOfWritersThatAreGone) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());  // this very program: may be writing
  pid_t sleeper = fork();
  if (sleeper == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string other = std::to_string(sleeper);  // a number now used by another program
  const std::pair<std::string, bool> entries[] = {
      {".door.sys.lintel-" + dead + "-aB3xY9", true},
      {".door.sys.lintel-" + other + "-Qw12Er", true},
      {".door.sys.lintel-" + alive + "-aB3xY9", false},
      {".door.sys.lintel-" + dead + "-aB3xY", false},
      {".door.sys.lintel-" + dead + "-aB3xY9z", false},
      {".door.sys.lintel-" + dead + "-aB3x.9", false},
      {".door.sys.lintel-0" + dead + "-aB3xY9", false},
      {".door.sys.lintel--aB3xY9", false},
      {".door.sys.aB3xY9", false},
      {".door.sys.lintel-" + dead, false},
      {".other.sys.lintel-" + dead + "-aB3xY9", false},
      {"door.sys.lintel-" + dead + "-aB3xY9", false},
      {".DOOR.SYS.lintel-" + dead + "-aB3xY9", false},
  };
  // Let the sleeper's exec finish, so that its number shows the other program.
  for (int i = 0; i < 500 && fs::read_symlink("/proc/" + other + "/exe").filename() != "sleep"; ++i)
    usleep(10000);
  dir.Write("door.sys", "old");
  std::vector<std::string> kept{"door.sys"};
  for (const auto& [name, removed] : entries) {
    dir.Write(name, "leftover");
    if (!removed) kept.push_back(name);
  }
  fs::create_directory(dir.path() / (".door.sys.lintel-" + dead + "-D1rD1r"));
  fs::create_symlink("door.sys", dir.path() / (".door.sys.lintel-" + dead + "-L1nkL1"));
  kept.push_back(".door.sys.lintel-" + dead + "-D1rD1r");
  kept.push_back(".door.sys.lintel-" + dead + "-L1nkL1");
  std::sort(kept.begin(), kept.end());

  ReplaceFile("DOOR.SYS", "new");
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(dir.Read("door.sys"), "new");
  EXPECT_EQ(EntriesOf(dir.path()), kept);
}

}  // namespace
}  // namespace lintel
