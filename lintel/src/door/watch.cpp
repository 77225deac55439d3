// The inactivity and time watch that GetInput runs on every pass: a caller who typed nothing for
// longer than the door's limit, or whose time is used up, is handed back to the BBS with the
// farewell; and at two points of a long pause the link to the caller is reset, which also brings
// back a session that went on locally after its carrier was lost, once the carrier is there.
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/numbers.h"
#include "lintel/output.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

constexpr Int32 kSecondsPerDay = 86400;
// Limits below a minute are taken for a mistake and replaced.
constexpr Int16 kShortestIdleLimit = 60;
constexpr Int16 kIdleLimitForShortOnes = 300;
constexpr Int16 kFewestMinutesLeft = 2;
constexpr Int16 kResetPauseSeconds = 2;

// "Keyboard timeout after 4.0 minutes . . .": whole minutes with a sign position, then the
// remaining seconds as hundredths of a minute.
Text TimeoutLine(Int16 idleLimit) {
  return "Keyboard timeout after" + SignedNumberText(idleLimit / 60) + "." +
         NumberText((idleLimit % 60) * 100 / 60) + " minutes . . .";
}

bool InResetWindow(Int32 idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// Closes and opens the link again, as start-up opened it; the carrier decides how it goes on.
void ResetLink() {
  DisableCarrierLostEvent();
  ComReset(Session.ComPort, Session.IrqNumber, 8, 0, 0, kRtsCts, kResetPauseSeconds);
  if (ComCarrierLost() == 0) {
    CarrierLostEvent(HandleCarrierLoss);
    EnableCarrierLostEvent();
    Session.LocalMode = 0;
    // The caller is back: GetInput waits for input again instead of returning at once.
    Session.CarrierGone = 0;
    return;
  }
  HandleCarrierLoss();
}

}  // namespace

void CheckTimeouts(Int32& lastActivity) {
  if (lastActivity < 1) lastActivity = SecondsOfDay();
  Int32 idle = SecondsOfDay() - lastActivity;
  if (idle < 0) idle += kSecondsPerDay;
  if (Session.IdleLimit < kShortestIdleLimit) Session.IdleLimit = kIdleLimitForShortOnes;

  if (idle > Session.IdleLimit) {
    NewLines(2);
    ShowText(TimeoutLine(Session.IdleLimit), 12, 0, 0, 1, 0, 0, 1, 1, 0);
    Delay(3);
    EndSession("Y");
  }
  if (Session.MinutesLeft < kFewestMinutesLeft) {
    NewLines(1);
    ShowText("Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    EndSession("Y");
  }
  Screen().Locate(Session.CursorRow, Session.CursorCol);
  bool localSession = Session.LocalMode != 0 && Session.BaudRate == "LOCAL";
  if (InResetWindow(idle) && !localSession) ResetLink();
}

}  // namespace lintel
