// The descriptor transport over socket pairs, pipes and a pseudo-terminal: bytes both ways, the
// ways a caller goes missing (seen at once, with bytes still unread), hanging up by dropping DTR,
// flushing, and a terminal held in raw mode and given back its settings exactly.
#include "link/fd_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes.h"
#include "lintel/console.h"
#include "lintel/serial_link.h"
#include "scoped_env.h"
#include "terminal_settings.h"
#include "timed_read.h"

namespace lintel {
namespace {

// The door's end and the caller's end of a connection.
struct Connection {
  int doorRead = -1;
  int doorWrite = -1;
  int callerRead = -1;
  int callerWrite = -1;
};

Connection SocketConnection() {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  return {fds[0], fds[0], fds[1], fds[1]};
}

// Like standard input and output on pipes: one pipe to the door, one back.
Connection PipeConnection() {
  int toDoor[2], fromDoor[2];
  EXPECT_EQ(pipe(toDoor), 0);
  EXPECT_EQ(pipe(fromDoor), 0);
  return {toDoor[0], fromDoor[1], fromDoor[0], toDoor[1]};
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// Reads from `fd` on a thread of its own until `total` bytes have come or the reading ends; the
// future gives how many came.
std::future<std::size_t> CountBytesRead(int fd, std::size_t total) {
  return std::async(std::launch::async, [fd, total] {
    char buffer[65536];
    std::size_t received = 0;
    ssize_t count;
    while (received < total && (count = testing::ReadWithin(fd, buffer, sizeof buffer)) > 0) {
      received += static_cast<std::size_t>(count);
    }
    return received;
  });
}

std::string ReadAvailable(int fd) {
  std::string got;
  char buffer[4096];
  pollfd entry{fd, POLLIN, 0};
  while (poll(&entry, 1, 0) > 0) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    got.append(buffer, static_cast<std::size_t>(count));
  }
  return got;
}

void Write(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class FdTransportTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
    c_ = std::string(GetParam()) == "socket" ? SocketConnection() : PipeConnection();
  }
  void TearDown() override {
    CloseAll({c_.doorRead, c_.doorWrite == c_.doorRead ? -1 : c_.doorWrite, c_.callerRead,
              c_.callerWrite == c_.callerRead ? -1 : c_.callerWrite});
    std::signal(SIGPIPE, oldPipe_);
  }
  void CloseCaller() {
    close(c_.callerRead);
    if (c_.callerWrite != c_.callerRead) close(c_.callerWrite);
    c_.callerRead = c_.callerWrite = -1;
  }

  Connection c_;

 private:
  void (*oldPipe_)(int) = nullptr;
};

TEST_P(FdTransportTest, CarriesBytesBothWays) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  EXPECT_FALSE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), -1);
  ASSERT_TRUE(door.Send(std::string("hello\0\xff", 7)));
  EXPECT_EQ(ReadAvailable(c_.callerRead), std::string("hello\0\xff", 7));
  Write(c_.callerWrite, "a\xff\r");
  EXPECT_TRUE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), 'a');
  EXPECT_EQ(door.ReadByte(), 255);
  EXPECT_EQ(door.ReadByte(), '\r');
  EXPECT_EQ(door.ReadByte(), -1);
  EXPECT_TRUE(door.CarrierPresent());
  EXPECT_EQ(door.PollFd(), c_.doorRead);
}

// A non-blocking descriptor fills up; the send waits for room and goes on.
TEST_P(FdTransportTest, SendsMoreThanTheKernelBuffersAtOnce) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  fcntl(c_.doorWrite, F_SETFL, fcntl(c_.doorWrite, F_GETFL) | O_NONBLOCK);
  std::string big(1 << 20, 'x');
  std::future<std::size_t> received = CountBytesRead(c_.callerRead, big.size());
  EXPECT_TRUE(door.Send(big));
  EXPECT_EQ(received.get(), big.size());
}

