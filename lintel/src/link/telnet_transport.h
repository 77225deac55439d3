// A transport that speaks the telnet protocol over another one (LINTEL_LINK=telnet:N): it offers
// to echo and to suppress go-ahead when it starts, so that the client sends keys one at a time
// without echoing them; what is sent is encoded, and commands the caller's client sends are
// removed (and negotiation answered) before the door sees them.
#pragma once

#include <memory>
#include <string>

#include "link/telnet_codec.h"
#include "link/transport_layer.h"
#include "lintel/transport.h"

namespace lintel {

class TelnetTransport final : public TransportLayer {
 public:
  explicit TelnetTransport(std::unique_ptr<Transport> connection);
  bool Send(std::string_view bytes) override;

 private:
  // The negotiation's answers go out as they arise.
  void Decode(unsigned char byte, std::string& data) override;

  TelnetDecoder decoder_;
};

}  // namespace lintel
