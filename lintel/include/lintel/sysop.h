// The sysop at the local keyboard: the function-key dispatch that GetInput hands every local
// key to, the local display switch, sysop chat, the sysop's shell and the repaint of a saved
// screen on both sides.
#pragma once

#include <cstdint>

#include "lintel/screen_control.h"
#include "lintel/session.h"

namespace lintel {

// What a sysop key asks of the waiting input.
enum class KeyOutcome {
  kContinue,   // go on waiting
  kFinish,     // the input finishes normally with InputText as the key set it (a game word)
  kReturnNow,  // the input returns at once, no new line (ESC in chat)
};

// Acts on the key code of one local key (time, level, flags, display, F8, chat, shell, legend).
KeyOutcome DispatchSysopKey(Int16 code);

// F9: the local display off, or on again with the status line.
void SwitchLocalDisplay();

// F10: chat between sysop and caller on a cleared screen until the sysop's ESC; the chat's
// minutes are given back to the caller, and the screen and the interrupted input come back.
void SysopChat();
// F5: the sysop's shell on the sysop's terminal; the caller is told and waits, and the screen
// and the interrupted input come back afterwards.
void SysopShell();
// Writes rows 1 to 23 of a saved screen to both screens, one ShowText per run of one colour.
void RepaintScreen(const SavedScreen& buffer);

}  // namespace lintel