// A caller who stays connected but reads nothing: once no byte has gone out for the stall
// limit, the send gives up and the carrier counts as gone. The descriptor stays in blocking
// mode, as BBS software hands it over, and is left that way.
TEST_P(FdTransportTest, ASendNobodyReadsGivesUpAsALostCarrier) {
  FdTransport door(c_.doorRead, c_.doorWrite, 50);
  ASSERT_EQ(fcntl(c_.doorWrite, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_FALSE(door.Send(std::string(1 << 22, 'x')));
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
  EXPECT_EQ(fcntl(c_.doorWrite, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_GT(ReadAvailable(c_.callerRead).size(), 0u);  // what fitted was sent
}

// A blocking descriptor with a caller who reads: the whole send goes out.
TEST_P(FdTransportTest, ABlockingDescriptorSendsEverythingToACallerWhoReads) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  std::string big(1 << 20, 'y');
  std::future<std::size_t> received = CountBytesRead(c_.callerRead, big.size());
  EXPECT_TRUE(door.Send(big));
  EXPECT_EQ(received.get(), big.size());
  EXPECT_EQ(fcntl(c_.doorWrite, F_GETFL) & O_NONBLOCK, 0);
}

TEST_P(FdTransportTest, BytesSentBeforeAHangUpAreStillRead) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  Write(c_.callerWrite, "bye");
  CloseCaller();
  EXPECT_EQ(door.ReadByte(), 'b');
  EXPECT_EQ(door.ReadByte(), 'y');
  EXPECT_EQ(door.ReadByte(), 'e');
  EXPECT_EQ(door.ReadByte(), -1);
  EXPECT_FALSE(door.CarrierPresent());
}

// The hang-up shows at once, as a modem's DCD drops, whether the unread bytes wait in the kernel
// or in the transport's buffer; they can still be read afterwards.
TEST_P(FdTransportTest, AHangUpIsSeenAtOnceWhileBytesStillWait) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  const std::string typed(3000, 'j');
  Write(c_.callerWrite, typed);
  EXPECT_TRUE(door.ByteWaiting());  // a first block is in the transport's buffer
  EXPECT_TRUE(door.CarrierPresent());
  CloseCaller();
  EXPECT_FALSE(door.CarrierPresent());
  std::string read;
  for (int byte; (byte = door.ReadByte()) >= 0;) read += static_cast<char>(byte);
  EXPECT_EQ(read, typed);
  EXPECT_FALSE(door.CarrierPresent());
}

TEST_P(FdTransportTest, ACallerWhoHungUpIsALostCarrier) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  CloseCaller();
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.ByteWaiting());
}

// The process survives the write (SIGPIPE is ignored as in the door, and sockets never raise
// it) and the write reports the loss.
TEST_P(FdTransportTest, WritingToAClosedPeerReportsTheLoss) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  CloseCaller();
  EXPECT_FALSE(door.Send("anyone there?"));
  EXPECT_FALSE(door.CarrierPresent());
}

