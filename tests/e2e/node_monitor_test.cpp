// The node monitor end to end: the built shunner, headless with its caller on a socket, and the
// built lintel-monitor on a pseudo-terminal that the test types on and reads back through
// libvterm. The list, attaching, time given, chat both ways, the detach, another user refused
// (the monitor run as "nobody"), a killed monitor, and the socket gone after the door's end and
// after SIGTERM. Doors of the test's own making on the wire format show what the monitor does
// not trust: run directories it must not use, another user's door, a shell asked for without
// F5, names full of control bytes, and doors that cannot be listed; and node numbers of every
// kind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "caller_screen.h"
#include "child_process.h"
#include "door_process.h"
#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/errors.h"
#include "monitor/monitor_socket.h"
#include "monitor/monitor_wire.h"
#include "scoped_env.h"
#include "shunner_process.h"
#include "xterm_keys.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The keys of the monitor's terminal (an xterm) as it sends them.
using xterm::kEsc;
using xterm::kF10;
using xterm::kUp;
const std::string kDetach = "\x1d";  // Ctrl-]

const std::string kEnterPrompt = "Press <ENTER> to Continue";
const std::string kFileLine = "And stay away.";
constexpr auto kWait = 10s;

// lintel-monitor run as a child: on a pseudo-terminal of 80 x 25 (attached), or with its output
// on a pipe (the list); as "nobody" when asked.
class MonitorProcess {
 public:
  MonitorProcess(const fs::path& runDir, std::vector<std::string> args, bool onTerminal,
                 bool asNobody = false, const std::string& shell = "/bin/sh",
                 const fs::path& program = LINTEL_MONITOR_PATH)
      : screen_(25, 80, true) {
    int slave = -1;
    if (onTerminal) {
      master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      grantpt(master_);
      unlockpt(master_);
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      ioctl(master_, TIOCSWINSZ, &size);
      slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
      master_ = fds[0];
      slave = fds[1];
    }
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      if (onTerminal) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
      } else {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
      }
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      setenv("LINTEL_RUNDIR", runDir.c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("SHELL", shell.c_str(), 1);
      if (asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
          _exit(126);
      }
      std::vector<char*> raw;
      for (std::string& arg : argv) raw.push_back(arg.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(slave);
  }
  ~MonitorProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits until `text` stands on the monitor's screen (or in its output); false after kWait.
  bool WaitFor(const std::string& text) {
    return Until([&] { return screen_.Text().find(text) != std::string::npos; });
  }
  // Waits until the door's cursor, as drawn on the monitor, stands at the start of `row`.
  bool WaitForCursorAtStartOf(int row) {
    return Until([&] { return screen_.CursorRow() == row && screen_.CursorCol() == 1; });
  }
  // Waits for the program's end; its exit status, or -1.
  int WaitExit() {
    Until([&] { return exited_; });
    return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  void Kill(int signal) {
    kill(pid_, signal);
    WaitExit();
  }
  const std::string& Output() const { return output_; }
  std::string Row(int row) const { return screen_.Row(row); }
  const CallerScreen& Screen() const { return screen_; }

 private:
  bool Until(const std::function<bool()>& done) {
    auto deadline = SteadyClock::now() + kWait;
    while (!done()) {
      if (SteadyClock::now() > deadline) return false;
      Pump();
    }
    return true;
  }
  void Pump() {
    pollfd wait{master_, POLLIN, 0};
    if (poll(&wait, 1, 50) > 0) {
      char buffer[8192];
      ssize_t n = read(master_, buffer, sizeof(buffer));
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      }
    }
    if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
  CallerScreen screen_;
};

// A door of the test's own making on `socket`: each connection is greeted with `greeting` (a
// status, or what no door sends), and a monitor that asks to attach is sent `onAttach`. What the
// monitors sent is kept. With `listenAs` another user's, the socket listens as that user (in a
// child process), so that its credentials are that user's.
class FakeDoor {
 public:
  FakeDoor(const fs::path& socket, std::string greeting, std::string onAttach = {})
      : greeting_(std::move(greeting)), onAttach_(std::move(onAttach)) {
    listenFd_ = BoundAt(socket);
    if (listen(listenFd_, 16) != 0) ADD_FAILURE() << "listen";
    thread_ = std::thread([this] { Serve(); });
  }
  // The same, listening as the user `uid` in a child that answers one connection.
  FakeDoor(const fs::path& socket, std::string greeting, uid_t uid) : greeting_(greeting) {
    listenFd_ = BoundAt(socket);
    child_ = fork();
    if (child_ == 0) {
      if (setuid(uid) != 0 || listen(listenFd_, 16) != 0) _exit(1);
      int fd = accept(listenFd_, nullptr, nullptr);
      (void)!write(fd, greeting_.data(), greeting_.size());
      pause();
      _exit(0);
    }
  }
  ~FakeDoor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(listenFd_);
  }
  int Connections() const { return connections_; }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  static int BoundAt(const fs::path& socket) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      ADD_FAILURE() << "bind " << socket;
    return fd;
  }
  void Serve() {
    while (!stop_) {
      pollfd wait{listenFd_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      int fd = accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      (void)!write(fd, greeting_.data(), greeting_.size());
      std::string in;
      for (bool open = true; open && !stop_;) {
        pollfd conn{fd, POLLIN, 0};
        if (poll(&conn, 1, 20) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof(buffer));
        open = n > 0;
        if (!open) break;
        in.append(buffer, static_cast<std::size_t>(n));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.append(buffer, static_cast<std::size_t>(n));
        }
        monitor::DecodeResult decoded;
        while ((decoded = monitor::DecodeFrame(in)).result == monitor::Decoded::kFrame) {
          in.erase(0, decoded.used);
          if (decoded.frame.type == monitor::FrameType::kAttach)
            (void)!write(fd, onAttach_.data(), onAttach_.size());
        }
      }
      close(fd);
    }
  }

