// The sysop's console on a real terminal: the door draws through ncursesw on a pseudo-terminal
// named by LINTEL_CONSOLE, and what the terminal receives is played on libvterm; the sysop's
// shell runs on it and the door's screen comes back. Also the console's own rules: when it draws
// and beeps, how it waits for a key, and the headless choices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "scoped_env.h"

namespace lintel {
namespace {

using testing::ScopedEnv;

// A pseudo-terminal whose output is collected by a thread, so that the door never blocks on a
// full buffer.
class Pty {
 public:
  explicit Pty(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    path_ = ttyname(slave_);
    reader_ = std::thread([this] { Collect(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }
  const std::string& path() const { return path_; }

  // Everything the terminal received since the last call: what the door wrote before it, once
  // nothing has been waiting to be read for a while (the kernel hands pty output on a little
  // later than the write).
  std::string Take() {
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(mutex_);
      int waiting = 0;
      ioctl(master_, FIONREAD, &waiting);
      quiet = waiting == 0 ? quiet + 1 : 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string taken;
    taken.swap(output_);
    return taken;
  }
  // Types bytes on the terminal's keyboard.
  void Type(const std::string& bytes) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(written, static_cast<ssize_t>(bytes.size()));
  }

 private:
  void Collect() {
    char buffer[4096];
    while (!stop_) {
      pollfd input{master_, POLLIN, 0};
      if (poll(&input, 1, 5) <= 0) continue;
      // Read and kept under the lock, so that Take() never sees the bytes in neither place.
      std::lock_guard<std::mutex> lock(mutex_);
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// The next local key, waiting up to a second for the terminal to deliver it.
std::optional<std::uint16_t> NextKey() {
  for (int i = 0; i < 50; ++i) {
    if (std::optional<std::uint16_t> key = ReadLocalKey()) return key;
    pollfd input{LocalKeyboardFd(), POLLIN, 0};
    poll(&input, 1, 20);
  }
  return std::nullopt;
}

class TerminalRendererTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ResetConsole(); }
  void TearDown() override {
    CloseSysopConsole();
    ResetConsole();
  }

  // A terminal taller than the door's screen, so that the cursor can end below it.
  static constexpr int kRows = 30;
  Pty pty{kRows, 80};
  ScopedEnv console{"LINTEL_CONSOLE", pty.path().c_str()};
  ScopedEnv term{"TERM", GetParam()};
  testing::CallerScreen sysop{kRows, 80, true};
};

// 16 colours drawn directly, and 8 colours with bold for the bright ones.
INSTANTIATE_TEST_SUITE_P(TerminalRenderer, TerminalRendererTest,
                         ::testing::Values("xterm-256color", "xterm"));

TEST_P(TerminalRendererTest, DrawsGlyphsAndColoursAndLeavesTheLastScreen) {
  LocalScreen& screen = Screen();
  screen.SetColour(14, 1);
  screen.Print("\x01\xC9\xCD\xBB");
  screen.Locate(2, 1);
  screen.SetColour(20, 0);
  screen.Print("Z");
  screen.Locate(25, 70);
  screen.SetColour(0, 7);
  screen.Print("status");
  screen.Locate(3, 5);
  OpenSysopConsole();
  sysop.Feed(pty.Take());

  EXPECT_EQ(sysop.Row(1), "\u263A\u2554\u2550\u2557");
  EXPECT_EQ(sysop.Foreground(1, 1), 14);
  EXPECT_EQ(sysop.Background(1, 1), 1);
  EXPECT_FALSE(sysop.Blinking(1, 1));
  EXPECT_EQ(sysop.Row(2), "Z");
  EXPECT_EQ(sysop.Foreground(2, 1), 4);
  EXPECT_TRUE(sysop.Blinking(2, 1));
  EXPECT_EQ(sysop.Row(25), std::string(69, ' ') + "status");
  EXPECT_EQ(sysop.Background(25, 70), 7);
  EXPECT_EQ(sysop.Foreground(25, 70), 0);
  EXPECT_EQ(sysop.CursorRow(), 3);
  EXPECT_EQ(sysop.CursorCol(), 5);

  // Control bytes in data arrive as glyphs, never as what they would do.
  screen.SetColour(7, 0);
  screen.Print("\x1b[2J\x07\x0d\x0a");
  PresentScreen();
  std::string update = pty.Take();
  sysop.Feed(update);
  EXPECT_EQ(sysop.Row(3), "    \u2190[2J\u2022\u266A\u25D9");
  EXPECT_EQ(sysop.Row(1), "\u263A\u2554\u2550\u2557");
  EXPECT_EQ(sysop.Bells(), 0);
  // Only what changed is sent.
  EXPECT_LT(update.size(), 80u);

  // Nothing changed, nothing sent.
  PresentScreen();
  EXPECT_EQ(pty.Take(), "");

  CloseSysopConsole();
  sysop.Feed(pty.Take());
  EXPECT_EQ(sysop.Row(1), "\u263A\u2554\u2550\u2557");
  EXPECT_EQ(sysop.Foreground(1, 1), 14);
  EXPECT_EQ(sysop.Background(1, 1), 1);
  EXPECT_EQ(sysop.Row(2), "Z");
  EXPECT_TRUE(sysop.Blinking(2, 1));
  EXPECT_EQ(sysop.Row(3), "    \u2190[2J\u2022\u266A\u25D9");
  EXPECT_EQ(sysop.Row(25), std::string(69, ' ') + "status");
  EXPECT_EQ(sysop.Background(25, 75), 7);
  EXPECT_EQ(sysop.CursorRow(), 26);
  EXPECT_EQ(sysop.CursorCol(), 1);
  // The attributes are reset: what the shell writes next is plain.
  sysop.Feed("x");
  EXPECT_EQ(sysop.Foreground(26, 1), 7);
  EXPECT_EQ(sysop.Background(26, 1), 0);
  EXPECT_FALSE(sysop.Blinking(26, 1));
}

TEST_P(TerminalRendererTest, HidesTheCursorAndBeeps) {
  OpenSysopConsole();
  pty.Take();
  Screen().SetCursorVisible(false);
  Screen().Bell();
  PresentScreen();
  std::string update = pty.Take();
  EXPECT_NE(update.find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(update.find('\a'), std::string::npos);
}

TEST_P(TerminalRendererTest, DecodesKeys) {
  OpenSysopConsole();
  ASSERT_GE(LocalKeyboardFd(), 0);
  struct {
    const char* typed;
    std::uint16_t key;
  } const cases[] = {
      {"a", 'a'},         {"\r", 13},          {"\x7f", 8},       {"\x1bOA", 0x4800},
      {"\x1bOP", 0x3B00}, {"\x1b[6~", 0x5100}, {"\x1bx", 0x2D00}, {"\x1bn", 0x3100},
      {"\xC3\xA9", 0x82}, {"\x1b", 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    pty.Type(c.typed);
    EXPECT_EQ(NextKey(), c.key);
  }
  EXPECT_EQ(ReadLocalKey(), std::nullopt);
}

TEST_P(TerminalRendererTest, WaitsForAKeyOnTheTerminal) {
  OpenSysopConsole();
  EXPECT_FALSE(WaitForLocalKey(30));
  pty.Type("q");
  EXPECT_TRUE(WaitForLocalKey(5000));  // true only when the key ended the wait
  EXPECT_EQ(ReadLocalKey(), std::nullopt);
}

// What the sysop's shell saw, written by a test SHELL script into the current directory: where
// it ran, the terminal's modes, the descriptors it was given (those of a program it starts,
// which has one more for the directory it lists) and the ignored and blocked signals of a program
// it starts. It also
// sends the door an interrupt and a quit, as the sysop's Ctrl-C and Ctrl-\ would.
constexpr const char* kReportingShell =
    "#!/bin/sh\n"
    "printf 'in the shell\\n'\n"
    "pwd > where\n"
    "stty -g > modes\n"
    "tty > terminal\n"
    "ls /proc/self/fd > descriptors\n"
    "grep -E '^Sig(Ign|Blk)' /proc/self/status > signals\n"
    "kill -INT $PPID\n"
    "kill -QUIT $PPID\n";

std::atomic<int> interrupts{0};
void CountInterrupt(int) {
  ++interrupts;
}

// The door's own signal handling while the test runs: SIGINT and SIGQUIT handled, SIGPIPE
// ignored, SIGUSR1 blocked; all put back afterwards.
class DoorLikeSignals {
 public:
  DoorLikeSignals() {
    struct sigaction count {};
    count.sa_handler = CountInterrupt;
    sigemptyset(&count.sa_mask);
    sigaction(SIGINT, &count, &int_);
    sigaction(SIGQUIT, &count, &quit_);
    signal(SIGPIPE, SIG_IGN);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &mask_);
    interrupts = 0;
  }
  ~DoorLikeSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    signal(SIGPIPE, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
  sigset_t mask_{};
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The test's current directory is a scratch directory while it lives.
class InScratchDir {
 public:
  InScratchDir() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
  }
  ~InScratchDir() { std::filesystem::current_path(old_); }
  testing::ScratchDir dir;

 private:
  std::filesystem::path old_;
};

TEST_P(TerminalRendererTest, TheShellRunsOnTheTerminalAsItWasAndTheScreenIsDrawnAgain) {
  InScratchDir scratch;
  scratch.dir.Write("shell", kReportingShell);
  std::filesystem::permissions(scratch.dir.path() / "shell", std::filesystem::perms::owner_all);
  ScopedEnv shell("SHELL", (scratch.dir.path() / "shell").c_str());
  ASSERT_EQ(std::system(("stty -g < " + pty.path() + " > modes-before").c_str()), 0);
  // A descriptor the door holds without close-on-exec, as the caller's socket from the BBS.
  int inherited = open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 0);
  Screen().Locate(5, 1);
  Screen().Print("door screen");
  Screen().Locate(25, 1);
  Screen().Print("status");
  OpenSysopConsole();
  pty.Take();
  {
    DoorLikeSignals signals;
    RunSysopShell();
    EXPECT_EQ(interrupts, 0);
    raise(SIGINT);
    EXPECT_EQ(interrupts, 1);  // the door's handler is back
  }
  close(inherited);

  EXPECT_EQ(scratch.dir.Read("where"), std::filesystem::current_path().string() + "\n");
  EXPECT_EQ(scratch.dir.Read("modes"), scratch.dir.Read("modes-before"));
  EXPECT_EQ(scratch.dir.Read("terminal"), pty.path() + "\n");
  std::vector<std::string> descriptors = Lines(scratch.dir.Read("descriptors"));
  EXPECT_EQ(std::vector<std::string>(descriptors.begin(), descriptors.begin() + 3),
            (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(std::find(descriptors.begin(), descriptors.end(), std::to_string(inherited)) ==
              descriptors.end())
      << scratch.dir.Read("descriptors");
  EXPECT_EQ(scratch.dir.Read("signals"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");

  // The shell wrote on the terminal's own screen; then everything of the door's came back.
  std::string output = pty.Take();
  std::size_t left = output.find("\x1b[?1049l");
  std::size_t inShell = output.find("in the shell");
  std::size_t back = output.rfind("\x1b[?1049h");
  ASSERT_NE(inShell, std::string::npos);
  EXPECT_LT(left, inShell);
  ASSERT_NE(back, std::string::npos);
  EXPECT_GT(back, inShell);
  EXPECT_NE(output.find("door screen", back), std::string::npos);
  EXPECT_NE(output.find("status", back), std::string::npos);
  sysop.Feed(output);
  EXPECT_EQ(sysop.Row(5), "door screen");
  EXPECT_EQ(sysop.Row(25), "status");
  EXPECT_EQ(sysop.Row(1), "");
  // And the door draws on it as before.
  Screen().Locate(6, 1);
  Screen().Print("after");
  PresentScreen();
  sysop.Feed(pty.Take());
  EXPECT_EQ(sysop.Row(6), "after");
}

// With SHELL unset the shell is /bin/sh, interactive on the terminal: it prompts and runs what
// the sysop types until "exit".
TEST_P(TerminalRendererTest, WithoutShellSetTheSysopTypesIntoBinSh) {
  InScratchDir scratch;
  ScopedEnv shell("SHELL", nullptr);
  ScopedEnv prompt("PS1", "sysop> ");
  OpenSysopConsole();
  pty.Take();
  std::thread sysopTypes([this] {
    std::string seen;
    for (int i = 0; i < 100 && seen.find("sysop> ") == std::string::npos; ++i) seen += pty.Take();
    pty.Type("echo typed > marker; exit\r");
  });
  RunSysopShell();
  sysopTypes.join();
  EXPECT_EQ(scratch.dir.Read("marker"), "typed\n");
}

TEST_P(TerminalRendererTest, AShellThatCannotStartIsIllegalFunctionCallAndTheScreenComesBack) {
  ScopedEnv shell("SHELL", "/nonexistent/shell");
  Screen().Locate(3, 1);
  Screen().Print("door screen");
  OpenSysopConsole();
  pty.Take();
  try {
    RunSysopShell();
    ADD_FAILURE() << "the shell did not fail";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kIllegalFunctionCall);
    EXPECT_NE(std::string(failure.what()).find("/nonexistent/shell"), std::string::npos);
    EXPECT_NE(std::string(failure.what()).find("No such file or directory"), std::string::npos);
  }
  sysop.Feed(pty.Take());
  EXPECT_EQ(sysop.Row(3), "door screen");
}

// Headless, nothing runs.
TEST(SysopShellHeadlessTest, RunsNothing) {
  ResetConsole();
  InScratchDir scratch;
  scratch.dir.Write("shell", "#!/bin/sh\ntouch marker\n");
  std::filesystem::permissions(scratch.dir.path() / "shell", std::filesystem::perms::owner_all);
  ScopedEnv shell("SHELL", (scratch.dir.path() / "shell").c_str());
  RunSysopShell();
  EXPECT_FALSE(std::filesystem::exists("marker"));
}

// A signal that ends the door before it can close the console (here SIGINT, which nobody
// handles) still puts the terminal back: its modes, the normal screen and a visible cursor.
TEST(TerminalRendererSignalTest, AFatalSignalPutsTheTerminalBack) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  tcgetattr(slave, &before);
  ScopedEnv console("LINTEL_CONSOLE", ttyname(slave));
  ScopedEnv term("TERM", "xterm");
  pid_t child = fork();
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    OpenSysopConsole();
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
  std::string output;
  char buffer[4096];
  for (pollfd input{master, POLLIN, 0}; poll(&input, 1, 100) > 0;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t raw = output.find("\x1b[?1049h");
  std::size_t restored = output.rfind("\x1b[?1049l");
  ASSERT_NE(raw, std::string::npos);
  ASSERT_NE(restored, std::string::npos);
  EXPECT_GT(restored, raw);
  EXPECT_NE(output.find("\x1b[?25h", restored), std::string::npos);
  close(master);
  close(slave);
}

// Without a terminal type curses knows, the door runs headless rather than not at all.
TEST(TerminalRendererHeadlessTest, AnUnknownTerminalTypeIsHeadless) {
  Pty pty{25, 80};
  ScopedEnv console("LINTEL_CONSOLE", pty.path().c_str());
  ScopedEnv term("TERM", "no-such-terminal");
  ResetConsole();
  OpenSysopConsole();
  EXPECT_EQ(LocalKeyboardFd(), -1);
  CloseSysopConsole();
  ResetConsole();
}

// A door started as a service has no TERM; the console device the sysop named is still drawn.
TEST(TerminalRendererHeadlessTest, ANamedConsoleWithoutTermIsDrawnAsAnXterm) {
  Pty pty{25, 80};
  ScopedEnv console("LINTEL_CONSOLE", pty.path().c_str());
  ScopedEnv term("TERM", nullptr);
  ResetConsole();
  OpenSysopConsole();
  EXPECT_NE(LocalKeyboardFd(), -1);
  CloseSysopConsole();
  ResetConsole();
}

// A renderer that counts what it is asked to do.
class CountingRenderer final : public Renderer {
 public:
  CountingRenderer(int& draws, int& beeps) : draws_(draws), beeps_(beeps) {}
  void Draw(const LocalScreen&) override { ++draws_; }
  void Beep() override { ++beeps_; }

 private:
  int& draws_;
  int& beeps_;
};

TEST(LocalScreenPresentTest, DrawsWhenTheModelChangedAndBeepsForNewBells) {
  ResetConsole();
  int draws = 0;
  int beeps = 0;
  Screen().Bell();
  UseConsole(std::make_unique<CountingRenderer>(draws, beeps), nullptr);
  PresentScreen();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(beeps, 0);  // the bell rang before the renderer came
  PresentScreen();
  EXPECT_EQ(draws, 1);
  Screen().Print("x");
  Screen().Bell();
  PresentScreen();
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(beeps, 1);
  for (int i = 0; i < 10; ++i) Screen().Bell();
  PresentScreen();
  EXPECT_EQ(beeps, 4);  // a burst beeps three times
  ResetConsole();
}

TEST(LocalScreenPresentTest, WaitForLocalKeyOnTheClockWithoutADescriptor) {
  ResetConsole();
  testing::VirtualClock clock;
  UseClock(&clock);
  auto keys = std::make_shared<std::deque<std::uint16_t>>();
  UseConsole(nullptr, std::make_unique<testing::FakeKeyboard>(keys));
  EXPECT_FALSE(WaitForLocalKey(3000));
  EXPECT_EQ(clock.SleptMs(), 3000);
  keys->push_back('k');
  EXPECT_TRUE(WaitForLocalKey(3000));
  EXPECT_EQ(clock.SleptMs(), 3000);
  EXPECT_TRUE(keys->empty());
  UseClock(nullptr);
  ResetConsole();
}

TEST(LocalScreenPresentTest, HeadlessKeepsTheModelAndWhatWasInstalled) {
  ResetConsole();
  int draws = 0;
  int beeps = 0;
  UseConsole(std::make_unique<CountingRenderer>(draws, beeps), nullptr);
  {
    ScopedEnv none("LINTEL_CONSOLE", "none");
    Screen().Print("kept");
    OpenSysopConsole();
    CloseSysopConsole();
  }
  {
    ScopedEnv missing("LINTEL_CONSOLE", "/nonexistent/tty");
    OpenSysopConsole();
  }
  EXPECT_EQ(Screen().RowText(1).substr(0, 4), "kept");
  PresentScreen();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(LocalKeyboardFd(), -1);
  EXPECT_EQ(ReadLocalKey(), std::nullopt);
  ResetConsole();
}

TEST(LocalScreenPresentTest, ANonTerminalDeviceIsHeadless) {
  ResetConsole();
  ScopedEnv notTerminal("LINTEL_CONSOLE", "/dev/null");
  OpenSysopConsole();
  EXPECT_EQ(LocalKeyboardFd(), -1);
  CloseSysopConsole();
}

}  // namespace
}  // namespace lintel
