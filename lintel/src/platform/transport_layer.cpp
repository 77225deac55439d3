// The decoding loop the recoding layers share: bytes of the connection fed to the layer's decoder
// until one data byte is at hand, kept until it is read.
#include "platform/transport_layer.h"

namespace lintel {

bool TransportLayer::ByteWaiting() {
  while (!next_ && connection_->ByteWaiting())
    next_ = Decode(static_cast<unsigned char>(connection_->ReadByte()));
  return next_.has_value();
}

int TransportLayer::ReadByte() {
  if (!ByteWaiting()) return -1;
  int byte = *next_;
  next_.reset();
  return byte;
}

void TransportLayer::Flush() {
  next_.reset();
  connection_->Flush();
}

}  // namespace lintel
