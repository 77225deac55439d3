// The decoding loop the recoding layers share: bytes of the connection fed to the layer's decoder
// until a data byte is at hand (or a few thousand gave none), kept until they are read.
#include "link/transport_layer.h"

namespace lintel {

namespace {

// At most this many received bytes are decoded in one look for a data byte: a caller who sends
// nothing but protocol (a flood of telnet commands) cannot keep the input routine from its watch
// and its limits for longer than that takes. The rest waits for the next look.
constexpr int kMostBytesPerLook = 4096;

}  // namespace

bool TransportLayer::ByteWaiting() {
  if (decodedAt_ == decoded_.size()) {
    decoded_.clear();
    decodedAt_ = 0;
  }
  for (int looked = 0; decoded_.empty() && looked < kMostBytesPerLook && connection_->ByteWaiting();
       ++looked)
    Decode(static_cast<unsigned char>(connection_->ReadByte()), decoded_);
  return decodedAt_ < decoded_.size();
}

int TransportLayer::ReadByte() {
  if (!ByteWaiting()) return -1;
  return static_cast<unsigned char>(decoded_[decodedAt_++]);
}

void TransportLayer::Flush() {
  decoded_.clear();
  decodedAt_ = 0;
  connection_->Flush();
}

}  // namespace lintel
