// Fuzz target for the node monitor's wire format, as either side receives it: any bytes are cut
// into frames without fault, each frame taking what its header says; a screen or changes frame
// that applies leaves the cursor on the screen, and what it changed encodes as changes that give
// the same screen again; a status that parses encodes back to itself.
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "monitor/monitor_wire.h"

namespace lintel::fuzz {
namespace {

using monitor::FrameType;

void CheckImage(const monitor::ScreenImage& image, std::string_view input) {
  if (image.cursorRow < 1 || image.cursorRow > LocalScreen::kRows || image.cursorCol < 1 ||
      image.cursorCol > LocalScreen::kCols)
    PropertyBroken("the cursor left the screen", input);
}

// A frame as the monitor or the door would take it.
void Take(const monitor::Frame& frame, monitor::ScreenImage& image, std::string_view input) {
  monitor::ScreenImage before = image;
  bool applied = false;
  if (frame.type == FrameType::kScreen) applied = monitor::ApplyScreen(frame.payload, image);
  if (frame.type == FrameType::kChanges) applied = monitor::ApplyChanges(frame.payload, image);
  if (!applied && image != before) PropertyBroken("a refused frame changed the screen", input);
  if (applied) {
    CheckImage(image, input);
    monitor::ScreenImage again = before;
    std::string changes = monitor::EncodeChanges(before, image);
    if (!changes.empty() &&
        !monitor::ApplyChanges(std::string_view(changes).substr(monitor::kHeaderSize), again))
      PropertyBroken("encoded changes do not apply", input);
    if (again != image) PropertyBroken("encoded changes give another screen", input);
  }
  if (frame.type == FrameType::kStatus) {
    std::optional<monitor::NodeStatus> status = monitor::ParseStatus(frame.payload);
    if (status && status->version == monitor::kWireVersion) {
      std::string encoded = monitor::EncodeStatus(*status);
      if (monitor::ParseStatus(std::string_view(encoded).substr(monitor::kHeaderSize)) != status)
        PropertyBroken("a status does not encode back to itself", input);
    }
  }
  if (frame.type == FrameType::kKey) monitor::ParseKey(frame.payload);
  if (frame.type == FrameType::kAttach) monitor::ParseAttach(frame.payload);
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  std::string_view rest = input;
  lintel::monitor::ScreenImage image;
  for (;;) {
    lintel::monitor::DecodeResult decoded = lintel::monitor::DecodeFrame(rest);
    if (decoded.result != lintel::monitor::Decoded::kFrame) break;
    if (decoded.used < lintel::monitor::kHeaderSize || decoded.used > rest.size() ||
        decoded.frame.payload.size() != decoded.used - lintel::monitor::kHeaderSize)
      PropertyBroken("a frame took what its header did not say", input);
    Take(decoded.frame, image, input);
    rest.remove_prefix(decoded.used);
  }
  return 0;
}
