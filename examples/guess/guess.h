// The guessing game's procedure, run on the typed face of the Lintel framework.
#pragma once

namespace guess {

// Starts the session, offers the caller the Top Ten, plays rounds of the game (a number from 1 to
// 100 in at most ten guesses), adds each won round to the high-score file all nodes share and
// shows the Top Ten with it, and returns the caller to the BBS. Never returns.
[[noreturn]] void GuessMain();

}  // namespace guess
