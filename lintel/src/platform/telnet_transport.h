// A transport that speaks the telnet protocol over another one (LINTEL_LINK=telnet:N): what is
// sent is encoded, and commands the caller's client sends are removed before the door sees them.
#pragma once

#include <memory>
#include <optional>

#include "lintel/transport.h"
#include "platform/telnet_codec.h"

namespace lintel {

class TelnetTransport final : public Transport {
 public:
  explicit TelnetTransport(std::unique_ptr<Transport> connection)
      : connection_(std::move(connection)) {}
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool ByteWaiting() override;
  bool CarrierPresent() override { return connection_->CarrierPresent(); }
  void SetDtr(bool on) override { connection_->SetDtr(on); }
  void Flush() override;
  int PollFd() const override { return connection_->PollFd(); }

 private:
  std::unique_ptr<Transport> connection_;
  TelnetDecoder decoder_;
  std::optional<unsigned char> next_;  // a decoded byte not read yet
};

}  // namespace lintel
