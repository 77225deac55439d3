// The sysop's status line and key legend on rows 24 and 25 of the local screen, and the
// framework's time accounting (MinutesUsed, MinutesLeft), recomputed on every update.
#pragma once

namespace lintel {

// Recomputes NowMinute, DoorMinutes, MinutesUsed and MinutesLeft; draws the status line when
// the local screen is on.
void UpdateStatusLine();
// Toggles between the key legend and the status line.
void ShowKeyHelp();

}  // namespace lintel
