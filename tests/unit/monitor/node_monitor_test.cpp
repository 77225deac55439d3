// The door's side of the node monitor over real sockets in a scratch run directory: the status
// on connecting, the screen and its changes once attached, the bell, the keys of the newest
// monitor only, monitors that break the format or stop reading dropped without the door waiting,
// the socket's modes and its removal (by the door's entry function too, on its every way out), a
// stale socket replaced and a live one left alone, run directories that cannot be used and the
// notice that says so, the limit of connections and idle ones let go, the caller's idle time,
// the wait for a monitor's shell ended by a hang-up, and the socket names of every node number.
#include "monitor/node_monitor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "link/fd_transport.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/status_line.h"
#include "lintel/transport.h"
#include "monitor/monitor_socket.h"
#include "monitor/monitor_wire.h"
#include "os/signal_actions.h"
#include "scoped_env.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using monitor::Decoded;
using monitor::FrameType;

constexpr int kNode = 3;
// Passes of the door's input routine a test lets run while waiting for a frame.
constexpr int kPasses = 200;

class NodeMonitorTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Session.NodeNumber = kNode;
    Session.DoorName = "Test Door";
    Session.UserName = "Joe Caller";
    Session.MinutesLeft = 42;
    Session.ScreenOn = kOn;
    AllowNodeMonitor(true);
  }
  void TearDown() override {
    CloseNodeMonitor();
    AllowNodeMonitor(false);
    FrameworkTest::TearDown();
  }

  fs::path RunDir() const { return dir.path() / "run"; }
  fs::path SocketFile() const { return RunDir() / ("node" + std::to_string(kNode) + ".sock"); }

  ScopedEnv runDir{"LINTEL_RUNDIR", (dir.path() / "run").c_str()};

 public:
  // One pass of the door: what the input routine does with the monitor between its waits.
  void DoorPass() {
    if (std::optional<std::uint16_t> key = ReadLocalKey()) keysTaken.push_back(*key);
  }

  std::vector<std::uint16_t> keysTaken;
};

// A monitor's end of a connection, read while the door takes its passes.
class Client {
 public:
  Client(NodeMonitorTest& test, const fs::path& path)
      : test_(test), fd_(monitor::ConnectTo(path.string())) {}
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    close(fd_);
    fd_ = -1;
  }
  // The next frame, or nothing when the door closed the connection first.
  std::optional<monitor::Frame> Next() {
    for (int pass = 0; pass < kPasses; ++pass) {
      monitor::DecodeResult decoded = monitor::DecodeFrame(in_);
      EXPECT_NE(decoded.result, Decoded::kMalformed);
      if (decoded.result == Decoded::kFrame) {
        in_.erase(0, decoded.used);
        return decoded.frame;
      }
      if (ended_) return std::nullopt;
      test_.DoorPass();
      Read(10);
    }
    ADD_FAILURE() << "no frame and no end";
    return std::nullopt;
  }
  // Whether the door closed the connection (whatever it sent before).
  bool DroppedByTheDoor() {
    for (int pass = 0; pass < kPasses && !ended_; ++pass) {
      test_.DoorPass();
      Read(10);
      in_.clear();
    }
    return ended_;
  }

 private:
  void Read(int ms) {
    pollfd wait{fd_, POLLIN, 0};
    if (poll(&wait, 1, ms) <= 0) return;
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0)
      ended_ = true;
    else
      in_.append(buffer, static_cast<std::size_t>(n));
  }

  NodeMonitorTest& test_;
  int fd_;
  std::string in_;
  bool ended_ = false;
};

std::optional<monitor::Frame> Attached(Client& client) {
  std::optional<monitor::Frame> status = client.Next();
  EXPECT_TRUE(status && status->type == FrameType::kStatus);
  client.Send(monitor::EncodeAttach());
  return client.Next();
}

