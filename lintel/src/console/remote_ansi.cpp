// DetectAnsi: the caller's terminal is asked for its cursor position (the ANSI device status
// report); an answer that has begun within two seconds turns AnsiOn on.
#include "lintel/remote_ansi.h"

#include "lintel/clock.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

constexpr std::string_view kCursorPositionRequest = " \x1b[6n";  // a blank first, as always
constexpr Int16 kAnswerSeconds = 2;

}  // namespace

void DetectAnsi() {
  if (Session.LocalMode == 1) {
    Session.AnsiOn = kOn;
    return;
  }
  ComFlush();
  SendToCaller(kCursorPositionRequest);
  Delay(kAnswerSeconds);
  // The answer is ESC "[" row ";" column "R": its "[" is enough. Whatever the caller typed
  // before it is thrown away with it; a late answer stays for the next input.
  while (ComCharReady() == 1) {
    if (ComReadByte() == '[') {
      Session.AnsiOn = kOn;
      ComFlush();
      return;
    }
  }
  ServiceCarrierLost();
}

}  // namespace lintel
