// The telnet layer over a connection: the door's offer at the start, data encoded on the way out,
// and the negotiation's answers sent as the decoder finds them.
#include "link/telnet_transport.h"

#include <optional>
#include <string>

namespace lintel {

TelnetTransport::TelnetTransport(std::unique_ptr<Transport> connection)
    : TransportLayer(std::move(connection)) {
  Connection().Send(TelnetOffer());
}

bool TelnetTransport::Send(std::string_view bytes) {
  return Connection().Send(TelnetEncode(bytes));
}

void TelnetTransport::Decode(unsigned char byte, std::string& data) {
  if (std::optional<unsigned char> decoded = decoder_.Feed(byte))
    data += static_cast<char>(*decoded);
  if (std::string replies = decoder_.TakeReplies(); !replies.empty()) Connection().Send(replies);
}

}  // namespace lintel
