// The transport over a serial device (a modem on /dev/ttyS0, /dev/ttyUSB0, ...) or a terminal
// such as a pseudo-terminal. Opening raises DTR and RTS and puts the device into raw mode with
// RTS/CTS flow control, speed and character format as found; closing puts the settings back but
// never hangs up. A send that gets no byte out for `sendStallLimitMs` (CTS held low, or a
// terminal nobody reads) counts the carrier as gone.
#pragma once

#include <termios.h>

#include <string>

#include "lintel/transport.h"
#include "os/descriptor_io.h"
#include "os/raw_terminal.h"

namespace lintel {

class SerialTransport final : public Transport {
 public:
  // Raises the run-time failure for the system's error when the device cannot be opened.
  explicit SerialTransport(const std::string& device, int sendStallLimitMs = kSendStallLimitMs);
  ~SerialTransport() override;
  SerialTransport(const SerialTransport&) = delete;
  SerialTransport& operator=(const SerialTransport&) = delete;

  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool ByteWaiting() override;
  bool CarrierPresent() override;
  void SetDtr(bool on) override;
  void Flush() override;
  void Drain() override;
  int PollFd() const override { return fd_; }

 private:
  void Restore();
  void Close();

  int fd_ = -1;
  int sendStallLimitMs_;
  RawTerminal terminal_;
  // A device without modem lines (a pseudo-terminal) has no DCD and no DTR.
  bool hasModemLines_ = false;
  int savedLines_ = 0;
  bool lost_ = false;
};

// The raw-mode settings for a device found with `found`: the raw line discipline
// (RawLineSettings), RTS/CTS flow control, no hang-up on close; speed, character size, parity and
// stop bits stay. CLOCAL is cleared only when the device has modem
// lines, so that the kernel notices a lost carrier.
termios RawSettings(const termios& found, bool hasModemLines);

}  // namespace lintel
