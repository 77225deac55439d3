// A transport that recodes the bytes of another one (the telnet protocol, UTF-8, RLogin's control
// messages): received bytes are decoded one at a time until a data byte is at hand, while the line
// itself (carrier, DTR, draining, polling, resets) stays the connection's.
#pragma once

#include <memory>
#include <string>

#include "lintel/transport.h"

namespace lintel {

class TransportLayer : public Transport {
 public:
  explicit TransportLayer(std::unique_ptr<Transport> connection)
      : connection_(std::move(connection)) {}
  int ReadByte() final;
  bool ByteWaiting() final;
  // Drops the decoded bytes not read yet and what the connection holds.
  void Flush() override;
  bool CarrierPresent() override { return connection_->CarrierPresent(); }
  void SetDtr(bool on) override { connection_->SetDtr(on); }
  void Drain() override { connection_->Drain(); }
  int PollFd() const override { return connection_->PollFd(); }
  bool ReopensOnReset() const override { return connection_->ReopensOnReset(); }

 protected:
  Transport& Connection() { return *connection_; }
  // Takes one received byte and appends the data bytes it completes, if any, to `data`.
  virtual void Decode(unsigned char byte, std::string& data) = 0;

 private:
  std::unique_ptr<Transport> connection_;
  std::string decoded_;  // decoded bytes not read yet, from decodedAt_ on
  std::size_t decodedAt_ = 0;
};

}  // namespace lintel