TEST_F(NodeMonitorTest, StatusOnConnectingThenTheScreenAndItsChangesOnceAttached) {
  OpenNodeMonitor();
  Session.LastActivity = SecondsOfDay() - 90;
  Client client(*this, SocketFile());
  ASSERT_TRUE(client.Connected());
  std::optional<monitor::Frame> status = client.Next();
  ASSERT_TRUE(status);
  ASSERT_EQ(status->type, FrameType::kStatus);
  EXPECT_EQ(
      monitor::ParseStatus(status->payload),
      (monitor::NodeStatus{monitor::kWireVersion, kNode, "Test Door", "Joe Caller", 42, 90, 0}));

  Screen().Print("before");
  client.Send(monitor::EncodeAttach());
  std::optional<monitor::Frame> screen = client.Next();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->type, FrameType::kScreen);
  monitor::ScreenImage image;
  ASSERT_TRUE(monitor::ApplyScreen(screen->payload, image));
  EXPECT_EQ(image, monitor::ScreenImage::Of(Screen()));

  Screen().Locate(10, 5);
  Screen().SetColour(14, 1);
  Screen().Print("after");
  PresentScreen();
  std::optional<monitor::Frame> changes = client.Next();
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->type, FrameType::kChanges);
  ASSERT_TRUE(monitor::ApplyChanges(changes->payload, image));
  EXPECT_EQ(image, monitor::ScreenImage::Of(Screen()));

  Screen().Bell();
  PresentScreen();
  std::optional<monitor::Frame> bell = client.Next();
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->type, FrameType::kBell);
}

// A second monitor may watch; the keys are the newest one's, and after it leaves the one before.
TEST_F(NodeMonitorTest, OnlyTheNewestAttachedMonitorSendsKeys) {
  OpenNodeMonitor();
  Client first(*this, SocketFile());
  ASSERT_TRUE(Attached(first));
  Client second(*this, SocketFile());
  ASSERT_TRUE(Attached(second));
  first.Send(monitor::EncodeKey('a'));
  second.Send(monitor::EncodeKey(0x4800));
  for (int pass = 0; pass < 20; ++pass) DoorPass();
  EXPECT_EQ(keysTaken, std::vector<std::uint16_t>{0x4800});

  second.Close();
  for (int pass = 0; pass < 20; ++pass) DoorPass();
  first.Send(monitor::EncodeKey('b'));
  for (int pass = 0; pass < 20; ++pass) DoorPass();
  EXPECT_EQ(keysTaken, (std::vector<std::uint16_t>{0x4800, 'b'}));
  // Both watched all along.
  Screen().Print("x");
  PresentScreen();
  std::optional<monitor::Frame> changes = first.Next();
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->type, FrameType::kChanges);
}

