// What the carrier-lost notification runs: the session ends, or, when the door set
// HangupEndsSession to 0, it goes on locally without the link.
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

// Tells the sysop, on the local console only, why the door is going back to the BBS.
void ShowCarrierLost() {
  ClearScreen(0);
  LocalScreen& screen = Screen();
  screen.SetColour(12, 0);
  screen.Locate(10, 20);
  screen.Print("Carrier lost ...");
  screen.SetColour(11, 0);
  screen.Print(" Loading " + Session.BbsName);
  screen.LineEnd();
  PresentScreen();
}

}  // namespace

void HandleCarrierLoss() {
  if (Session.HangupEndsSession == 0) {
    Session.CarrierGone = 1;
    Session.LocalMode = 1;
    ComClose();
    return;
  }
  if (Session.ScreenOn == kOn) ShowCarrierLost();
  EndSession("N");
}

}  // namespace lintel
