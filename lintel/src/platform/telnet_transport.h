// A transport that speaks the telnet protocol over another one (LINTEL_LINK=telnet:N): it offers
// to echo and to suppress go-ahead when it starts, so that the client sends keys one at a time
// without echoing them; what is sent is encoded, and commands the caller's client sends are
// removed (and negotiation answered) before the door sees them.
#pragma once

#include <memory>
#include <optional>

#include "lintel/transport.h"
#include "platform/telnet_codec.h"

namespace lintel {

class TelnetTransport final : public Transport {
 public:
  explicit TelnetTransport(std::unique_ptr<Transport> connection);
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool ByteWaiting() override;
  bool CarrierPresent() override { return connection_->CarrierPresent(); }
  void SetDtr(bool on) override { connection_->SetDtr(on); }
  void Flush() override;
  void Drain() override { connection_->Drain(); }
  int PollFd() const override { return connection_->PollFd(); }
  bool ReopensOnReset() const override { return false; }

 private:
  std::unique_ptr<Transport> connection_;
  TelnetDecoder decoder_;
  std::optional<unsigned char> next_;  // a decoded byte not read yet
};

}  // namespace lintel
