// The file layer: the DOS path resolver, the line reader's line ends, the safe replace and the
// whole-line appends.
#include "lintel/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "fakes.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

namespace fs = std::filesystem;
using testing::FrameworkTest;

// The two aliases below name this same class, so TEST_F reports its tests under three suite names
// while the fixture stays one. The tests write through `dir` and then call the file layer with
// relative names, so they rely on `dir` being the working directory.
class FilesTest : public FrameworkTest {};
using LineReaderTest = FilesTest;
using ReplaceFileTest = FilesTest;

// The code a procedure raised, or -1 when it raised nothing.
template <typename F>
int RaisedCode(F&& procedure) {
  // Only a RuntimeError is turned into its code. Any other exception passes through and fails the
  // test, so a wrong kind of error can't be mistaken for "raised nothing".
  try {
    procedure();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return -1;
}

std::vector<std::string> EntriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  // A directory is listed in no fixed order, so the names are sorted before they are compared with
  // a literal list. The order is by byte value: "DOOR.SYS" comes before "other.txt". Dot files are
  // listed too, which is how a leftover temporary file shows up in these tests.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  // `stat` follows links, so for a link this is the mode of its target.
  return st.st_mode & 07777;
}

mode_t CurrentUmask() {
  // The mask can only be read by setting another one, so it is put back at once. It belongs to the
  // whole process: a file made by another thread between the two calls would get no mask.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Lowers the file-size limit for the scope, so writes past it fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Going past the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the file layer can report.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without root's rights. Until then the limit holds for every file this process
    // writes.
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

TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToLetterCase) {
  dir.Write("bbs/Node1/door.sys", "x");
  EXPECT_EQ(ResolvePath("BBS\\NODE1\\DOOR.SYS"), "bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("bbs/node1/Door.Sys"), "bbs/Node1/door.sys");
  // A doubled separator counts as one, while the one at the end is kept.
  EXPECT_EQ(ResolvePath("BBS\\\\NODE1\\"), "bbs/Node1/");
  // "." and ".." are kept as they are and not folded away, so the result still goes through bbs
  // twice.
  EXPECT_EQ(ResolvePath("./BBS/../Bbs/NODE1"), "./bbs/../bbs/Node1");
}

TEST_F(FilesTest, KeepsComponentsThatMatchNothingAsWritten) {
  dir.Write("bbs/door.sys", "x");
  EXPECT_EQ(ResolvePath("BBS\\NEW.LOG"), "bbs/NEW.LOG");
  EXPECT_EQ(ResolvePath("NOPE\\Door.Sys"), "NOPE/Door.Sys");
  // Once NOPE matches nothing there is no directory to search, so DOOR.SYS keeps its case even
  // though bbs holds a door.sys. The separators are still turned into slashes.
  EXPECT_EQ(ResolvePath("BBS\\NOPE\\DOOR.SYS"), "bbs/NOPE/DOOR.SYS");
}

TEST_F(FilesTest, PrefersTheExactNameThenTheFirstInSortedOrder) {
  dir.Write("Door.sys", "a");
  dir.Write("DOOR.SYS", "b");
  dir.Write("door.sys", "c");
  EXPECT_EQ(ResolvePath("Door.sys"), "Door.sys");
  EXPECT_EQ(ResolvePath("door.sys"), "door.sys");
  // No file has exactly this name, so the three candidates are taken in byte order: "DOOR.SYS",
  // "Door.sys", "door.sys". The first wins, whatever order the directory lists them in. The test
  // needs a file system that tells letter case apart.
  EXPECT_EQ(ResolvePath("DOOR.sys"), "DOOR.SYS");
}

TEST_F(FilesTest, ResolvesAbsolutePathsAndDropsDriveLetters) {
  dir.Write("bbs/Node1/door.sys", "x");
  std::string root = dir.path().string();
  // Upper-casing the whole root makes the resolver look up every directory from "/" downwards, not
  // just the ones this test created.
  std::string dosRoot = UpperCase(root);
  std::replace(dosRoot.begin(), dosRoot.end(), '/', '\\');
  EXPECT_EQ(ResolvePath(dosRoot + "\\BBS\\NODE1\\DOOR.SYS"), root + "/bbs/Node1/door.sys");
  EXPECT_EQ(ResolvePath("C:" + dosRoot + "\\BBS\\NODE1\\DOOR.SYS"), root + "/bbs/Node1/door.sys");
  // With no separator after the drive letter, the rest is a relative path and the result stays
  // relative.
  EXPECT_EQ(ResolvePath("c:BBS\\NODE1\\DOOR.SYS"), "bbs/Node1/door.sys");
}

TEST_F(FilesTest, KeepsADriveLikePrefixThatExistsAsWritten) {
  dir.Write("C:DOOR.SYS", "x");
  // On this file system a colon is an ordinary character, so the name as written is tried before
  // the drive letter is dropped.
  EXPECT_EQ(ResolvePath("C:DOOR.SYS"), "C:DOOR.SYS");
}

TEST_F(FilesTest, FileExistsOnlyForFiles) {
  dir.Write("bbs/Door.Sys", "x");
  EXPECT_TRUE(FileExists("BBS\\DOOR.SYS"));
  // The name does resolve, to the directory bbs, but a directory is not a file.
  EXPECT_FALSE(FileExists("BBS"));
  EXPECT_FALSE(FileExists("BBS\\DORINFO1.DEF"));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, CaseConversionAndTrimTouchOnlyAsciiLettersAndBlanks) {
  // "{" is the code right after "z", and "@" in the next check the one right before "A": they
  // catch a letter range that is one too wide. Bytes from 128 up must come through unchanged.
  EXPECT_EQ(UpperCase("door.sys \x82\xE9 z{"), "DOOR.SYS \x82\xE9 Z{");
  EXPECT_EQ(LowerCase("DOOR.SYS \x90\xC9 Z@"), "door.sys \x90\xC9 z@");
  EXPECT_EQ(Trim("  John Caller  "), "John Caller");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  // Only the blank itself is trimmed; a tab counts as text.
  EXPECT_EQ(Trim("\tY\t"), "\tY\t");
}

TEST_F(FilesTest, JoinsLinesWithCrLf) {
  EXPECT_EQ(JoinCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
  // Each line brings its own line end, so no lines give an empty text and not a lone CR LF.
  EXPECT_EQ(JoinCrLf({}), "");
}

TEST_F(FilesTest, ReadTextLinesPadsTrimsAndStopsAtTheCount) {
  dir.Write("list.txt", "  one  \n two\r\nthree\rfour\n");
  // The four lines use three different line ends, and the first two carry blanks to trim. Asked
  // for six lines, the reader fills the last two with empty ones.
  EXPECT_EQ(ReadTextLines("LIST.TXT", 6),
            (std::vector<Text>{"one", "two", "three", "four", "", ""}));
  // The third argument turns the trimming off, and the count of 2 leaves the rest of the file out.
  EXPECT_EQ(ReadTextLines("LIST.TXT", 2, false), (std::vector<Text>{"  one  ", " two"}));
  EXPECT_EQ(RaisedCode([] { ReadTextLines("MISSING.TXT", 3); }), kFileNotFound);
}

TEST_F(FilesTest, ReadWholeFileKeepsEveryByte) {
  std::string bytes(200000, '\0');
  // Since 7 and 256 have no common factor, 256 bytes in a row hold every byte value once. So NUL,
  // CR, LF and Ctrl-Z all occur many times, and a read that treats any of them as special changes
  // the result.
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
  // Unlike AppendLine, AppendToFile writes its text as given, so the caller supplies the line end.
  AppendToFile("shunner.log", "third\r\n");
  EXPECT_EQ(dir.Read("Shunner.Log"), "first\r\nsecond\r\nthird\r\n");
  // A single entry proves that the other spellings were resolved to the existing file and did not
  // create files of their own.
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"Shunner.Log"}));
}

