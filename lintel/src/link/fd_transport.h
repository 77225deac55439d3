// The transport over plain descriptors: standard input and output, or a socket or terminal the
// BBS passed down. The caller is gone at end of file, on a hang-up or a broken connection, seen
// at once even while received bytes still wait to be read; dropping DTR closes the connection.
// A terminal is in raw mode while the transport lives and gets its settings back exactly after.
// The descriptors are otherwise left open, so the link can be opened on them again, unless the
// transport owns its socket (one the door connected itself), which it closes at the end. A send
// that gets no byte out for `sendStallLimitMs` counts the caller as gone.
#pragma once

#include <array>
#include <cstddef>

#include "lintel/transport.h"
#include "os/descriptor_io.h"
#include "os/raw_terminal.h"

namespace lintel {

// A socket the transport is to close when it ends.
struct OwnedSocket {
  int fd;
};

class FdTransport final : public Transport {
 public:
  FdTransport(int readFd, int writeFd, int sendStallLimitMs = kSendStallLimitMs);
  explicit FdTransport(OwnedSocket socket);
  ~FdTransport() override;
  FdTransport(const FdTransport&) = delete;
  FdTransport& operator=(const FdTransport&) = delete;
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool ByteWaiting() override;
  bool CarrierPresent() override;
  void SetDtr(bool on) override;
  void Flush() override;
  void Drain() override;
  int PollFd() const override { return closed_ ? -1 : readFd_; }
  bool ReopensOnReset() const override { return false; }

 private:
  // Puts `fd` in raw mode when it is a terminal.
  void MakeRaw(RawTerminal& terminal, int fd);
  // Reads what has arrived into the buffer when it is empty; notes end of file and errors.
  void Fill();
  void CloseConnection();

  int readFd_;
  int writeFd_;
  bool writeIsSocket_;
  int sendStallLimitMs_;
  bool ownsDescriptor_ = false;
  bool lost_ = false;
  bool closed_ = false;
  // The terminals of the read and the write descriptor (one when they are the same terminal).
  std::array<RawTerminal, 2> terminals_;
  std::array<unsigned char, 512> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace lintel
