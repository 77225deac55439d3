// The telnet layer over a connection: decodes received bytes until one data byte is at hand.
#include "platform/telnet_transport.h"

namespace lintel {

bool TelnetTransport::Send(std::string_view bytes) {
  return connection_->Send(TelnetEncode(bytes));
}

bool TelnetTransport::ByteWaiting() {
  while (!next_ && connection_->ByteWaiting()) {
    next_ = decoder_.Feed(static_cast<unsigned char>(connection_->ReadByte()));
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
