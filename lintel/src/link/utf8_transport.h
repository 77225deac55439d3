// A transport for a caller whose terminal speaks UTF-8 (LINTEL_CHARSET=utf8), over another one:
// the door's code page 437 bytes are sent as UTF-8, and the UTF-8 the caller types reaches the
// door as code page 437 bytes, characters the code page lacks and malformed bytes left out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/transport_layer.h"
#include "link/utf8_codec.h"
#include "lintel/transport.h"

namespace lintel {

class Utf8Transport final : public TransportLayer {
 public:
  using TransportLayer::TransportLayer;
  bool Send(std::string_view bytes) override;
  void Flush() override;

 private:
  void Decode(unsigned char byte, std::string& data) override {
    if (std::optional<unsigned char> decoded = decoder_.Feed(byte))
      data += static_cast<char>(*decoded);
  }

  Utf8Decoder decoder_;
};

// `connection` in the caller's character set as LINTEL_CHARSET names it: "cp437" (or unset) as
// it is, "utf8" in a Utf8Transport. Raises a run-time failure for any other setting.
std::unique_ptr<Transport> InCallersCharset(std::unique_ptr<Transport> connection);

}  // namespace lintel