  std::string greeting_;
  std::string onAttach_;
  int listenFd_ = -1;
  pid_t child_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::string received_;
};

// A status frame as a door of `node` sends it.
std::string StatusOf(int node, const std::string& door, const std::string& caller) {
  return monitor::EncodeStatus({monitor::kWireVersion, node, door, caller, 60, 3, 0});
}

class NodeMonitorEndToEnd : public ::testing::Test {
 protected:
  // A listed caller on node 1 with 60 minutes left, and mode C: the file, then the prompt the
  // door waits in.
  void SetUp() override { WriteListedCallerInModeC(dir, kFileLine); }
  // A test that stopped early still lets its door end.
  ~NodeMonitorEndToEnd() override {
    release = true;
    if (door.joinable()) door.join();
  }

  // Starts the door in its own thread; `release` lets the last step act.
  void StartDoor(std::vector<DoorStep> steps) {
    ShunnerProcess run;
    run.directory = dir.path();
    run.args = {"door.cfg"};
    run.env = {{"LINTEL_RUNDIR", RunDir().string()}};
    run.steps = std::move(steps);
    run.timeout = 40s;
    door = std::thread([this, run] { outcome = RunDoorProcess(run); });
  }
  DoorOutcome EndOfDoor() {
    release = true;
    door.join();
    return outcome;
  }
  bool SocketAppears() {
    auto deadline = SteadyClock::now() + kWait;
    while (!fs::exists(fs::symlink_status(Socket()))) {
      if (SteadyClock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  std::string List() {
    MonitorProcess list(RunDir(), {}, false);
    EXPECT_EQ(list.WaitExit(), 0) << list.Output();
    return list.Output();
  }

  fs::path RunDir() const { return runScratch.path() / "run"; }
  fs::path Socket() const { return RunDir() / "node1.sock"; }

  ScratchDir dir;
  ScratchDir runScratch;
  std::atomic<bool> release{false};
  // The monitor has drawn a screen that the door's caller must not leave before.
  std::atomic<bool> monitorSaw{false};
  std::thread door;
  DoorOutcome outcome;
};

TEST_F(NodeMonitorEndToEnd, ListAttachTimeChatDetachAndTheCallerEndsTheDoor) {
  // The door's minutes left must not also change by the clock's next minute meanwhile.
  while (SecondsOfDay() % 60 >= 40) std::this_thread::sleep_for(200ms);
  StartDoor({
      {.waitFor = "hello caller", .callerTypes = "hi sysop\r"},
      // The end of the chat stays until the monitor has drawn it too.
      {.waitFor = "Sysop CHAT ended at",
       .ready = [&] { return monitorSaw || release; },
       .callerTypes = "\r"},
      {.waitFor = kFileLine, .ready = [this] { return release.load(); }, .callerTypes = "\r"},
  });
  ASSERT_TRUE(SocketAppears());

  std::string list = List();
  EXPECT_NE(list.find("Node  Door"), std::string::npos) << list;
  EXPECT_NE(list.find("     1  Shunner               Joe Caller                     60"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("  -\n"), std::string::npos) << list;

  {
    MonitorProcess monitor(RunDir(), {"1"}, true);
    ASSERT_TRUE(monitor.WaitFor("Ctrl-] detaches")) << monitor.Output();
    EXPECT_NE(monitor.Row(1).find("Node 1: Shunner, Joe Caller."), std::string::npos);
    ASSERT_TRUE(monitor.WaitFor(kEnterPrompt)) << monitor.Output();
    ASSERT_TRUE(monitor.WaitFor("HOME=Help   60"));
    // The door's colours and blink: the status line black on light grey, the prompt's ENTER
    // blinking.
    EXPECT_EQ(monitor.Screen().Background(25, 1), 7);
    EXPECT_EQ(monitor.Screen().Foreground(25, 1), 0);
    std::size_t enter = monitor.Row(23).find("ENTER");
    ASSERT_NE(enter, std::string::npos);
    EXPECT_TRUE(monitor.Screen().Blinking(23, static_cast<int>(enter) + 1));
    EXPECT_FALSE(monitor.Screen().Blinking(23, static_cast<int>(enter)));
    EXPECT_NE(List().find("attached"), std::string::npos);

    monitor.Type(kUp);
    EXPECT_TRUE(monitor.WaitFor("HOME=Help   65")) << monitor.Row(25);

    monitor.Type(kF10);
    ASSERT_TRUE(monitor.WaitFor("Sysop CHAT active at"));
    monitor.Type("hello caller\r");
    ASSERT_TRUE(monitor.WaitFor("hi sysop"));
    // The ESC only once the door has taken the caller's Enter: a waiting key goes first, and
    // the Enter would otherwise answer the prompt after the chat.
    ASSERT_TRUE(monitor.WaitForCursorAtStartOf(5)) << monitor.Output();
    EXPECT_EQ(monitor.Row(3), "hello caller");
    EXPECT_EQ(monitor.Row(4), "hi sysop");
    monitor.Type(kEsc);
    ASSERT_TRUE(monitor.WaitFor("Sysop CHAT ended at"));
    monitorSaw = true;
    ASSERT_TRUE(monitor.WaitFor(kFileLine));

    monitor.Type(kDetach);
    EXPECT_EQ(monitor.WaitExit(), 0);
    EXPECT_NE(monitor.Output().find("Detached from node 1; the door runs on."), std::string::npos);
  }
  // Detached, the door still waits for its caller.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fs::exists(fs::symlink_status(Socket())));
  list = List();
  EXPECT_NE(list.find("   1  Shunner"), std::string::npos) << list;
  EXPECT_EQ(list.find("attached"), std::string::npos) << list;

  DoorOutcome ended = EndOfDoor();
  EXPECT_FALSE(ended.timedOut) << ended.diagnostics;
  EXPECT_EQ(ended.exitCode, 0) << ended.diagnostics;
  EXPECT_EQ(ended.stepsDone, 3u) << ended.diagnostics;
  // The caller saw the chat, and DOOR.SYS line 19 has the five minutes more.
  std::size_t chatEnd = ended.callerReceived.find("Sysop CHAT ended at");
  ASSERT_NE(chatEnd, std::string::npos);
  CallerScreen chat;
  chat.Feed(ended.callerReceived.substr(0, chatEnd));
  EXPECT_EQ(chat.Row(3), "hello caller");
  EXPECT_EQ(chat.Row(4), "hi sysop");
  std::vector<std::string> doorSys = CrLfLines(dir.Read("DOOR.SYS"));
  ASSERT_GT(doorSys.size(), 18u);
  EXPECT_EQ(doorSys[18], "65");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
  EXPECT_FALSE(fs::exists(dir.path() / "LINTEL.ERR"));
}

// F5 at the monitor: the caller is told, the sysop's shell runs on the monitor's terminal, and
// once it ends the door welcomes the caller back.
TEST_F(NodeMonitorEndToEnd, F5RunsTheShellOnTheMonitorsTerminal) {
  dir.Write("shell", "#!/bin/sh\necho shell ran here\n");
  fs::permissions(dir.path() / "shell", fs::perms::owner_all);
  StartDoor({
      // The welcome stays until the monitor has drawn it too.
      {.waitFor = "I'm back. Thanks for waiting!",
       .ready = [&] { return monitorSaw || release; },
       .callerTypes = "\r"},
      {.waitFor = kFileLine, .ready = [this] { return release.load(); }, .callerTypes = "\r"},
  });
  ASSERT_TRUE(SocketAppears());
  {
    MonitorProcess monitor(RunDir(), {"1"}, true, false, (dir.path() / "shell").string());
    ASSERT_TRUE(monitor.WaitFor(kEnterPrompt)) << monitor.Output();
    monitor.Type("\x1b[15~");  // F5
    ASSERT_TRUE(monitor.WaitFor("I'm back. Thanks for waiting!")) << monitor.Output();
    monitorSaw = true;
    EXPECT_NE(monitor.Output().find("shell ran here"), std::string::npos);
    monitor.Type(kDetach);
    EXPECT_EQ(monitor.WaitExit(), 0);
  }
  DoorOutcome ended = EndOfDoor();
  EXPECT_EQ(ended.exitCode, 0) << ended.diagnostics;
  EXPECT_EQ(ended.stepsDone, 2u) << ended.diagnostics;
  std::size_t told = ended.callerReceived.find("Sysop has exited to DOS ...");
  ASSERT_NE(told, std::string::npos);
  EXPECT_LT(told, ended.callerReceived.find("I'm back. Thanks for waiting!"));
}

// A door that ends while the sysop's shell runs on the monitor (SIGTERM, or its caller hanging up)
// ends at once; when the shell ends, the monitor says the door has ended, as after any end,
// although the shell's end can no longer be told to the door.
TEST_F(NodeMonitorEndToEnd, ADoorThatEndsDuringTheShellHasEndedWhenTheShellEnds) {
  const fs::path started = dir.path() / "shell-started";
  const fs::path go = dir.path() / "shell-may-end";
  dir.Write("shell", "#!/bin/sh\ntouch " + started.string() + "\ni=0\nwhile [ ! -e " + go.string() +
                         " ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n");
  fs::permissions(dir.path() / "shell", fs::perms::owner_all);
  struct Case {
    const char* name;
    DoorStep ending;
  } cases[] = {
      {"SIGTERM", {.signal = SIGTERM}},
      {"hang-up", {.hangUp = true}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(started);
    fs::remove(go);
    release = false;
    c.ending.waitFor = "Sysop has exited to DOS ...";
    c.ending.ready = [&] { return fs::exists(started); };
    StartDoor({c.ending});
    ASSERT_TRUE(SocketAppears());
    MonitorProcess monitor(RunDir(), {"1"}, true, false, (dir.path() / "shell").string());
    ASSERT_TRUE(monitor.WaitFor(kEnterPrompt)) << monitor.Output();
    monitor.Type("\x1b[15~");  // F5
    DoorOutcome ended = EndOfDoor();
    EXPECT_FALSE(ended.timedOut) << ended.diagnostics;
    EXPECT_EQ(ended.stepsDone, 1u) << ended.diagnostics;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
    dir.Write("shell-may-end", "");
    EXPECT_EQ(monitor.WaitExit(), 0) << monitor.Output();
    EXPECT_NE(monitor.Output().find("The door on node 1 has ended."), std::string::npos)
        << monitor.Output();
  }
}

// Even with the file modes opened up, the door asks the peer who it is: another user is refused
// and the local screen says so. A monitor killed while attached leaves the door as it was, and
// SIGTERM ends the door with its socket removed.
TEST_F(NodeMonitorEndToEnd, AnotherUserIsRefusedAKilledMonitorChangesNothingSigtermCleansUp) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the monitor as another user";
  // "nobody" runs a copy of the monitor from the run directory's scratch directory, which it may
  // enter once the modes are opened up; the directories above it must let it through.
  const fs::path scratchParent = runScratch.path().parent_path();
  auto enter = [&] {
    if (access(scratchParent.c_str(), X_OK) != 0) throw RuntimeError(75, 0);  // access denied
  };
  if (InChild(enter, true).code != -1)
    GTEST_SKIP() << "the user nobody cannot enter " << scratchParent
                 << ", where the scratch directories are: set TMPDIR to a directory it can enter";
  StartDoor(
      {{.waitFor = kEnterPrompt, .ready = [this] { return release.load(); }, .signal = SIGTERM}});
  ASSERT_TRUE(SocketAppears());
  MonitorProcess watching(RunDir(), {"1"}, true);
  ASSERT_TRUE(watching.WaitFor(kEnterPrompt)) << watching.Output();

  for (const fs::path& path : {runScratch.path(), RunDir()})
    fs::permissions(path, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(Socket(), fs::perms::all);
  const fs::path strangersMonitor = runScratch.path() / "lintel-monitor";
  fs::copy_file(LINTEL_MONITOR_PATH, strangersMonitor);
  fs::permissions(strangersMonitor,
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // In the door's run directory, which is not the stranger's, the monitor itself refuses.
  MonitorProcess inTheDoorsDirectory(RunDir(), {"1"}, false, true, "/bin/sh", strangersMonitor);
  EXPECT_EQ(inTheDoorsDirectory.WaitExit(), 1);
  EXPECT_NE(inTheDoorsDirectory.Output().find(RunDir().string() + " belongs to another user"),
            std::string::npos)
      << inTheDoorsDirectory.Output();
  // Through a run directory of the stranger's own, the door refuses.
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  fs::path strangersDir = runScratch.path() / "strangers";
  fs::create_directory(strangersDir);
  ASSERT_EQ(chown(strangersDir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  fs::permissions(strangersDir, fs::perms::owner_all);
  fs::create_symlink(Socket(), strangersDir / "node1.sock");
  MonitorProcess stranger(strangersDir, {"1"}, false, true, "/bin/sh", strangersMonitor);
  EXPECT_EQ(stranger.WaitExit(), 1);
  EXPECT_NE(stranger.Output().find("lintel-monitor: The door on node 1 refused the connection: it "
                                   "runs as user 0, and only its own user and root may watch it."),
            std::string::npos)
      << stranger.Output();
  EXPECT_TRUE(watching.WaitFor("Node monitor: refused a connection from user " +
                               std::to_string(nobody->pw_uid)));

  watching.Kill(SIGKILL);
  std::string list = List();
  EXPECT_NE(list.find("   1  Shunner"), std::string::npos) << list;

  DoorOutcome ended = EndOfDoor();
  EXPECT_FALSE(ended.timedOut) << ended.diagnostics;
  EXPECT_EQ(ended.signal, 0) << ended.diagnostics;
  EXPECT_EQ(ended.stepsDone, 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
}

// The monitor trusts no socket in a run directory that another user could have put there: it
// neither lists nor attaches, says why, and never connects.
TEST(NodeMonitorDirectories, ARunDirectoryTheDoorWouldRefuseIsNotUsedByTheMonitorEither) {
  ScratchDir scratch;
  fs::path real = scratch.path() / "real";
  fs::create_directory(real);
  fs::permissions(real, fs::perms::owner_all);
  fs::create_symlink(real, scratch.path() / "link");
  fs::path shared = scratch.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all);
  fs::path open = scratch.path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  fs::path others = scratch.path() / "others";
  fs::create_directory(others);
  fs::permissions(others, fs::perms::owner_all);
  const passwd* nobody = getpwnam("nobody");
  bool canChown = geteuid() == 0 && nobody != nullptr &&
                  chown(others.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
  struct Case {
    fs::path directory;
    std::string says;
  } cases[] = {
      {scratch.path() / "link", " is a symbolic link"},
      {shared, " is writable by others"},
      {open, " is writable by others"},
      {others, " belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    if (c.directory == others && !canChown) continue;  // needs root to give it away
    FakeDoor fake(c.directory / "node1.sock", StatusOf(1, "Fake Door", "Mallory"));
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"1"}}) {
      MonitorProcess monitor(c.directory, args, false);
      EXPECT_EQ(monitor.WaitExit(), 1);
      EXPECT_NE(monitor.Output().find("lintel-monitor: " + c.directory.string() + c.says +
                                      ": its sockets could be anyone's"),
                std::string::npos)
          << monitor.Output();
      EXPECT_EQ(monitor.Output().find("Mallory"), std::string::npos);
    }
    EXPECT_EQ(fake.Connections(), 0);
  }
}

// A socket on which another user's program listens is not a door of ours, even in our own run
// directory: the monitor reads nothing from it and sends it nothing.
TEST(NodeMonitorDirectories, AnotherUsersDoorIsNotTalkedTo) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root to listen as another user";
  ScratchDir scratch;
  fs::path run = scratch.path() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all | fs::perms::others_exec);
  FakeDoor fake(run / "node1.sock", StatusOf(1, "Fake Door", "Mallory"), nobody->pw_uid);
  fs::permissions(run / "node1.sock", fs::perms::all);
  MonitorProcess monitor(run, {"1"}, true);
  EXPECT_EQ(monitor.WaitExit(), 1);
  EXPECT_NE(
      monitor.Output().find(" is served by a program of user " + std::to_string(nobody->pw_uid) +
                            ", not by one of yours or root's: not talking to it."),
      std::string::npos)
      << monitor.Output();
}

// A shell runs only after the sysop's own F5: a door's shell request alone is answered without
// one.
TEST(NodeMonitorDirectories, AShellRequestWithoutF5RunsNoShell) {
  ScratchDir scratch;
  fs::path run = scratch.path() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all);
  scratch.Write("shell", "#!/bin/sh\ntouch " + (scratch.path() / "shell-ran").string() + "\n");
  fs::permissions(scratch.path() / "shell", fs::perms::owner_all);
  monitor::ScreenImage blank;
  FakeDoor fake(run / "node1.sock", StatusOf(1, "Fake Door", "Mallory"),
                monitor::EncodeScreen(blank) + monitor::EncodeFrame(monitor::FrameType::kShell));
  MonitorProcess monitor(run, {"1"}, true, false, (scratch.path() / "shell").string());
  auto deadline = SteadyClock::now() + kWait;
  const std::string done = monitor::EncodeFrame(monitor::FrameType::kShellDone);
  while (fake.Received().find(done) == std::string::npos && SteadyClock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(fake.Received().find(done), std::string::npos);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(scratch.path() / "shell-ran"));
  monitor.Type(kDetach);
  EXPECT_EQ(monitor.WaitExit(), 0);
}

// The list shows names as their code page 437 glyphs in the terminal's character set, never as
// the bytes: a name's escape sequences and C1 bytes cannot reach the sysop's terminal. Nodes of
// five digits and negative ones keep the columns, and each is reached by its number.
TEST(NodeMonitorDirectories, TheListShowsNamesAsGlyphsInColumnsForEveryNodeNumber) {
  ScratchDir scratch;
  fs::path run = scratch.path() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all);
  const std::string hostile =
      "\x1b]0;owned\x07\x1b[2J\x9b"
      "6n Caf\x82";
  FakeDoor five(fs::path(monitor::SocketPath(run.string(), 12345)),
                StatusOf(12345, "Five", hostile));
  FakeDoor negative(fs::path(monitor::SocketPath(run.string(), -5)),
                    StatusOf(-5, "Negative", "Joe Caller"));
  struct Case {
    const char* locale;
    std::string shown;  // the hostile name as the list prints it
  } cases[] = {
      {"C.UTF-8", "\u2190]0;owned\u2022\u2190[2J\u00a26n Caf\u00e9"},
      {"C", "<]0;owned?<[2J?6n Caf?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScopedEnv locale("LC_ALL", c.locale);
    MonitorProcess list(run, {}, false);
    EXPECT_EQ(list.WaitExit(), 0) << list.Output();
    std::string out = list.Output();
    EXPECT_EQ(out.find_first_of("\x1b\x07\x9b"), std::string::npos) << out;
    EXPECT_NE(
        out.find("\n    -5  Negative              Joe Caller                     60     0:03"),
        std::string::npos)
        << out;
    std::string padded = c.shown + std::string(25 - 22, ' ');
    EXPECT_NE(out.find("\n 12345  Five                  " + padded + "      60     0:03  -"),
              std::string::npos)
        << out;
  }
  MonitorProcess attach(run, {"-5"}, true);
  auto deadline = SteadyClock::now() + kWait;
  while (negative.Received().empty() && SteadyClock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(negative.Received(), monitor::EncodeAttach());
}

// A door that cannot be listed makes the list's exit status 1, with what happened (here a door
// with no room for another connection); the doors that could be are listed all the same.
TEST(NodeMonitorDirectories, ADoorThatCannotBeListedIsNamedAndTheListFails) {
  ScratchDir scratch;
  fs::path run = scratch.path() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all);
  FakeDoor listed(run / "node1.sock", StatusOf(1, "Fine", "Joe Caller"));
  FakeDoor full(run / "node2.sock", monitor::EncodeFrame(monitor::FrameType::kFull));
  MonitorProcess list(run, {}, false);
  EXPECT_EQ(list.WaitExit(), 1);
  EXPECT_NE(list.Output().find("     1  Fine"), std::string::npos) << list.Output();
  EXPECT_NE(list.Output().find("lintel-monitor: The door on node 2 has as many monitor "
                               "connections as it takes (8) and closed this one"),
            std::string::npos)
      << list.Output();
  MonitorProcess attach(run, {"2"}, true);
  EXPECT_EQ(attach.WaitExit(), 1);
  EXPECT_NE(attach.Output().find("try again then"), std::string::npos) << attach.Output();
}

}  // namespace
}  // namespace lintel::testing
