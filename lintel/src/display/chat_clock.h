// What the time accounting takes from a sysop chat while it runs: the whole clock minutes it has
// lasted so far, which are the caller's and never count against them, whether the chat ends by
// the sysop's ESC or the session ends inside it (the watch, the dump key, a hang-up). The chat
// runs the clock; the status line and the chat's end read it.
#pragma once

#include "lintel/session.h"

namespace lintel {

// The chat's clock, from the chat's first line to the minutes given back, or to the session's
// end inside the chat.
class RunningChat {
 public:
  RunningChat();
  ~RunningChat();
  RunningChat(const RunningChat&) = delete;
  RunningChat& operator=(const RunningChat&) = delete;
};

// Whole clock minutes since the running chat began (across midnight); 0 while no chat runs.
Int16 MinutesInChat();

}  // namespace lintel
