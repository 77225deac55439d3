// How the last GetInput ended, kept for the typed face, which tells a door how its input ended
// without the door reading InputText (where a time-out's "-1" looks like a caller's "-1").
#pragma once

namespace lintel {

enum class InputEnding {
  kEnter,       // a carriage return from either side
  kMaxLength,   // the text reached its maximum length with the automatic return
  kGameWord,    // a game word (InputText ends with it)
  kTimeLimit,   // the input's own time limit ran out
  kChatEscape,  // the sysop's ESC ended a line of the chat's own input
  kCallerGone,  // the carrier went while the door goes on without the caller
};

// How the last GetInput that returned ended (kEnter before the first).
InputEnding LastInputEnding();

}  // namespace lintel
