// A terminal the caller is on, held in raw mode while the link is open: the raw line discipline
// that serial devices and terminals handed down as descriptors share, and the hold that puts the
// terminal's settings back when the link closes or a fatal signal ends the program.
#pragma once

#include <termios.h>

#include <optional>

#include "os/terminal_rescue.h"

namespace lintel {

// The line discipline of raw mode on top of `found`: no echo, no line editing, no signals,
// XON/XOFF or CR/LF changes from typed characters, no output processing (the door writes its own
// CR LF), reads of single bytes. The hardware settings (c_cflag: speed, character format, flow
// control, modem control) stay as found.
termios RawLineSettings(const termios& found);

// Holds a terminal in other settings until Release (or destruction), which puts back the
// settings given for that; so does the fatal-signal rescue meanwhile.
class RawTerminal {
 public:
  RawTerminal() = default;
  ~RawTerminal() { Release(); }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // Sets `fd` to `settings`, to be put back to `back`; false, with nothing held, when it cannot.
  bool Hold(int fd, const termios& settings, const termios& back);
  void Release();

 private:
  int fd_ = -1;
  termios back_{};
  std::optional<TerminalRescue> rescue_;
};

}  // namespace lintel
