// The telnet layer over a connection: the door's offer at the start, then received bytes
// decoded until one data byte is at hand, with the negotiation's answers sent as they arise.
#include "platform/telnet_transport.h"

#include <string>

namespace lintel {

TelnetTransport::TelnetTransport(std::unique_ptr<Transport> connection)
    : connection_(std::move(connection)) {
  connection_->Send(TelnetOffer());
}

bool TelnetTransport::Send(std::string_view bytes) {
  return connection_->Send(TelnetEncode(bytes));
}

bool TelnetTransport::ByteWaiting() {
  while (!next_ && connection_->ByteWaiting()) {
    next_ = decoder_.Feed(static_cast<unsigned char>(connection_->ReadByte()));
    if (std::string replies = decoder_.TakeReplies(); !replies.empty()) connection_->Send(replies);
  }
  return next_.has_value();
}

int TelnetTransport::ReadByte() {
  if (!ByteWaiting()) return -1;
  int byte = *next_;
  next_.reset();
  return byte;
}

void TelnetTransport::Flush() {
  next_.reset();
  connection_->Flush();
}

}  // namespace lintel
