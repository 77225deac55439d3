// What the time accounting takes from a sysop chat while it runs: the whole clock minutes it has
// lasted so far, which are the caller's and never count against them, whether the chat ends by
// the sysop's ESC or the session ends inside it (the watch, the dump key, a hang-up).
#pragma once

#include "lintel/session.h"

namespace lintel {

// Whole clock minutes since the running chat began (across midnight); 0 while no chat runs.
Int16 MinutesInChat();

}  // namespace lintel
