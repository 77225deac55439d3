// The UTF-8 layer over a connection: what is sent is encoded whole, in one send; received bytes
// are decoded until one code page 437 byte is at hand, a sequence split between reads held in
// the decoder. Also the LINTEL_CHARSET setting that asks for it.
#include "platform/utf8_transport.h"

#include <cstdlib>
#include <string>

#include "lintel/errors.h"

namespace lintel {

bool Utf8Transport::Send(std::string_view bytes) {
  return connection_->Send(Utf8Encode(bytes));
}

bool Utf8Transport::ByteWaiting() {
  while (!next_ && connection_->ByteWaiting()) {
    next_ = decoder_.Feed(static_cast<unsigned char>(connection_->ReadByte()));
  }
  return next_.has_value();
}

int Utf8Transport::ReadByte() {
  if (!ByteWaiting()) return -1;
  int byte = *next_;
  next_.reset();
  return byte;
}

void Utf8Transport::Flush() {
  next_.reset();
  decoder_.Reset();
  connection_->Flush();
}

std::unique_ptr<Transport> InCallersCharset(std::unique_ptr<Transport> connection) {
  const char* setting = std::getenv("LINTEL_CHARSET");
  std::string charset = setting ? setting : "";
  if (charset.empty() || charset == "cp437") return connection;
  if (charset == "utf8") return std::make_unique<Utf8Transport>(std::move(connection));
  RaiseError(kDeviceUnavailable, 0, "LINTEL_CHARSET=" + charset + ": expected cp437 or utf8");
}

}  // namespace lintel
