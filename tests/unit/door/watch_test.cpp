// The inactivity and time watch: the idle limit and its floor, midnight, time used up, and the
// link reset in its two windows on each kind of link, including the way back from a session
// that went on locally after a carrier loss, as a door's own loop of inputs meets it.
#include <string>

#include "fakes.h"
#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

class WatchTest : public testing::StartedDoorTest {
 protected:
  // CheckTimeouts as GetInput calls it after `idle` seconds without a keystroke.
  void CheckAfterIdle(Int32 idle) {
    Int32 last = SecondsOfDay() - idle;
    CheckTimeouts(last);
  }
  bool Sent(const std::string& text) { return line->sent.find(text) != std::string::npos; }
};

TEST_F(WatchTest, InactivityEndsTheSessionOnlyPastTheLimit) {
  struct Case {
    Int16 limit;
    Int32 idle;
    bool ends;
    const char* text;
  } cases[] = {
      {240, 240, false, ""},
      {240, 241, true, "Keyboard timeout after 4.0 minutes . . ."},
      {90, 91, true, "Keyboard timeout after 1.50 minutes . . ."},
      {60, 60, false, ""},  // a minute is kept
      {60, 61, true, "Keyboard timeout after 1.0 minutes . . ."},
      {30, 241, false, ""},  // below a minute: 300
      {30, 301, true, "Keyboard timeout after 5.0 minutes . . ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    ComOpen(1, 0, 8, 0, 0, kRtsCts);  // the session end before closed it
    line->sent.clear();
    Session.IdleLimit = c.limit;
    if (c.ends) {
      EXPECT_EQ(ExitCodeOf([&] { CheckAfterIdle(c.idle); }), 0);
      EXPECT_TRUE(Sent(c.text)) << line->sent;
      EXPECT_TRUE(Sent("\a"));
      EXPECT_TRUE(Sent("Thank you for using"));  // the farewell
    } else {
      CheckAfterIdle(c.idle);
      EXPECT_EQ(line->sent, "");
    }
    EXPECT_EQ(Session.IdleLimit, c.limit < 60 ? 300 : c.limit);
  }
}

TEST_F(WatchTest, InactivityCountsAcrossMidnight) {
  clock.Set({1994, 12, 21, 0, 0, 10});
  Int32 last = 23 * 3600 + 59 * 60 + 30;
  CheckTimeouts(last);  // 40 seconds, not a negative number
  EXPECT_EQ(line->sent, "");
  last = 0;
  CheckTimeouts(last);
  EXPECT_EQ(last, 10);  // an unset last activity is now
  // The last key at 23:58:00 and the check at 00:03:00: 300 seconds, past the limit of 240.
  clock.Set({1994, 12, 21, 0, 3, 0});
  last = 23 * 3600 + 58 * 60;
  EXPECT_EQ(ExitCodeOf([&] { CheckTimeouts(last); }), 0);
  EXPECT_TRUE(Sent("Keyboard timeout after 4.0 minutes . . .")) << line->sent;
}

TEST_F(WatchTest, FewerThanTwoMinutesLeftEndsTheSession) {
  Session.MinutesLeft = 2;
  CheckAfterIdle(0);
  EXPECT_EQ(line->sent, "");
  Session.MinutesLeft = 1;
  EXPECT_EQ(ExitCodeOf([&] { CheckAfterIdle(0); }), 0);
  EXPECT_TRUE(Sent("Sorry, but your time has expired!"));
  EXPECT_LT(clock.SleptMs(), 3000);  // no pause before the farewell
}

TEST_F(WatchTest, LinkIsResetInTheTwoWindowsOfALongPause) {
  for (bool reopens : {true, false}) {
    line->reopensOnReset = reopens;
    for (Int32 idle : {49, 50, 55, 56, 109, 110, 115, 116}) {
      SCOPED_TRACE(std::to_string(idle) + (reopens ? " serial device" : " descriptor"));
      int opens = line->opens;
      int closes = line->closes;
      std::int64_t slept = clock.SleptMs();
      CheckAfterIdle(idle);
      bool inWindow = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
      EXPECT_EQ(clock.SleptMs() - slept, inWindow ? 1978 : 0);  // Delay(2)
      // A device is closed and opened again; a descriptor the BBS handed down only waits.
      EXPECT_EQ(line->opens - opens, inWindow && reopens ? 1 : 0);
      EXPECT_EQ(line->closes - closes, inWindow && reopens ? 1 : 0);
      EXPECT_TRUE(ComIsOpen());
    }
  }
}

TEST_F(WatchTest, LocalSessionIsNeverReset) {
  Session.LocalMode = 1;
  Session.BaudRate = "LOCAL";
  CheckAfterIdle(52);
  EXPECT_EQ(clock.SleptMs(), 0);
}

TEST_F(WatchTest, ResetWithoutCarrierHandsOverToTheCarrierLoss) {
  line->carrier = false;
  EXPECT_EQ(ExitCodeOf([&] { CheckAfterIdle(50); }), 0);
  EXPECT_FALSE(Sent("Thank you"));
}

TEST_F(WatchTest, SessionGoingOnLocallyComesBackWithTheCarrier) {
  Session.HangupEndsSession = 0;
  line->carrier = false;
  GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
  ASSERT_EQ(Session.LocalMode, 1);
  ASSERT_EQ(Session.CarrierGone, 1);
  line->carrier = true;
  CheckAfterIdle(111);
  EXPECT_EQ(Session.LocalMode, 0);
  EXPECT_EQ(Session.CarrierGone, 0);
  EXPECT_TRUE(ComIsOpen());
  CallerTypes("back\r");
  GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
  EXPECT_EQ(Session.InputText, "back");
}

// A door that goes on without its caller and asks for input again and again, as a door's own
// loop does: each input returns within a second (no spinning, and the clock moves on), the idle
// time counts from the caller's last key, and the link reset at 50 idle seconds brings a caller
// whose carrier is back into the same input.
TEST_F(WatchTest, ADoorThatGoesOnWithoutItsCallerGetsThemBackAtTheReset) {
  Session.HangupEndsSession = 0;
  CallerTypes("hi\r");
  GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
  const std::int64_t lastKey = clock.MonotonicMs();
  clock.After(5000, [this] { line->carrier = false; });
  clock.After(30000, [this] { line->carrier = true; });
  CallerTypesAfter(60000, "back\r");
  const int opens = line->opens;
  int calls = 0;
  for (; calls < 1000; ++calls) {
    GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
    if (Session.CarrierGone == 0 && !Session.InputText.empty()) break;
  }
  EXPECT_EQ(Session.InputText, "back");
  EXPECT_EQ(Session.LocalMode, 0);
  // The resets of the first window: the first found the carrier, the others only reset the link.
  EXPECT_GE(line->opens - opens, 1);
  EXPECT_LE(line->opens - opens, 3);
  // About one input a second from the hang-up to the reset at 50 idle seconds.
  EXPECT_GE(calls, 40);
  EXPECT_LE(calls, 50);
  EXPECT_EQ(clock.MonotonicMs() - lastKey, 60000);
}

// Without the carrier back, the resets find none and the door is timed out as any idle caller is,
// with the drop file written back.
TEST_F(WatchTest, ADoorThatGoesOnWithoutItsCallerTimesOut) {
  std::filesystem::remove(dir.path() / "DOOR.SYS");
  Session.HangupEndsSession = 0;
  const Int32 start = SecondsOfDay();
  clock.After(5000, [this] { line->carrier = false; });
  const int opens = line->opens;
  int calls = 0;
  EXPECT_EQ(ExitCodeOf([&] {
              for (; calls < 1000; ++calls) GetInput(0, 0, 10, 0, 1, "", 0, 0, 1);
            }),
            0);
  EXPECT_GE(line->opens - opens, 2);  // a reset in each window
  EXPECT_LE(calls, 240);
  // The pass that sees 241 idle seconds, then the pause before the farewell.
  EXPECT_EQ(SecondsOfDay() - start, 243);
  EXPECT_TRUE(FileExists("DOOR.SYS"));
}

TEST_F(WatchTest, InputTimesOutAtIdle241WithTheDropFileWritten) {
  std::filesystem::remove(dir.path() / "DOOR.SYS");
  Int32 start = SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([] { GetInput(0, 0, 10, 0, 1, "", 0, 0, 1); }), 0);
  // The pass that sees 241 seconds, then the pause of 3 x 18 ticks (2.967 s).
  EXPECT_EQ(SecondsOfDay() - start, 243);
  EXPECT_TRUE(FileExists("DOOR.SYS"));
}

}  // namespace
}  // namespace lintel