TEST_P(FdTransportTest, DroppingDtrClosesTheConnection) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  door.SetDtr(false);
  char byte;
  EXPECT_EQ(read(c_.callerRead, &byte, 1), 0);  // the caller sees end of file
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
  EXPECT_EQ(door.PollFd(), -1);
  door.SetDtr(true);
  EXPECT_FALSE(door.CarrierPresent());
  // The descriptor numbers stay taken (by /dev/null), so no later open reuses them.
  struct stat info {};
  ASSERT_EQ(fstat(c_.doorRead, &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_P(FdTransportTest, FlushDiscardsEverythingReceived) {
  FdTransport door(c_.doorRead, c_.doorWrite);
  Write(c_.callerWrite, std::string(3000, 'j'));
  EXPECT_TRUE(door.ByteWaiting());
  door.Flush();
  EXPECT_FALSE(door.ByteWaiting());
  Write(c_.callerWrite, "k");
  EXPECT_EQ(door.ReadByte(), 'k');
  EXPECT_TRUE(door.CarrierPresent());
}

TEST_P(FdTransportTest, ClosingTheTransportKeepsTheConnection) {
  { FdTransport first(c_.doorRead, c_.doorWrite); }
  FdTransport again(c_.doorRead, c_.doorWrite);
  EXPECT_TRUE(again.Send("still here"));
  EXPECT_EQ(ReadAvailable(c_.callerRead), "still here");
}

INSTANTIATE_TEST_SUITE_P(Connections, FdTransportTest, ::testing::Values("socket", "pipe"));

// A TCP caller's hang-up reaches the door as the end of the caller's sending side alone (a FIN):
// poll() reports it as POLLRDHUP without POLLHUP.
TEST(FdTransportSocket, ACallerWhoseSideShutDownIsALostCarrierAtOnce) {
  Connection c = SocketConnection();
  FdTransport door(c.doorRead, c.doorWrite);
  Write(c.callerWrite, "bye");
  ASSERT_EQ(shutdown(c.callerWrite, SHUT_WR), 0);
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_EQ(door.ReadByte(), 'b');
  CloseAll({c.doorRead, c.callerRead});
}

// A drain returns once the caller has read every byte sent, however slowly the caller reads.
TEST(FdTransportSocket, DrainWaitsUntilTheCallerHasReadEverything) {
  Connection c = SocketConnection();
  FdTransport door(c.doorRead, c.doorWrite);
  constexpr std::size_t kTotal = 32 * 1024;
  ASSERT_TRUE(door.Send(std::string(kTotal, 'x')));
  std::thread caller([fd = c.callerRead] {
    char buffer[1024];
    for (std::size_t received = 0; received < kTotal;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ssize_t count = testing::ReadWithin(fd, buffer, sizeof buffer);
      if (count <= 0) return;
      received += static_cast<std::size_t>(count);
    }
  });
  door.Drain();
  int unread = -1;
  EXPECT_EQ(ioctl(c.callerRead, FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 0);
  caller.join();
  CloseAll({c.doorRead, c.callerRead});
}

// A caller who hangs up without reading ends the drain: the bytes have nobody to wait for.
TEST(FdTransportSocket, DrainEndsWhenTheCallerHangsUpWithoutReading) {
  Connection c = SocketConnection();
  FdTransport door(c.doorRead, c.doorWrite);
  ASSERT_TRUE(door.Send(std::string(4096, 'x')));
  std::thread caller([fd = c.callerRead] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(fd);
  });
  door.Drain();
  caller.join();
  EXPECT_FALSE(door.CarrierPresent());
  CloseAll({c.doorRead});
}

// A pseudo-terminal as BBS software hands it to a door: cooked, with echo, signals and XON/XOFF
// from typed characters, CR/LF translation both ways, and a few settings of its own that must
// come back exactly. The test holds both sides.
struct CookedTerminal {
  int master = -1;
  int slave = -1;
  std::string path;
  termios found{};

  CookedTerminal() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path = name;
    termios cooked{};
    tcgetattr(slave, &cooked);
    cooked.c_iflag |= ICRNL | IXON | IXANY | IMAXBEL;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ISIG | IEXTEN;
    cooked.c_cc[VINTR] = 3;
    cooked.c_cc[VQUIT] = 0x1c;
    cooked.c_cc[VSTOP] = 0x13;
    cooked.c_cc[VMIN] = 4;
    cooked.c_cc[VTIME] = 7;
    cfsetspeed(&cooked, B9600);
    tcsetattr(slave, TCSANOW, &cooked);
    tcgetattr(slave, &found);
  }
  ~CookedTerminal() { CloseAll({master, slave}); }
  CookedTerminal(const CookedTerminal&) = delete;
  CookedTerminal& operator=(const CookedTerminal&) = delete;

  // The settings now, read through the master (the slave's number may have been released).
  termios Now() const {
    termios now{};
    EXPECT_EQ(tcgetattr(master, &now), 0);
    return now;
  }
  // Waits until the door's side has input (the terminal moves bytes over asynchronously).
  void AwaitInput() const {
    pollfd entry{slave, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1);
  }
};

void ExpectRaw(const termios& now, const termios& found) {
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
  EXPECT_EQ(now.c_cflag, found.c_cflag);  // speed and format are the BBS's
  EXPECT_EQ(now.c_cc[VMIN], 1);
  EXPECT_EQ(now.c_cc[VTIME], 0);
}

// Raw for the session, the settings exactly back when the transport closes: one terminal on one
// descriptor, on two (standard input and output), or two terminals.
TEST(FdTransportTerminal, RawWhileOpenAndExactlyBackAfter) {
  struct Case {
    const char* name;
    bool secondDescriptor;
    bool secondTerminal;
  } cases[] = {
      {"one descriptor", false, false},
      {"input and output on the same terminal", true, false},
      {"input and output on two terminals", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CookedTerminal input;
    CookedTerminal output;
    int writeFd = c.secondTerminal     ? output.slave
                  : c.secondDescriptor ? dup(input.slave)
                                       : input.slave;
    {
      FdTransport door(input.slave, writeFd);
      ExpectRaw(input.Now(), input.found);
      if (c.secondTerminal) ExpectRaw(output.Now(), output.found);
    }
    EXPECT_TRUE(testing::SameTerminalSettings(input.found, input.Now()));
    EXPECT_TRUE(testing::SameTerminalSettings(output.found, output.Now()));
    if (c.secondDescriptor && !c.secondTerminal) close(writeFd);
  }
}

// What the caller types reaches the door unchanged and unechoed, Ctrl-C and Ctrl-\ raise no
// signal, Ctrl-S does not stop the door's output, and what the door sends goes out unchanged.
TEST(FdTransportTerminal, TypedBytesAreDataAndSentBytesGoOutUnchanged) {
  CookedTerminal caller;
  FdTransport door(caller.slave, caller.slave, 2000);
  const std::string typed = "\x03\x1c\x13\x7fhi\r";
  Write(caller.master, typed);
  caller.AwaitInput();
  std::string read;
  for (int byte; (byte = door.ReadByte()) >= 0;) read += static_cast<char>(byte);
  EXPECT_EQ(read, typed);
  ASSERT_TRUE(door.Send("ok\r\nnext\n"));
  EXPECT_EQ(ReadAvailable(caller.master), "ok\r\nnext\n");  // no echo before it, no CR added
}

// Dropping DTR closes the connection; the settings go back before the descriptor is released.
TEST(FdTransportTerminal, DroppingDtrPutsTheSettingsBackFirst) {
  CookedTerminal caller;
  FdTransport door(caller.slave, caller.slave);
  door.SetDtr(false);
  EXPECT_TRUE(testing::SameTerminalSettings(caller.found, caller.Now()));
}

TEST(FdTransportTerminal, AHungUpTerminalIsALostCarrierAtOnce) {
  CookedTerminal caller;
  FdTransport door(caller.slave, caller.slave);
  EXPECT_TRUE(door.CarrierPresent());
  Write(caller.master, "abc\n");  // a whole line, so that even a cooked terminal hands it on
  caller.AwaitInput();
  EXPECT_TRUE(door.ByteWaiting());  // in the transport's buffer now
  close(caller.master);
  caller.master = -1;
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
}

// A fatal signal that ends the door puts back the caller's terminal and the sysop's alike,
// through the one rescue.
TEST(FdTransportTerminal, AFatalSignalPutsTheCallersAndTheSysopsTerminalBack) {
  CookedTerminal caller;
  CookedTerminal sysop;
  testing::ScopedEnv console("LINTEL_CONSOLE", sysop.path.c_str());
  testing::ScopedEnv term("TERM", "xterm");
  pid_t child = fork();
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    OpenSysopConsole();
    FdTransport door(caller.slave, caller.slave);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_TRUE(testing::SameTerminalSettings(caller.found, caller.Now()));
  EXPECT_TRUE(testing::SameTerminalSettings(sysop.found, sysop.Now()));
}

// The serial-link operations on a real descriptor transport.
class FdTransportLinkTest : public testing::FrameworkTest {};

TEST_F(FdTransportLinkTest, ServesTheSerialLink) {
  Connection c = SocketConnection();
  UseTransportFactory([&](Int16) { return std::make_unique<FdTransport>(c.doorRead, c.doorRead); });
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  EXPECT_EQ(ComPollFd(), c.doorRead);
  ComSendString("Welcome");
  EXPECT_EQ(ReadAvailable(c.callerRead), "Welcome");
  Write(c.callerWrite, "y");
  EXPECT_EQ(ComCharReady(), 1);
  EXPECT_EQ(ComReadByte(), 'y');
  ComSetDtr(0);
  EXPECT_EQ(ComCarrierLost(), 1);
  ComClose();
  CloseAll({c.doorRead, c.callerRead});
}

void RecordHangUp(int) {
  RaiseCarrierLost();
}

// A hang-up signal that comes while a send waits for a caller who does not read ends the send
// at once, long before the stall limit.
TEST_F(FdTransportLinkTest, AHangUpSignalEndsASendNobodyReads) {
  struct sigaction hangUp {
  }, previous{};
  hangUp.sa_handler = RecordHangUp;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGHUP, &hangUp, &previous), 0);
  Connection c = SocketConnection();
  UseTransportFactory(
      [&](Int16) { return std::make_unique<FdTransport>(c.doorRead, c.doorRead, INT_MAX); });
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  pthread_t door = pthread_self();
  std::thread bbs([&] {
    pollfd sent{c.callerRead, POLLIN, 0};
    poll(&sent, 1, -1);  // the send has begun
    pthread_kill(door, SIGHUP);
  });
  ComSendString(std::string(1 << 22, 'x'));
  bbs.join();
  EXPECT_EQ(ComCarrierLost(), 1);
  EXPECT_LT(ReadAvailable(c.callerRead).size(), std::size_t{1} << 22);
  ComClose();
  CloseAll({c.doorRead, c.callerRead});
  sigaction(SIGHUP, &previous, nullptr);
}

}  // namespace
}  // namespace lintel
