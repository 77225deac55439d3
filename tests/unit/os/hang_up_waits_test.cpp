// The waits that a hang-up signal ends at once, with the caller's line open and the carrier-lost
// notification armed: poll() on a descriptor, the real clock's sleep behind Delay, and the
// local-key wait with and without a keyboard to poll, whether the signal comes during the wait or
// just before it; and the sleeps that go on: through a signal that is no hang-up, and while the
// notification is off (the hang-up sequence times DTR with Delay). A caller whose connection
// closes also ends a Delay.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "fakes.h"
#include "link/fd_transport.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/serial_link.h"
#include "os/descriptor_io.h"

namespace lintel {
namespace {

using namespace std::chrono_literals;

// Far longer than any wait the signal ends should take.
constexpr int kLongMs = 20000;

void RecordHangUp(int) {
  RaiseCarrierLost();
}

void Ignore(int) {}

class HangUpWaitsTest : public testing::RemoteCallerTest {
 protected:
  void SetUp() override {
    RemoteCallerTest::SetUp();
    UseClock(nullptr);  // the real clock: its sleep is what is looked at
    ASSERT_EQ(pipe(quiet_), 0);
  }
  // An open link with the notification armed, as start-up leaves it.
  static void ArmedLink() {
    ResetSerialLink();
    ComOpen(1, 0, 8, 0, 0, kRtsCts);
    CarrierLostEvent([] {});
    EnableCarrierLostEvent();
  }
  void TearDown() override {
    close(quiet_[0]);
    close(quiet_[1]);
    RemoteCallerTest::TearDown();
  }

  // Runs `wait` on this thread while another thread sends it `signal` a few times (the first
  // may come before the wait has begun); the milliseconds the wait took. The handler is
  // installed with SA_RESTART, as the door installs its own.
  static std::int64_t MsInterrupted(int signal, void (*handler)(int),
                                    const std::function<void()>& wait) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &previous);
    pthread_t waiter = pthread_self();
    std::atomic<bool> done{false};
    std::thread sender([&] {
      for (int i = 0; i < 10 && !done; ++i) {
        pthread_kill(waiter, signal);
        std::this_thread::sleep_for(10ms);
      }
    });
    auto start = std::chrono::steady_clock::now();
    wait();
    auto took = std::chrono::steady_clock::now() - start;
    done = true;
    sender.join();
    sigaction(signal, &previous, nullptr);
    return std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  }

  int quiet_[2] = {-1, -1};
};

TEST_F(HangUpWaitsTest, AHangUpSignalEndsEveryWait) {
  struct Case {
    const char* name;
    std::int64_t lengthMs;
    std::function<void(int quietFd)> wait;
  } cases[] = {
      {"poll on a descriptor", kLongMs,
       [](int fd) { EXPECT_EQ(PollEvents(fd, POLLIN, kLongMs), 0); }},
      {"Delay", 20 * 18 * 10000 / 182, [](int) { Delay(20); }},
      {"local-key wait without a keyboard", kLongMs,
       [](int) {
         UseConsole(nullptr, nullptr);
         EXPECT_FALSE(WaitForLocalKey(kLongMs));
       }},
      {"local-key wait on a keyboard", kLongMs,
       [](int fd) {
         UseConsole(nullptr, std::make_unique<testing::SilentKeyboard>(fd));
         EXPECT_FALSE(WaitForLocalKey(kLongMs));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = quiet_[0];
    ArmedLink();
    std::int64_t took = MsInterrupted(SIGHUP, RecordHangUp, [&] { c.wait(fd); });
    EXPECT_LT(took, c.lengthMs) << "during the wait";
    EXPECT_EQ(ComCarrierLost(), 1);
    if (std::string(c.name) == "poll on a descriptor") continue;  // a plain poll knows no link
    ArmedLink();
    RaiseCarrierLost();  // as a signal that came just before the wait began
    took = MsInterrupted(SIGUSR1, Ignore, [&] { c.wait(fd); });
    EXPECT_LT(took, c.lengthMs) << "before the wait";
  }
}

TEST_F(HangUpWaitsTest, SleepsThatGoOn) {
  constexpr std::int64_t kDelayOneMs = 18 * 10000 / 182;
  ArmedLink();
  // A signal that records no hang-up (a window change, say).
  EXPECT_GE(MsInterrupted(SIGUSR1, Ignore, [] { Delay(1); }), kDelayOneMs);
  EXPECT_EQ(ComCarrierLost(), 0);
  // The notification off, as while the session end hangs up.
  DisableCarrierLostEvent();
  EXPECT_GE(MsInterrupted(SIGHUP, RecordHangUp, [] { Delay(1); }), kDelayOneMs);
  EXPECT_EQ(ComCarrierLost(), 1);
}

TEST_F(HangUpWaitsTest, ACallerWhoseConnectionClosesEndsADelay) {
  constexpr std::int64_t kDelayOneMs = 18 * 10000 / 182;
  for (bool notificationOn : {true, false}) {
    SCOPED_TRACE(notificationOn ? "notification on" : "notification off");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    UseTransportFactory([&](Int16) { return std::make_unique<FdTransport>(pair[0], pair[0]); });
    ArmedLink();
    if (!notificationOn) DisableCarrierLostEvent();
    std::thread caller([&] {
      std::this_thread::sleep_for(50ms);
      close(pair[1]);
    });
    auto start = std::chrono::steady_clock::now();
    Delay(notificationOn ? 20 : 1);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    caller.join();
    if (notificationOn) {
      EXPECT_LT(took, 1000);
      EXPECT_TRUE(CarrierLostPending());
    } else {
      EXPECT_GE(took, kDelayOneMs);  // the hang-up sequence's timing is kept
    }
    ComClose();
    close(pair[0]);
  }
}

}  // namespace
}  // namespace lintel