TEST_F(FilesTest, AppendLineCreatesAMissingFile) {
  AppendLine("LINTEL.ERR", "line");
  EXPECT_EQ(dir.Read("LINTEL.ERR"), "line\r\n");
  // The process's mask is taken off the mode: with a mask of 022 this is 0644, with 077 it is
  // 0600.
  EXPECT_EQ(ModeOf("LINTEL.ERR"), 0644 & ~CurrentUmask());
}

TEST_F(FilesTest, AShortAppendIsDiskFull) {
  dir.Write("shunner.log", "0123456789");
  int code;
  {
    FileSizeLimit limit(16);
    code = RaisedCode([] { AppendLine("SHUNNER.LOG", "a line that does not fit"); });
  }
  EXPECT_EQ(code, kDiskFull);
}

TEST_F(FilesTest, AppendToAMissingDirectoryFails) {
  // A missing directory gives the same code as a missing file, even for an append, which would
  // have created the file.
  EXPECT_EQ(RaisedCode([] { AppendLine("NODIR\\LOG.TXT", "x"); }), kFileNotFound);
}

TEST_F(FilesTest, DeleteFileIfExistsDeletesFilesOnly) {
  dir.Write("Synch.Dat", "x");
  fs::create_directory(dir.path() / "game1");
  DeleteFileIfExists("SYNCH.DAT");
  // The second call finds nothing to delete and must return quietly; an exception would fail the
  // test.
  DeleteFileIfExists("SYNCH.DAT");
  DeleteFileIfExists("GAME1");
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"game1"}));
}

