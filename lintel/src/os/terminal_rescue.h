// The terminals whose modes the door changed (the caller's terminal, the sysop's screen), put back
// when a fatal signal ends the program before the door can put them back itself: a crash, or a
// stop signal the door does not handle. One mechanism serves every terminal.
#pragma once

#include <termios.h>

#include <string_view>

namespace lintel {

// Holds a terminal's modes for the rescue while the object lives. The first hold installs the
// rescue on every fatal signal that still has its default action (a signal the program handles
// itself is left to it); the last one lets go puts those actions back. The rescue puts every held
// terminal back, then ends the program by the signal as it would have ended.
class TerminalRescue {
 public:
  // `modes` are what `fd` gets back.
  TerminalRescue(int fd, const termios& modes);
  ~TerminalRescue();
  TerminalRescue(const TerminalRescue&) = delete;
  TerminalRescue& operator=(const TerminalRescue&) = delete;

  // Bytes written to the terminal after its modes are back (curses' way back to the normal
  // screen); long ones are cut short.
  void SetRestoreBytes(std::string_view bytes);

 private:
  int slot_;
};

}  // namespace lintel
