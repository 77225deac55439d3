// What sysop chat and the sysop's shell take from the input they interrupt and give back at
// their end: the local screen, the tracked cursor and the text typed so far.
#pragma once

#include "lintel/screen_control.h"
#include "lintel/session.h"

namespace lintel {

class InterruptedInput {
 public:
  // Saves the local screen, CursorRow and CursorCol, and InputText.
  InterruptedInput();
  // The press-Enter prompt, then the saved screen on both screens, the cursor where it stood
  // (at the caller's too) and the interrupted input's text back.
  void Resume();

 private:
  SavedScreen screen_{};
  Int16 row_;
  Int16 col_;
  Text text_;
};

}  // namespace lintel