TEST_F(NodeMonitorTest, AMonitorThatBreaksTheFormatIsDropped) {
  OpenNodeMonitor();
  struct Case {
    const char* what;
    std::string bytes;
    bool attachFirst;
  } cases[] = {
      {"text", "hello\r", false},
      {"a key before attaching", monitor::EncodeKey('a'), false},
      {"a frame only the door sends", monitor::EncodeFrame(FrameType::kBell), true},
      {"another version", monitor::EncodeFrame(FrameType::kAttach, "\x02"), false},
      {"a second attach", monitor::EncodeAttach(), true},
      {"a key of the wrong length", monitor::EncodeFrame(FrameType::kKey, "abc"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(*this, SocketFile());
    ASSERT_TRUE(client.Connected());
    if (c.attachFirst) {
      ASSERT_TRUE(Attached(client));
    }
    client.Send(c.bytes);
    EXPECT_TRUE(client.DroppedByTheDoor());
  }
  EXPECT_TRUE(keysTaken.empty());
  // The door goes on serving the next one.
  Client after(*this, SocketFile());
  EXPECT_TRUE(Attached(after));
}

// The door writes without waiting; once a few screens wait unread, the monitor is dropped.
TEST_F(NodeMonitorTest, AMonitorThatStopsReadingIsDroppedWithoutTheDoorWaiting) {
  OpenNodeMonitor();
  Client stalled(*this, SocketFile());
  ASSERT_TRUE(Attached(stalled));
  Client reading(*this, SocketFile());
  ASSERT_TRUE(Attached(reading));
  LocalScreen& screen = Screen();
  screen.SetScrollWindow(1, LocalScreen::kRows);
  bool readingKeptUp = true;
  for (int round = 0; round < 400; ++round) {
    screen.Locate(1, 1);
    screen.Print(std::string(LocalScreen::kRows * LocalScreen::kCols - 1,
                             static_cast<char>('A' + round % 26)));
    PresentScreen();
    readingKeptUp = readingKeptUp && reading.Next().has_value();
  }
  EXPECT_TRUE(readingKeptUp);
  EXPECT_TRUE(stalled.DroppedByTheDoor());
}

TEST_F(NodeMonitorTest, TheSocketIsPrivateAndGoneAfterClosing) {
  OpenNodeMonitor();
  struct stat info {};
  ASSERT_EQ(lstat(SocketFile().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(RunDir().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(LocalInputFds().size(), 1u);  // the listening socket
  CloseNodeMonitor();
  EXPECT_FALSE(fs::exists(fs::symlink_status(SocketFile())));
  EXPECT_TRUE(LocalInputFds().empty());
}

// Rows 24 and 25 of the local screen, where the door's notices stand.
std::string StatusRows() {
  return Screen().RowText(24) + Screen().RowText(25);
}

// Binds a socket at `path`; listening or closed at once (a dead door's socket).
int SocketAt(const fs::path& path, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = path.string();
  text.copy(address.sun_path, sizeof(address.sun_path) - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  if (listening) {
    EXPECT_EQ(listen(fd, 1), 0);
    return fd;
  }
  close(fd);
  return -1;
}

TEST_F(NodeMonitorTest, AStaleSocketIsReplacedAndALiveOneLeftAlone) {
  fs::create_directory(RunDir());
  fs::permissions(RunDir(), fs::perms::owner_all);
  SocketAt(SocketFile(), false);
  OpenNodeMonitor();
  Client client(*this, SocketFile());
  EXPECT_TRUE(client.Next().has_value());
  CloseNodeMonitor();

  int live = SocketAt(SocketFile(), true);
  OpenNodeMonitor();
  EXPECT_EQ(StatusRows().find(" No node monitor: " + SocketFile().string() +
                              " belongs to a door that is running"),
            0u);
  EXPECT_TRUE(LocalInputFds().empty());
  CloseNodeMonitor();
  EXPECT_TRUE(fs::exists(fs::symlink_status(SocketFile())));
  close(live);
}

// The door's entry function removes the socket on its way out, whether the door ended or failed;
// outside it no socket is opened at all.
TEST_F(NodeMonitorTest, TheDoorsEntryFunctionRemovesTheSocketOnEveryWayOut) {
  ScopedEnv console("LINTEL_CONSOLE", "none");
  AllowNodeMonitor(false);
  OpenNodeMonitor();
  EXPECT_FALSE(fs::exists(RunDir()));

  static bool listened;
  struct Case {
    const char* what;
    DoorMain doorMain;
  } cases[] = {
      {"the door's end",
       [] {
         OpenNodeMonitor();
         listened = !LocalInputFds().empty();
         EndProgram();
       }},
      {"a run-time failure",
       [] {
         OpenNodeMonitor();
         listened = !LocalInputFds().empty();
         RaiseError(kIllegalFunctionCall, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    listened = false;
    char name[] = "door";
    char* argv[] = {name, nullptr};
    RunDoor(1, argv, c.doorMain);
    EXPECT_TRUE(listened);
    EXPECT_FALSE(fs::exists(fs::symlink_status(SocketFile())));
    EXPECT_TRUE(LocalInputFds().empty());
  }
}

// The door runs on without a socket and says why once, on the local screen alone.
TEST_F(NodeMonitorTest, ARunDirectoryThatCannotBeUsedLeavesTheDoorWithoutASocket) {
  fs::create_directory(dir.path() / "real");
  fs::create_symlink(dir.path() / "real", dir.path() / "link");
  dir.Write("file", "");
  fs::create_directory(dir.path() / "shared");
  fs::permissions(dir.path() / "shared", fs::perms::owner_all | fs::perms::group_all);
  struct Case {
    std::string directory;
    std::string says;
  } cases[] = {
      {(dir.path() / "link").string(), " is a symbolic link"},
      {(dir.path() / "file").string(), " is not a directory"},
      {(dir.path() / "shared").string(), " is writable by others"},
      {(dir.path() / "missing" / "run").string(), ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    ScopedEnv setting("LINTEL_RUNDIR", c.directory.c_str());
    Screen() = LocalScreen();
    OpenNodeMonitor();
    EXPECT_EQ(StatusRows().find(" No node monitor: " + c.directory + c.says), 0u) << StatusRows();
    EXPECT_EQ(Screen().CursorRow(), 1);
    EXPECT_TRUE(LocalInputFds().empty());
    EXPECT_FALSE(ReadLocalKey().has_value());
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
}

// A door out of descriptors cannot take a waiting connection, which would keep its socket
// readable and every wait ending at once: it gives the monitor socket up, saying why, and its
// waits are its own again.
TEST_F(NodeMonitorTest, ADoorOutOfDescriptorsGivesUpItsSocketInsteadOfSpinning) {
  OpenNodeMonitor();
  // A pass before the connection: the undefined-behaviour sanitizer checks an object's type the
  // first time it meets it with the help of a pipe, which it could not open without descriptors.
  DoorPass();
  Client waiting(*this, SocketFile());
  ASSERT_TRUE(waiting.Connected());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit none = before;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);  // every lower descriptor is in use
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  DoorPass();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_NE(StatusRows().find(" No node monitor: Too many open files"), std::string::npos)
      << StatusRows();
  EXPECT_TRUE(LocalInputFds().empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(SocketFile())));
}

// Eight connections at once: a ninth is told so and closed at once. A connection that does not
// attach within the time allowed is let go, so idle ones cannot keep the monitors out for long;
// an attached one stays.
TEST_F(NodeMonitorTest, ANinthConnectionIsToldTheDoorIsFullAndIdleOnesAreLetGo) {
  OpenNodeMonitor();
  std::vector<std::unique_ptr<Client>> eight;
  for (std::size_t i = 0; i < monitor::kMaxMonitorConnections; ++i) {
    eight.push_back(std::make_unique<Client>(*this, SocketFile()));
    if (i == 0) {
      ASSERT_TRUE(Attached(*eight.back()));
    } else {
      std::optional<monitor::Frame> status = eight.back()->Next();
      ASSERT_TRUE(status && status->type == FrameType::kStatus);
    }
  }
  Client ninth(*this, SocketFile());
  ASSERT_TRUE(ninth.Connected());
  std::optional<monitor::Frame> full = ninth.Next();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->type, FrameType::kFull);
  EXPECT_TRUE(ninth.DroppedByTheDoor());

  clock.Advance(monitor::kAttachWithinMs - 1);
  DoorPass();
  Screen().Print("still watched");
  PresentScreen();
  std::optional<monitor::Frame> changes = eight[0]->Next();
  EXPECT_TRUE(changes && changes->type == FrameType::kChanges);
  clock.Advance(1);
  for (std::size_t i = 1; i < eight.size(); ++i) EXPECT_TRUE(eight[i]->DroppedByTheDoor()) << i;
  Client after(*this, SocketFile());
  EXPECT_TRUE(Attached(after));
  Screen().Print(" and still");
  PresentScreen();
  changes = eight[0]->Next();
  EXPECT_TRUE(changes && changes->type == FrameType::kChanges);
}

// The caller's idle time is from the caller's last byte: the sysop's keys and a new input, which
// set LastActivity, do not restart it.
TEST_F(NodeMonitorTest, TheStatusGivesTheCallersIdleTimeWhateverTheSysopTyped) {
  Session.LocalMode = 0;
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  line->incoming.push_back('x');
  ASSERT_EQ(ComTakeByte(), 'x');
  clock.Advance(75000);
  Session.LastActivity = SecondsOfDay();  // a sysop key
  OpenNodeMonitor();
  Client client(*this, SocketFile());
  std::optional<monitor::Frame> status = client.Next();
  ASSERT_TRUE(status);
  std::optional<monitor::NodeStatus> parsed = monitor::ParseStatus(status->payload);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->idleSeconds, 75);
}

// While the sysop's shell runs on a monitor the door waits for its end, but not past a hang-up:
// the caller's, a hang-up signal, or the monitor's going away end the wait, and the door goes on
// to end the session.
TEST_F(NodeMonitorTest, TheWaitForAMonitorsShellEndsOnAHangUp) {
  static constexpr auto kEnough = std::chrono::seconds(3);
  ScopedSignalActions signals(
      {{SIGHUP, [](int) { RaiseCarrierLost(); }}, {SIGTERM, [](int) { RaiseCarrierLost(); }}});
  struct Case {
    const char* what;
    int signal;          // sent to the waiting thread, or 0
    bool callerHangsUp;  // the caller's end of the link closes
    bool monitorCloses;  // the monitor's end of its connection closes
    bool goneBefore;     // the caller was gone before the shell: only the monitor's end counts
  } cases[] = {
      {"SIGTERM", SIGTERM, false, false, false},
      {"SIGHUP", SIGHUP, false, false, false},
      {"the caller hangs up", 0, true, false, false},
      {"the monitor goes away", 0, false, true, false},
      {"a session that went on without its caller", 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSerialLink();
    int link[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
    UseTransportFactory([&](Int16) { return std::make_unique<FdTransport>(OwnedSocket{link[0]}); });
    Session.LocalMode = 0;
    ComOpen(1, 0, 8, 0, 0, kRtsCts);
    if (c.goneBefore) shutdown(link[1], SHUT_RDWR);
    OpenNodeMonitor();
    Client monitor(*this, SocketFile());
    ASSERT_TRUE(Attached(monitor));
    pthread_t door = pthread_self();
    int monitorFd = monitor.fd();
    // What ends the wait, and, should it not, the monitor's end after all.
    std::atomic<bool> waitEnded{false};
    std::thread ending([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (c.signal != 0) pthread_kill(door, c.signal);
      if (c.callerHangsUp) shutdown(link[1], SHUT_RDWR);
      if (c.monitorCloses) shutdown(monitorFd, SHUT_RDWR);
      auto giveUp = std::chrono::steady_clock::now() + kEnough;
      while (!waitEnded && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!waitEnded) shutdown(monitorFd, SHUT_RDWR);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunShellOnMonitor());
    waitEnded = true;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kEnough);
    // The gone caller ended nothing at once: the wait lasted until the monitor went away.
    if (c.goneBefore) {
      EXPECT_GE(took, std::chrono::milliseconds(100));
    }
    ending.join();
    if (!c.monitorCloses) {
      std::optional<monitor::Frame> shell = monitor.Next();
      EXPECT_TRUE(shell && shell->type == FrameType::kShell);
    }
    CloseNodeMonitor();
    ComClose();
    close(link[1]);
  }
  ResetSerialLink();
}

// A door without a socket says so where it stays: over the status line through the door's own
// clear of the screen and the status refreshes of the next 30 seconds, and on standard error
// when nobody sees its screen.
TEST_F(NodeMonitorTest, TheNoMonitorNoticeOutlastsTheDoorsClearAndReachesStandardError) {
  fs::create_directory(dir.path() / "real");
  fs::create_symlink(dir.path() / "real", dir.path() / "link");
  ScopedEnv setting("LINTEL_RUNDIR", (dir.path() / "link").c_str());
  const std::string notice =
      " No node monitor: " + (dir.path() / "link").string() + " is a symbolic link";
  Session.DoorName = "Shunner";
  ::testing::internal::CaptureStderr();
  OpenNodeMonitor();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Shunner:" + notice + "\n");
  ClearScreen(0);
  EXPECT_EQ(StatusRows().find(notice), 0u) << StatusRows();
  clock.Advance(29000);
  UpdateStatusLine();
  EXPECT_EQ(StatusRows().find(notice), 0u) << StatusRows();
  clock.Advance(1000);
  UpdateStatusLine();
  EXPECT_EQ(StatusRows().find(notice), std::string::npos) << StatusRows();

  // With a sysop's terminal, the screen alone says it.
  class Blind final : public Renderer {
    void Draw(const LocalScreen&) override {}
    void Beep() override {}
  };
  UseConsole(std::make_unique<Blind>(), nullptr);
  ::testing::internal::CaptureStderr();
  OpenNodeMonitor();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ClearScreen(0);
  EXPECT_EQ(StatusRows().find(notice), 0u) << StatusRows();
}

// Every node number of the record's field has a socket name that reads back, and the number the
// sysop types for it; other texts name no node.
TEST(NodeSocketNames, EveryNodeNumberHasANameThatReadsBack) {
  for (int node : {-32768, -5, 0, 1, 9, 12345, 32767}) {
    SCOPED_TRACE(node);
    std::string name = fs::path(monitor::SocketPath("/run", node)).filename().string();
    EXPECT_EQ(monitor::NodeOfSocketName(name), node);
    EXPECT_EQ(monitor::NodeNumberOf(std::to_string(node)), node);
  }
  for (const char* text : {"", "-", "+5", " 5", "5 ", "1.0", "32768", "-32769", "--5", "0x10"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(monitor::NodeNumberOf(text));
    EXPECT_FALSE(monitor::NodeOfSocketName(std::string("node") + text + ".sock"));
  }
}

}  // namespace
}  // namespace lintel::testing
