// The inactivity and time watch: the idle limit and its floor, midnight, time used up, and the
// link reset in its two windows on each kind of link, including the way back from a session
// that went on locally after a carrier loss.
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
    if (c.limit < 60) {
      EXPECT_EQ(Session.IdleLimit, 300);
    }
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
