// The error reporter: the local notice, the released link, the line on standard error, the
// "LINTEL.ERR" line and the end.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "captured_stderr.h"
#include "fakes.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "scoped_env.h"

namespace lintel {
namespace {

class ReportErrorTest : public testing::FrameworkTest {
 protected:
  std::string Row(int row) { return Trim(Screen().RowText(row)); }
  std::string ErrorLog() { return dir.Read("LINTEL.ERR"); }
};

TEST_F(ReportErrorTest, AppendsTheExactLogLine) {
  EXPECT_EQ(ExitCodeOf([] { ReportError(kFileNotFound, 0); }), 0);
  EXPECT_EQ(ErrorLog(), "Lintel: ERROR #  53  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
}

TEST_F(ReportErrorTest, AppendsToAnExistingLog) {
  dir.Write("lintel.err", "earlier line\r\n");  // found whatever its letter case
  ExitCodeOf([] { ReportError(kDiskFull, 130); });
  clock.Set({1994, 12, 20, 13, 6, 12});
  ExitCodeOf([] { ReportError(kOverflow, 0); });
  clock.Set({1994, 12, 20, 13, 7, 0});
  ExitCodeOf([] { ReportError(kDeviceIoError, -1); });  // the sign takes the blank's place
  EXPECT_EQ(dir.Read("lintel.err"),
            "earlier line\r\n"
            "Lintel: ERROR #  61  in Line 130  ON 12-20-1994 AT 13:05:09\r\n"
            "Lintel: ERROR #  6  in Line 0  ON 12-20-1994 AT 13:06:12\r\n"
            "Lintel: ERROR #  57  in Line-1  ON 12-20-1994 AT 13:07:00\r\n");
}

// The notice under the big "ERROR!": the message blinking bright red, "Aborting" bright white.
TEST_F(ReportErrorTest, ShowsTheMessageOnTheLocalScreen) {
  struct Case {
    Int16 code;
    std::string message;
  };
  for (const Case& c : {Case{kFileNotFound, "File not found"},
                        Case{kInputPastEnd, "Input Past End"}, Case{12, "Undefined error"}}) {
    ResetConsole();
    ExitCodeOf([&] { ReportError(c.code, 0); });
    EXPECT_EQ(Row(20), c.message + "  Aborting.......");
    EXPECT_EQ(Screen().RowText(20).find(c.message), 19u);
    EXPECT_EQ(Screen().At(20, 20).attr, 0x8C);
    EXPECT_EQ(Screen().At(20, 20 + static_cast<int>(c.message.size()) + 2).attr, 0x0F);
    EXPECT_EQ(Screen().At(8, 20).ch, '#');
    EXPECT_EQ(Screen().At(8, 20).attr, 207);
    EXPECT_EQ(Screen().CursorRow(), 21);  // the line was ended
    EXPECT_EQ(Row(22), "");               // no detail beyond the message
  }
  EXPECT_NE(ErrorLog().find("ERROR #  12  in Line 0 "), std::string::npos);
}

TEST_F(ReportErrorTest, ShowsTheDetailOfAFailure) {
  RuntimeError failure(kFileNotFound, 30, "cannot open /bbs/door.sys: No such file or directory");
  EXPECT_EQ(ExitCodeOf([&] { ReportFailure(failure); }), 0);
  EXPECT_EQ(Row(20), "File not found  Aborting.......");
  EXPECT_EQ(Row(22), "cannot open /bbs/door.sys: No such file or directory");
  EXPECT_EQ(Screen().RowText(22).find("cannot"), 19u);
  EXPECT_EQ(ErrorLog(), "Lintel: ERROR #  53  in Line 30  ON 12-20-1994 AT 13:05:09\r\n");
}

// Standard error is what BBS software logs of a door without a sysop's screen: one line, with
// the door's name, the numbers of the "LINTEL.ERR" line and the detail, whose control characters
// (from a drop file, say) never reach a terminal.
TEST_F(ReportErrorTest, WritesOneLineWithTheDetailToStandardError) {
  struct Case {
    const char* doorName;
    RuntimeError failure;
    std::string line;
  };
  const Case cases[] = {
      {"Shunner", RuntimeError(kFileNotFound, 30, "cannot open /bbs/door.sys: No such file"),
       "Shunner: File not found (ERROR # 53 in Line 30): cannot open /bbs/door.sys: No such "
       "file\n"},
      {"", RuntimeError(kDiskFull, -1), "Lintel: Disk Full (ERROR # 61 in Line -1)\n"},
      {"Shunner", RuntimeError(12, 0, "a\x1b[2Jb\r\nc\x7f"),
       "Shunner: Undefined error (ERROR # 12 in Line 0): a [2Jb  c \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Session.DoorName = c.doorName;
    testing::CapturedStderr standardError;
    ExitCodeOf([&] { ReportFailure(c.failure); });
    EXPECT_EQ(standardError.Text(), c.line);
  }
}

// Standard error that is the caller's link (BBS software that runs a door on a pseudo-terminal
// often hands it over as all three standard descriptors) gets no line: the caller never sees an
// error text. Anything else gets it.
TEST_F(ReportErrorTest, NoLineOnStandardErrorThatIsTheCallersLink) {
  struct Case {
    const char* name;
    std::string link;     // LINTEL_LINK; "<2>" stands for a copy of standard error
    bool stdoutIsStderr;  // standard output is the same file as standard error
    bool written;
  };
  const Case cases[] = {
      {"DescriptorIsStandardError", "fd:<2>", false, false},
      {"TelnetDescriptorIsStandardError", "telnet:<2>", false, false},
      {"StdioWithStandardErrorOnIt", "stdio", true, false},
      {"DevicePathOfStandardError", "<path>", false, false},
      {"StdioElsewhere", "stdio", false, true},
      {"AnotherDescriptor", "fd:0", false, true},
      {"APortTheDoorConnectsTo", "tcp:127.0.0.1:23", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CapturedStderr standardError;
    const int copy = dup(STDERR_FILENO);
    std::string link = c.link;
    if (std::size_t at = link.find("<2>"); at != std::string::npos)
      link.replace(at, 3, std::to_string(copy));
    if (link == "<path>") link = standardError.Path();
    testing::ScopedEnv setting("LINTEL_LINK", link.c_str());
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    if (c.stdoutIsStderr) dup2(STDERR_FILENO, STDOUT_FILENO);
    ExitCodeOf([] { ReportError(kDiskFull, 0); });
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    close(copy);
    EXPECT_EQ(standardError.Text(), c.written ? "Lintel: Disk Full (ERROR # 61 in Line 0)\n" : "");
    EXPECT_NE(ErrorLog(), "");  // LINTEL.ERR has its line either way
  }
}

// A failure logged without ending the program leaves the same two lines.
TEST_F(ReportErrorTest, LogFailureWritesBothLinesAndGoesOn) {
  Session.DoorName = "Shunner";
  testing::CapturedStderr standardError;
  LogFailure(RuntimeError(kFileNotFound, 0, "shunner.lst: No such file"));
  EXPECT_EQ(standardError.Text(),
            "Shunner: File not found (ERROR # 53 in Line 0): shunner.lst: No such file\n");
  EXPECT_EQ(ErrorLog(), "Lintel: ERROR #  53  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
}

TEST_F(ReportErrorTest, LongDetailStaysAboveTheStatusLine) {
  std::string detail = "cannot open " + std::string(300, 'x');
  ExitCodeOf([&] { ReportFailure(RuntimeError(kFileNotFound, 0, detail)); });
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(Row(8).empty(), false);  // the banner did not scroll away
}

TEST_F(ReportErrorTest, ReleasesTheLinkAndShowsTheCallerNothing) {
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  ASSERT_TRUE(ComIsOpen());
  ExitCodeOf([] { ReportError(kDiskFull, 0); });
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->closes, 1);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->dtrChanges.find('0'), std::string::npos);  // DTR never dropped: no hang-up
}

TEST_F(ReportErrorTest, UnwritableLogStillEndsTheProgram) {
  std::filesystem::create_directory(dir.path() / "LINTEL.ERR");
  EXPECT_EQ(ExitCodeOf([] { ReportError(kFileNotFound, 0); }), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "LINTEL.ERR"));
}

TEST_F(ReportErrorTest, EndsWithTheChosenExitCode) {
  SetExitCode(9);
  EXPECT_EQ(ExitCodeOf([] { ReportError(kFileNotFound, 0); }), 9);
}

TEST_F(ReportErrorTest, WaitsTwoSecondsUnlessAKeyIsPressed) {
  ExitCodeOf([] { ReportError(kFileNotFound, 0); });
  EXPECT_GE(clock.SleptMs(), 2000);
  std::int64_t before = clock.SleptMs();
  keys->push_back('x');
  ExitCodeOf([] { ReportError(kFileNotFound, 0); });
  EXPECT_LT(clock.SleptMs() - before, 2000);
  EXPECT_TRUE(keys->empty());
}

}  // namespace
}  // namespace lintel
