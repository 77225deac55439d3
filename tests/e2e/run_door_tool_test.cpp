// lintel-run-door, the built tool, run on the built shunner: the caller's screen, the exit code
// and the drop file it prints, the keys it types once a text has appeared, the drop-file
// template, what it says about a door it cannot run or a command line it cannot take, and its
// --help and --version.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes.h"
#include "timed_read.h"

namespace lintel::testing {
namespace {

struct ToolRun {
  int status = -1;     // the tool's exit status
  std::string output;  // its standard output and error
};

// Runs the tool with `args` and collects all it writes.
ToolRun RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), RUN_DOOR_PATH);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  ToolRun run;
  char buffer[4096];
  // The tool stops a door after its -s seconds (at most 20 here) and prints only then.
  constexpr std::chrono::seconds kSilence{90};
  ssize_t n;
  while ((n = ReadWithin(out[0], buffer, sizeof buffer, kSilence)) > 0)
    run.output.append(buffer, n);
  if (n < 0 && errno == ETIMEDOUT) {
    kill(pid, SIGKILL);
    run.output += "\n(the tool wrote nothing for 90 s and was killed)";
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class RunDoorToolTest : public ::testing::Test {
 protected:
  // The shipped sample session, with `caller` in DOOR.SYS and `mode` in sysop.cfg.
  void WriteSample(const std::string& caller, const std::string& mode) {
    std::string doorSys = ReadFixture("../../shunner/sample/DOOR.SYS");
    doorSys.replace(doorSys.find("Lamer Larry"), 11, caller);
    dir.Write("DOOR.SYS", doorSys);
    dir.Write("door.cfg", ReadFixture("../../shunner/sample/door.cfg"));
    dir.Write("shunner.lst", ReadFixture("../../shunner/sample/shunner.lst"));
    dir.Write("sysop.cfg", mode);
  }

  ToolRun Run(std::vector<std::string> options) {
    std::vector<std::string> args = {"-C", dir.path().string(), "-f", "DOOR.SYS"};
    args.insert(args.end(), options.begin(), options.end());
    // The door's path from the test's directory, not the door's: the tool resolves it there.
    args.insert(args.end(), {std::filesystem::relative(SHUNNER_PATH).string(), "door.cfg"});
    return RunTool(args);
  }

  ScratchDir dir;
};

// The drop file as the tool prints it: line ends as line feeds.
std::string Shown(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST_F(RunDoorToolTest, PrintsTheScreenTheExitCodeAndTheDropFileTheDoorLeft) {
  WriteSample("Lamer Larry", "S,0\r\n");
  ToolRun run = Run({});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("--- the caller's screen\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("COM Port Error: Returning to BBS!"), std::string::npos);
  EXPECT_NE(run.output.find("--- exit code 0\n--- DOOR.SYS\n" + Shown(dir.Read("DOOR.SYS"))),
            std::string::npos)
      << run.output;
  EXPECT_NE(dir.Read("shunner.log").find("Lamer Larry was locked out!"), std::string::npos);
}

// The caller answers the press-Enter prompt once it is there; the door ends at once on it,
// long before the inactivity limit.
TEST_F(RunDoorToolTest, TypesTheKeysOnceTheTextHasAppeared) {
  WriteSample("Lamer Larry", "C,WARN.TXT\r\n");
  dir.Write("WARN.TXT", "Go away, Lamer.\r\n");
  ToolRun run = Run({"-w", "Press <ENTER> to Continue", "-k", "\\r", "-s", "20"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Go away, Lamer."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--- exit code 0\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("waited in vain"), std::string::npos) << run.output;
}

// The caller's screen is printed in UTF-8, with the characters a PC shows for code page 437,
// both when the door sends code page 437 and when it speaks UTF-8 to its caller.
TEST_F(RunDoorToolTest, PrintsTheCallersScreenInUtf8) {
  for (const char* charset : {"cp437", "utf8"}) {
    SCOPED_TRACE(charset);
    WriteSample("Lamer Larry", "C,WARN.TXT\r\n");
    dir.Write("WARN.TXT", "M\x81nchen \xC4\xC4 \xDB\r\n");
    ToolRun run = Run({"-e", std::string("LINTEL_CHARSET=") + charset, "-w",
                       "Press <ENTER> to Continue", "-k", "\\r", "-s", "20"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("M\u00fcnchen \u2500\u2500 \u2588\n"), std::string::npos)
        << run.output;
  }
}

// A wait that never ends stops the door after the seconds given, and says which text it
// waited for.
TEST_F(RunDoorToolTest, SaysWhatItWaitedForInVain) {
  WriteSample("Lamer Larry", "C,WARN.TXT\r\n");
  dir.Write("WARN.TXT", "Go away, Lamer.\r\n");
  ToolRun run = Run({"-w", "Welcome back", "-k", "\\r", "-s", "2"});
  EXPECT_EQ(run.status, 124) << run.output;
  EXPECT_NE(run.output.find("--- stopped after 2 s\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--- waited in vain for \"Welcome back\"\n"), std::string::npos);
}

// The template is the drop file each run starts from; the file the door rewrote is printed. A
// relative template, like the drop file, is a path from the door's directory, not the tool's.
TEST_F(RunDoorToolTest, StartsFromTheDropFileTemplate) {
  for (const std::string& path :
       {(dir.path() / "template/DOOR.SYS").string(), std::string("template/DOOR.SYS")}) {
    SCOPED_TRACE(path);
    std::filesystem::remove(dir.path() / "shunner.log");
    WriteSample("Lamer Larry", "S,0\r\n");
    std::string doorSys = dir.Read("DOOR.SYS");
    doorSys.replace(doorSys.find("Lamer Larry"), 11, "Joe Caller");
    dir.Write("template/DOOR.SYS", doorSys);
    ToolRun run = Run({"-t", path});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(dir.Read("shunner.log").find("He's a good user!"), std::string::npos);
    EXPECT_EQ(run.output.find("COM Port Error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Joe Caller\n"), std::string::npos) << run.output;
  }
}

// The command lines it cannot take say what is wrong; --help and --version answer.
TEST(RunDoorToolCommandLine, RefusesWhatItCannotRunAndAnswersHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 2, "no door to run"},
           {{"-l", "modem", "/bin/true"}, 2, "unknown link modem"},
           {{"-e", "NOEQUALS", "/bin/true"}, 2, "-e needs NAME=VALUE"},
           {{"-k", "\\q", "/bin/true"}, 2, "unknown escape \\q"},
           {{"-k", "\\x4", "/bin/true"}, 2, "unknown escape \\x in \\x4"},
           {{"-t", "x", "/bin/true"}, 2, "-t needs -f"},
           {{"-x", "/bin/true"}, 2, "unknown option -x\nTry 'lintel-run-door --help'"},
           {{"--bogus", "/bin/true"}, 2, "unknown option --bogus"},
           {{"-s"}, 2, "option -s needs a value"},
           {{"--help"}, 0, "usage: lintel-run-door [OPTION]... DOOR"},
           {{"-h"}, 0, "usage: lintel-run-door [OPTION]... DOOR"},
           {{"--version"},
            0,
            std::string("lintel-run-door (Lintel) ") + LINTEL_PROJECT_VERSION + "\n"},
           {{"/nonexistent/door"}, 125, "cannot run the door /nonexistent/door"},
           {{""}, 125, "no door program given"},
       }) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace lintel::testing
