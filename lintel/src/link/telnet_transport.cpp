// The telnet layer over a connection: the door's offer at the start, data encoded on the way out,
// and the negotiation's answers sent as the decoder finds them.
#include "link/telnet_transport.h"

#include <string>

namespace lintel {

TelnetTransport::TelnetTransport(std::unique_ptr<Transport> connection)
    : TransportLayer(std::move(connection)) {
  Connection().Send(TelnetOffer());
}

bool TelnetTransport::Send(std::string_view bytes) {
  return Connection().Send(TelnetEncode(bytes));
}

std::optional<unsigned char> TelnetTransport::Decode(unsigned char byte) {
  std::optional<unsigned char> data = decoder_.Feed(byte);
  if (std::string replies = decoder_.TakeReplies(); !replies.empty()) Connection().Send(replies);
  return data;
}

}  // namespace lintel
