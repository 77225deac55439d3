// Raw mode on a terminal and its exact way back, joined to the fatal-signal rescue.
#include "os/raw_terminal.h"

#include <cerrno>

namespace lintel {

termios RawLineSettings(const termios& found) {
  termios raw = found;
  raw.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool RawTerminal::Hold(int fd, const termios& settings, const termios& back) {
  Release();
  // Held for the rescue first, so that no moment passes with the terminal changed unguarded.
  rescue_.emplace(fd, back);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    int err = errno;  // for the caller's message
    rescue_.reset();
    errno = err;
    return false;
  }
  fd_ = fd;
  back_ = back;
  return true;
}

void RawTerminal::Release() {
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &back_);
  rescue_.reset();
  fd_ = -1;
}

}  // namespace lintel
