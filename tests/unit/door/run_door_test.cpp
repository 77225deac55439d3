// The door's entry function: the command tail, the exit status of every way out, the error
// trap and the signals.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "fakes.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

// The signals a door sets, as the test process had them.
constexpr int kDoorSignals[] = {SIGPIPE, SIGHUP, SIGTERM, SIGINT};

class RunDoorTest : public testing::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    setenv("LINTEL_CONSOLE", "none", 1);  // never take over the terminal the tests run on
    for (std::size_t i = 0; i < std::size(kDoorSignals); ++i)
      sigaction(kDoorSignals[i], nullptr, &signalsBefore_[i]);
  }
  void TearDown() override {
    // A door leaves the signals ignored until its program exits; the tests go on after it.
    for (std::size_t i = 0; i < std::size(kDoorSignals); ++i)
      sigaction(kDoorSignals[i], &signalsBefore_[i], nullptr);
    unsetenv("LINTEL_CONSOLE");
    FrameworkTest::TearDown();
  }

  int Run(std::vector<std::string> args, DoorMain doorMain) {
    std::vector<char*> argv{const_cast<char*>("door")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return RunDoor(static_cast<int>(argv.size()), argv.data(), doorMain);
  }

 private:
  struct sigaction signalsBefore_[std::size(kDoorSignals)]{};
};

TEST(RunDoorTail, JoinsTheArgumentsByBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{"door.cfg", "/4"}, "DOOR.CFG /4"},
      {{}, ""},
      {{"  local"}, "LOCAL"},
      {{" ", "door.cfg"}, "DOOR.CFG"},
      {{"a", "", "b"}, "A  B"},
      {{"door.cfg "}, "DOOR.CFG "},
      {{"caf\xe9", "/%irq%"}, "CAF\xe9 /%IRQ%"},  // only a-z change
      {{"C:\\Doors\\x.cfg"}, "C:\\DOORS\\X.CFG"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::vector<char*> argv{const_cast<char*>("door")};
    for (std::string& arg : args) argv.push_back(arg.data());
    EXPECT_EQ(CommandTailFrom(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

TEST_F(RunDoorTest, KeepsTheCommandTailForTheSession) {
  Run({"door.cfg", "local"}, [] {});
  EXPECT_EQ(Session.CommandTail, "DOOR.CFG LOCAL");
}

TEST_F(RunDoorTest, ExitStatusOfEveryWayOut) {
  EXPECT_EQ(Run({}, [] {}), 0);
  EXPECT_EQ(Run({}, [] { throw DoorExit{42}; }), 42);
  EXPECT_EQ(Run({},
                [] {
                  SetExitCode(3);
                  EndProgram();
                }),
            3);
  ResetExitCode();
  EXPECT_EQ(Run({}, [] { SetExitCode(5); }), 5);  // a normal return keeps the chosen code
}

TEST_F(RunDoorTest, ReportsARunTimeFailure) {
  EXPECT_EQ(Run({}, [] { RaiseError(kDiskFull, 7); }), 0);
  EXPECT_EQ(dir.Read("LINTEL.ERR"),
            "Lintel: ERROR #  61  in Line 7  ON 12-20-1994 AT 13:05:09\r\n");
}

TEST_F(RunDoorTest, ReportsOutOfMemory) {
  EXPECT_EQ(Run({}, [] { throw std::bad_alloc(); }), 0);
  EXPECT_EQ(dir.Read("LINTEL.ERR"), "Lintel: ERROR #  7  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
}

// The library's own text is the detail on standard error.
TEST_F(RunDoorTest, ReportsAFailureOfTheLibraryWithACodeOfItsOwn) {
  struct Case {
    DoorMain doorMain;
    const char* line;
    const char* standardError;  // how its line begins
  };
  const Case cases[] = {
      {[] { (void)std::string("ab").substr(5); },
       "Lintel: ERROR #  9  in Line 0  ON 12-20-1994 AT 13:05:09\r\n",
       "Lintel: Subscript out of range (ERROR # 9 in Line 0): "},
      {[] { throw std::runtime_error("anything else"); },
       "Lintel: ERROR #  5  in Line 0  ON 12-20-1994 AT 13:05:09\r\n",
       "Lintel: Illegal Function Call (ERROR # 5 in Line 0): anything else\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "LINTEL.ERR");
    clock.Set({1994, 12, 20, 13, 5, 9});  // the notice before waited on the clock
    testing::CapturedStderr standardError;
    EXPECT_EQ(Run({}, c.doorMain), 0);
    EXPECT_EQ(dir.Read("LINTEL.ERR"), c.line);
    EXPECT_TRUE(standardError.Text().starts_with(c.standardError)) << standardError.Text();
  }
}

TEST_F(RunDoorTest, ADoorThatReturnsStillReleasesTheLink) {
  Run({}, [] { ComOpen(1, 0, 8, 0, 0, kRtsCts); });
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->closes, 1);
}

TEST_F(RunDoorTest, RunsStartUpUnderTheTrap) {
  EXPECT_EQ(Run({"missing.cfg"}, StartUp), 0);
  EXPECT_EQ(dir.Read("LINTEL.ERR"),
            "Lintel: ERROR #  53  in Line 0  ON 12-20-1994 AT 13:05:09\r\n");
}

void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

bool carrierLost = false;

// SIGPIPE is ignored while the door runs; a hang-up, a request to stop and an interrupt from
// outside each count as a carrier loss (so the session still ends with the drop file written).
// Once the door has ended, whichever way, all of them are ignored until the program exits: a
// hang-up then (BBS software hangs up once the door has closed the connection) must not end the
// program by the default action on its way out.
TEST_F(RunDoorTest, SignalsWhileTheDoorRunsAndAfterItEnded) {
  static bool pipeIgnored;
  static int raised;
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    std::signal(signal, SIG_DFL);
    pipeIgnored = false;
    carrierLost = false;
    ResetSerialLink();
    raised = signal;
    Run({}, [] {
      pipeIgnored = HandlerOf(SIGPIPE) == SIG_IGN;
      CarrierLostEvent([] { carrierLost = true; });
      EnableCarrierLostEvent();
      raise(raised);
      ServiceCarrierLost();
    });
    EXPECT_TRUE(pipeIgnored);
    EXPECT_TRUE(carrierLost);
    EXPECT_EQ(HandlerOf(SIGPIPE), SIG_IGN);
    EXPECT_EQ(HandlerOf(signal), SIG_IGN);
  }
  const DoorMain ways[] = {[] {}, [] { RaiseError(kDiskFull, 7); }, [] { EndProgram(); }};
  for (DoorMain way : ways) {
    for (int signal : kDoorSignals) std::signal(signal, SIG_DFL);
    Run({}, way);
    for (int signal : kDoorSignals) EXPECT_EQ(HandlerOf(signal), SIG_IGN) << strsignal(signal);
  }
}

}  // namespace
}  // namespace lintel
