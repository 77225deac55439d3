// The transport over plain descriptors (standard input and output, an inherited socket or
// terminal). Reads never block: poll() says whether bytes wait, and they are read in blocks into
// a small buffer. The carrier test asks poll() for a hang-up without reading, as a modem's DCD
// drops while bytes are still in the buffer; end of file also counts.
#include "link/fd_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lintel {

namespace {

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Drops this process's hold on `fd` by putting /dev/null in its place, so the descriptor number
// is never handed to a later open (standard input and output must stay valid).
void Release(int fd) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) {
    close(fd);
    return;
  }
  if (null != fd) {
    dup2(null, fd);
    close(null);
  }
}

}  // namespace

FdTransport::FdTransport(int readFd, int writeFd, int sendStallLimitMs)
    : readFd_(readFd),
      writeFd_(writeFd),
      writeIsSocket_(IsSocket(writeFd)),
      sendStallLimitMs_(sendStallLimitMs) {
  MakeRaw(terminals_[0], readFd_);
  if (writeFd_ != readFd_ && !SameFile(writeFd_, readFd_)) MakeRaw(terminals_[1], writeFd_);
}

FdTransport::FdTransport(OwnedSocket socket) : FdTransport(socket.fd, socket.fd) {
  ownsDescriptor_ = true;
}

// A dropped connection left /dev/null in the socket's place, which is closed the same way.
FdTransport::~FdTransport() {
  if (ownsDescriptor_) close(readFd_);
}

// BBS software hands its doors a terminal in whatever mode it had, often cooked: left so, the
// caller's Ctrl-C or Ctrl-\ would end the door by a signal, Ctrl-S stop its output and every
// typed character be echoed. Output processing goes off as on a serial line, so that the caller
// gets exactly the bytes the door sends.
void FdTransport::MakeRaw(RawTerminal& terminal, int fd) {
  termios found{};
  if (tcgetattr(fd, &found) == 0) terminal.Hold(fd, RawLineSettings(found), found);
}

bool FdTransport::Send(std::string_view bytes) {
  if (closed_ || lost_) return false;
  if (!WriteAll(
          writeFd_, bytes, writeIsSocket_, [this] { return CarrierPresent(); },
          sendStallLimitMs_)) {
    lost_ = true;
  }
  return !lost_;
}

int FdTransport::ReadByte() {
  if (!ByteWaiting()) return -1;
  return buffer_[next_++];
}

bool FdTransport::ByteWaiting() {
  Fill();
  return next_ < end_;
}

bool FdTransport::CarrierPresent() {
  if (closed_ || lost_) return false;
  // A peer that shut its side (POLLRDHUP) or a terminal or pipe that hung up (POLLHUP).
  if (PollEvents(readFd_, POLLRDHUP, 0) & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
    lost_ = true;
    return false;
  }
  Fill();  // end of file on a descriptor that reports no hang-up
  return !lost_;
}

void FdTransport::SetDtr(bool on) {
  if (!on && !closed_) CloseConnection();
}

void FdTransport::Flush() {
  for (;;) {
    next_ = end_;  // drops what the buffer holds
    Fill();
    if (next_ == end_) return;
  }
}

void FdTransport::Drain() {
  if (closed_ || lost_) return;
  WaitUntilTaken(
      writeFd_, [this] { return CarrierPresent(); }, kDrainLimitMs);
}

// Bytes that came before a hang-up can still be read.
void FdTransport::Fill() {
  if (next_ < end_ || closed_) return;
  short events = PollEvents(readFd_, POLLIN, 0);
  if (events & (POLLERR | POLLNVAL)) {
    lost_ = true;
    return;
  }
  if (!(events & (POLLIN | POLLHUP))) return;
  ssize_t count = read(readFd_, buffer_.data(), buffer_.size());
  if (count > 0) {
    next_ = 0;
    end_ = static_cast<std::size_t>(count);
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    lost_ = true;
  }
}

// Ends the connection as a hang-up would: a socket is shut down for both sides, and every
// descriptor of this process that refers to the connection is released.
void FdTransport::CloseConnection() {
  for (RawTerminal& terminal : terminals_) terminal.Release();
  if (IsSocket(readFd_)) shutdown(readFd_, SHUT_RDWR);
  if (writeFd_ != readFd_ && writeIsSocket_) shutdown(writeFd_, SHUT_RDWR);
  for (int standard = 0; standard <= 2; ++standard) {
    if (standard != readFd_ && standard != writeFd_ && SameFile(standard, readFd_)) {
      Release(standard);
    }
  }
  if (writeFd_ != readFd_) Release(writeFd_);
  Release(readFd_);
  closed_ = true;
  next_ = end_ = 0;
}

}  // namespace lintel
