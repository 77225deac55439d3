// A transport that recodes the bytes of another one (the telnet protocol, UTF-8): received bytes
// are decoded one at a time until a data byte is at hand, while the line itself (carrier, DTR,
// draining, polling, resets) stays the connection's.
#pragma once

#include <memory>
#include <optional>

#include "lintel/transport.h"

namespace lintel {

class TransportLayer : public Transport {
 public:
  explicit TransportLayer(std::unique_ptr<Transport> connection)
      : connection_(std::move(connection)) {}
  int ReadByte() final;
  bool ByteWaiting() final;
  // Drops the decoded byte not read yet and what the connection holds.
  void Flush() override;
  bool CarrierPresent() override { return connection_->CarrierPresent(); }
  void SetDtr(bool on) override { connection_->SetDtr(on); }
  void Drain() override { connection_->Drain(); }
  int PollFd() const override { return connection_->PollFd(); }
  bool ReopensOnReset() const override { return connection_->ReopensOnReset(); }

 protected:
  Transport& Connection() { return *connection_; }
  // One received byte; the data byte it completes, if any.
  virtual std::optional<unsigned char> Decode(unsigned char byte) = 0;

 private:
  std::unique_ptr<Transport> connection_;
  std::optional<unsigned char> next_;  // a decoded byte not read yet
};

}  // namespace lintel
