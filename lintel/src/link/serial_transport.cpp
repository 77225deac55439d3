// The transport over a serial device through termios. DCD and DTR are the modem lines read by
// TIOCMGET and set by TIOCMBIS/TIOCMBIC; a device without modem lines (TIOCMGET fails, as on a
// pseudo-terminal) loses its carrier when the other side hangs up. Received bytes wait in the
// kernel's buffer; the transport keeps none of its own.
#include "link/serial_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lintel/errors.h"

namespace lintel {

termios RawSettings(const termios& found, bool hasModemLines) {
  termios raw = RawLineSettings(found);
  raw.c_cflag |= CREAD | CRTSCTS;
  raw.c_cflag &= ~HUPCL;
  if (hasModemLines) raw.c_cflag &= ~CLOCAL;
  return raw;
}

SerialTransport::SerialTransport(const std::string& device, int sendStallLimitMs)
    : sendStallLimitMs_(sendStallLimitMs) {
  auto fail = [&](const char* what) {
    int err = errno;
    if (fd_ >= 0) close(fd_);
    RaiseError(ErrorCodeForErrno(err), 0,
               "serial device " + device + ": " + what + ": " + std::strerror(err));
  };
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) fail("cannot open");
  termios found{};
  if (tcgetattr(fd_, &found) != 0) fail("not a terminal");
  hasModemLines_ = ioctl(fd_, TIOCMGET, &savedLines_) == 0;
  // Closing must not hang up, so HUPCL stays off when the settings go back.
  termios back = found;
  back.c_cflag &= ~HUPCL;
  if (!terminal_.Hold(fd_, RawSettings(found, hasModemLines_), back)) fail("cannot set raw mode");
  int raised = TIOCM_DTR | TIOCM_RTS;
  if (hasModemLines_) ioctl(fd_, TIOCMBIS, &raised);
}

SerialTransport::~SerialTransport() {
  Close();
}

bool SerialTransport::Send(std::string_view bytes) {
  if (!CarrierPresent()) return false;
  if (!WriteAll(
          fd_, bytes, false, [this] { return CarrierPresent(); }, sendStallLimitMs_)) {
    lost_ = true;
  }
  return !lost_;
}

int SerialTransport::ReadByte() {
  if (fd_ < 0) return -1;
  unsigned char byte;
  ssize_t count = read(fd_, &byte, 1);
  if (count == 1) return byte;
  // A hung-up terminal reads as end of file or fails with EIO.
  if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lost_ = true;
  return -1;
}

bool SerialTransport::ByteWaiting() {
  int waiting = 0;
  return fd_ >= 0 && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool SerialTransport::CarrierPresent() {
  if (fd_ < 0 || lost_) return false;
  if (hasModemLines_) {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) lost_ = true;
    return !lost_ && (lines & TIOCM_CD);
  }
  if (PollEvents(fd_, 0, 0) & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
  return !lost_;
}

// Drops or raises DTR; a device without modem lines can only be hung up by closing it.
void SerialTransport::SetDtr(bool on) {
  if (fd_ < 0) return;
  if (hasModemLines_) {
    int dtr = TIOCM_DTR;
    ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &dtr);
  } else if (!on) {
    Close();
  }
}

void SerialTransport::Flush() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

// The queue of a serial device empties as the UART sends (or the flow control lets it).
void SerialTransport::Drain() {
  if (!CarrierPresent()) return;
  WaitUntilTaken(
      fd_, [this] { return CarrierPresent(); }, kDrainLimitMs);
}

// Puts back the settings as found, except that closing must not hang up (HUPCL stays off) and
// DTR stays as last set; RTS goes back as found.
void SerialTransport::Restore() {
  terminal_.Release();
  int rts = TIOCM_RTS;
  if (hasModemLines_ && !(savedLines_ & TIOCM_RTS)) ioctl(fd_, TIOCMBIC, &rts);
}

void SerialTransport::Close() {
  if (fd_ < 0) return;
  Restore();
  close(fd_);
  fd_ = -1;
}

}  // namespace lintel
