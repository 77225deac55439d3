// The decoding loop the recoding layers share: bytes of the connection fed to the layer's decoder
// until one data byte is at hand (or a few thousand gave none), kept until it is read.
#include "link/transport_layer.h"

namespace lintel {

namespace {

// At most this many received bytes are decoded in one look for a data byte: a caller who sends
// nothing but protocol (a flood of telnet commands) cannot keep the input routine from its watch
// and its limits for longer than that takes. The rest waits for the next look.
constexpr int kMostBytesPerLook = 4096;

}  // namespace

bool TransportLayer::ByteWaiting() {
  for (int looked = 0; !next_ && looked < kMostBytesPerLook && connection_->ByteWaiting(); ++looked)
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
