// A transport carries bytes between the door and the caller: a serial device, standard input
// and output, or an inherited socket. The serial-link operations (serial_link.h) sit on one,
// chosen by the LINTEL_LINK setting; tests install a factory that hands out fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lintel/errors.h"
#include "lintel/session.h"

namespace lintel {

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends all bytes in order; false when the carrier is gone (hang-up, closed connection).
  virtual bool Send(std::string_view bytes) = 0;
  // The next received byte, or -1 when none waits. Never blocks.
  virtual int ReadByte() = 0;
  // True when a received byte waits.
  virtual bool ByteWaiting() = 0;
  // False once the caller is gone (DCD low, end of file, hang-up).
  virtual bool CarrierPresent() = 0;
  // Raises or drops DTR; a connection without modem lines is closed by dropping it.
  virtual void SetDtr(bool on) = 0;
  // Discards received bytes that were not read yet.
  virtual void Flush() = 0;
  // Waits until the caller's side has taken every byte sent, for a few seconds at most (see
  // kDrainLimitMs); at once when the carrier is gone. A transport that cannot tell returns.
  virtual void Drain() {}
  // A descriptor to wait on with poll() for received bytes, or -1.
  virtual int PollFd() const = 0;
  // Whether closing and opening again resets the line (a serial device). A connection the BBS
  // handed down as a descriptor is only paused and resumed by a reset: it cannot be opened
  // again, and closing it would lose what its protocol agreed.
  virtual bool ReopensOnReset() const { return true; }
};

// Opens the transport for `comPort` as LINTEL_LINK says, or when it is not set as the drop file's
// DropFileLink says (see docs/sysop-guide.md). Raises a run-time failure when it cannot be
// opened.
using TransportFactory = std::function<std::unique_ptr<Transport>(Int16 comPort)>;
std::unique_ptr<Transport> OpenTransport(Int16 comPort);
// Replaces how transports are opened (nullptr for the real ones).
void UseTransportFactory(TransportFactory factory);

// The serial device of a COM port: COM1-COM4 are /dev/ttyS0-/dev/ttyS3 and port n above 4 is
// /dev/ttyS(n-1); the standard UART base addresses 0x3F8, 0x2F8, 0x3E8 and 0x2E8 stand for
// COM1-COM4. Raises a run-time failure for a port below 1.
std::string SerialDeviceOf(Int16 comPort);

// Sets what opening the link raises while LINTEL_LINK is unset: the failure for a drop file that
// says the caller is remote but names no link the door can use, or nothing, and the drop file's
// link or COM port is opened as ever. The DOOR32.SYS reader sets it on every read. The failure
// waits for the link, so that the door's step for a caller it cannot reach (OnLinkFailure) runs
// first with the caller's record read.
void SetDropFileLinkFailure(std::optional<RuntimeError> failure);

// The serial device of the drop file's COM port when neither LINTEL_LINK nor the drop file names
// another link, nor the drop file says it names none (the link the door then opens), else
// nothing.
std::optional<std::string> DropFileSerialDevice(Int16 comPort);
// What a failure of that device tells the sysop: many BBSes write COM1 for every caller.
inline constexpr std::string_view kDropFilePortAdvice =
    "a caller on a socket or on standard I/O needs LINTEL_LINK";

// Whether writing to `fd` would reach the caller: it is the file the link is on (standard input or
// output for stdio, descriptor N for fd:N and telnet:N, the device a path names). BBS software
// that runs a door on a pseudo-terminal often gives it the door's standard error as well.
bool ReachesTheCaller(int fd);

// What an inherited descriptor is to the door: a socket or a terminal, either of which can carry
// a caller; the sysop's terminal (IsSysopTerminal), which never does; or anything else (not open,
// a pipe, a file).
enum class CallerDescriptor { kSocket, kTerminal, kSysopTerminal, kNone };
CallerDescriptor KindOfDescriptor(int fd);

// The door's standard input, output and error: a link on any of them (stdio, fd:N, telnet:N)
// puts the caller on the door's standard input and output.
inline constexpr int kLastStandardDescriptor = 2;

// The descriptor N of a link setting "fd:N"; nothing for a setting of another form. Raises a
// run-time failure when N is no descriptor number.
std::optional<int> DescriptorOfFdLink(const std::string& link);

// The link of a door server's RLogin connection on descriptor N ("rlogin:N"), which start-up sets
// in DropFileLink once it has taken the handshake there: window-size messages are taken out of the
// caller's bytes. It stands whatever LINTEL_LINK says.
inline constexpr std::string_view kRloginLinkPrefix = "rlogin:";

// Whether LINTEL_LINK (or the drop file's link) puts the caller on the door's standard input and
// output.
bool LinkUsesStdio();

}  // namespace lintel
