// The sysop's status line and key legend on rows 24 and 25 of the local screen, the notices that
// stand over them for a while, and the framework's time accounting (MinutesUsed, MinutesLeft),
// recomputed on every update.
#pragma once

#include <string_view>

namespace lintel {

// Recomputes NowMinute, DoorMinutes, MinutesUsed and MinutesLeft; draws the status line when
// the local screen is on.
void UpdateStatusLine();
// Recomputes the same without drawing anything: the minutes as of now.
void UpdateTimeAccounting();
// Toggles between the key legend and the status line.
void ShowKeyHelp();
// A notice for the sysop about the door itself (its node monitor socket, say), white on red
// over rows 24 and 25 of the local screen: it stands there for 30 seconds, every redraw of the
// status line meanwhile (a clear of the screen, the half-minute refresh) drawing it again, so
// that the door's next clear does not take it away. It is drawn on the model only, shown by the
// next present. With no sysop's terminal it also goes to standard error as one line after the
// door's name, unless standard error is the caller's link.
void ShowStatusNotice(std::string_view text);
// No notice stands any more (program start, tests).
void ForgetStatusNotice();

}  // namespace lintel