struct LineEndCase {
  const char* name;
  std::string bytes;
  std::vector<Text> lines;
};

// Collects lines until Next returns false. A last line without a line end still counts as a line,
// so "last" gives one line and an empty file gives none.
std::vector<Text> AllLines(const std::string& path) {
  std::vector<Text> lines;
  LineReader reader(path);
  Text line;
  while (reader.Next(line)) lines.push_back(line);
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
      {"DOS end-of-file mark", "a\r\n\x1A", {"a"}},
      {"nothing after the mark", "a\r\n\x1A\r\nb\r\n", {"a"}},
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
  };
  for (const auto& c : cases) {
    dir.Write("big.txt", c.bytes);
    EXPECT_EQ(AllLines("big.txt"), c.lines) << c.name;
  }
}

TEST_F(LineReaderTest, ReadsAMillionLines) {
  std::string bytes;
  // Even numbers end in CR LF and odd ones in LF, so the two kinds alternate through all the
  // chunks.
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
  // A missing directory on the way is reported just like a missing file.
  EXPECT_EQ(RaisedCode([] { LineReader reader("NODIR\\MISSING.TXT"); }), kFileNotFound);
  EXPECT_EQ(RaisedCode([] {
              LineReader reader("ADIR");
              Text text;
              reader.Next(text);
            }),
            kPathFileAccessError);
}

TEST_F(ReplaceFileTest, ReplacesTheFileUnderItsOwnNameKeepingItsPermissions) {
  // The old text is longer than the new one, so writing over it without cutting the file would
  // leave a tail.
  dir.Write("Door.Sys", "old contents that are longer\r\n");
  // 0640 differs from the mode a new file usually gets, so the check below passes only if the mode
  // was carried over.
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
  // The directory is resolved to node1, while the missing file gets its name as it was asked for.
  ReplaceFile("NODE1\\DOOR.SYS", "new");
  EXPECT_EQ(dir.Read("node1/DOOR.SYS"), "new");
  EXPECT_EQ(ModeOf("node1/DOOR.SYS"), 0644 & ~CurrentUmask());
  EXPECT_EQ(EntriesOf(dir.path() / "node1"), (std::vector<std::string>{"DOOR.SYS", "other.txt"}));
}

TEST_F(ReplaceFileTest, ReplacesTheFileASymlinkPointsTo) {
  dir.Write("real/door.sys", "old");
  // The target is relative to the link's own directory. A rename onto DOOR.SYS itself would put a
  // plain file in the link's place and leave the real file old.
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
    // Only 16 of the 1000 bytes can be written, so the failure comes in the middle of the new
    // contents.
    code = RaisedCode([] { ReplaceFile("DOOR.SYS", std::string(1000, 'n')); });
  }
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(dir.Read("door.sys"), "old\r\n");
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"door.sys"}));
}

TEST_F(ReplaceFileTest, FailsOnAMissingDirectoryOrADirectoryName) {
  fs::create_directory(dir.path() / "DOOR.SYS");
  EXPECT_EQ(RaisedCode([] { ReplaceFile("NODIR\\DOOR.SYS", "new"); }), kFileNotFound);
  // The name resolves to the directory DOOR.SYS, which must not be replaced.
  EXPECT_EQ(RaisedCode([] { ReplaceFile("door.sys", "new"); }), kPathFileAccessError);
  EXPECT_TRUE(fs::is_directory(dir.path() / "DOOR.SYS"));
  EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"DOOR.SYS"}));
}

}  // namespace
}  // namespace lintel
