// The RLogin layer over a connection (the link "rlogin:N" that a door server's start-up sets once
// it has taken the handshake): what is sent goes as it is, and the window-size messages a client
// sends are taken out of the caller's bytes before the door sees them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/rlogin_handshake.h"
#include "link/transport_layer.h"
#include "lintel/transport.h"

namespace lintel {

class RloginTransport final : public TransportLayer {
 public:
  using TransportLayer::TransportLayer;
  bool Send(std::string_view bytes) override { return Connection().Send(bytes); }
  // The caller's window as the client last reported it, if it did.
  const std::optional<RloginWindowSize>& WindowSize() const { return filter_.windowSize(); }

 private:
  void Decode(unsigned char byte, std::string& data) override { filter_.Feed(byte, data); }

  RloginControlFilter filter_;
};

}  // namespace lintel
