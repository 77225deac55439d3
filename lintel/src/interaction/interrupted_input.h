// What sysop chat and the sysop's shell take from the input they interrupt and give back at
// their end: the local screen, the tracked cursor, the text typed so far and the input's
// one-shot "no new line" flag.
#pragma once

#include "lintel/screen_control.h"
#include "lintel/session.h"

namespace lintel {

class InterruptedInput {
 public:
  // Saves the local screen, CursorRow and CursorCol, InputText and SkipInputNewline. The flag
  // belongs to the interrupted input (a press-Enter prompt sets it): the inputs in between start
  // without it, so the first chat line ends with its new line and the prompt still ends without.
  InterruptedInput();
  // The press-Enter prompt, then the saved screen on both screens, the cursor where it stood
  // (at the caller's too), and the interrupted input's text and flag back.
  void Resume();

 private:
  SavedScreen screen_{};
  Int16 row_;
  Int16 col_;
  Text text_;
  Int16 skipInputNewline_;
};

}  // namespace lintel
