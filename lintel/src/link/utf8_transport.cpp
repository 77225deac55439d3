// The UTF-8 layer over a connection: what is sent is encoded whole, in one send; a sequence
// split between reads is held in the decoder. Also the LINTEL_CHARSET setting that asks for it.
#include "link/utf8_transport.h"

#include <cstdlib>
#include <string>

#include "lintel/errors.h"

namespace lintel {

bool Utf8Transport::Send(std::string_view bytes) {
  return Connection().Send(Utf8Encode(bytes));
}

// A sequence half read goes with the bytes not read yet.
void Utf8Transport::Flush() {
  decoder_.Reset();
  TransportLayer::Flush();
}

std::unique_ptr<Transport> InCallersCharset(std::unique_ptr<Transport> connection) {
  const char* setting = std::getenv("LINTEL_CHARSET");
  std::string charset = setting ? setting : "";
  if (charset.empty() || charset == "cp437") return connection;
  if (charset == "utf8") return std::make_unique<Utf8Transport>(std::move(connection));
  RaiseError(kDeviceUnavailable, 0, "LINTEL_CHARSET=" + charset + ": expected cp437 or utf8");
}

}  // namespace lintel
