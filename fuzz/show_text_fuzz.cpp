// Fuzz target for ShowText and the colour-code markup it renders: the first ten input bytes
// choose the switches, colours, position and options, the rest is the text. Both renderings come
// out without fault, the plain one never longer than the text, and ShowText leaves the tracked
// cursor and the local screen's cursor on the screen.
#include <cstdint>

#include "fuzz_harness.h"
#include "lintel/colour_codes.h"
#include "lintel/console.h"
#include "lintel/output.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"

namespace lintel::fuzz {
namespace {

constexpr std::size_t kSettings = 10;

Int16 Switch(std::uint8_t bit) {
  return bit ? kOn : 0;
}

// A small signed number: mostly in range, sometimes just outside it.
Int16 Small(std::uint8_t byte, int range) {
  return static_cast<Int16>(byte % (range + 4) - 2);
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel;
  using namespace lintel::fuzz;
  if (size < kSettings) return 0;
  std::string_view input = Bytes(data, size);
  Text text(input.substr(kSettings));
  std::uint8_t flags = data[0];
  Int16 fg = Small(data[1], 32);
  Int16 bg = Small(data[2], 8);
  Int16 blink = Switch(flags & 1);
  Int16 raw = Switch(flags & 2);

  Renderings rendered = RenderColourCodes(text, fg, bg, blink, raw);
  if (rendered.plain.size() > text.size())
    PropertyBroken("the plain rendering is longer than the text", input);

  ResetFramework();
  Session.LocalMode = flags & 4 ? 1 : 0;
  Session.ScreenOn = Switch(flags & 8);
  Session.AnsiOn = Switch(flags & 16);
  Session.ColourOn = Switch(flags & 32);
  Session.RawText = raw;
  Session.CursorRow = Small(data[3], 25);
  Session.CursorCol = Small(data[4], 80);
  if (Session.LocalMode == 0) ComOpen(1, 0, 8, 0, 0, kRtsCts);
  ShowText(text, fg, bg, blink, flags & 64 ? 1 : 0, Small(data[5], 25), Small(data[6], 80),
           data[7] % 3, data[8] % 3 - 1 == 0 ? 1 : 0, static_cast<Int16>(data[9] % 3 - 1));
  if (Session.CursorRow < 1 || Session.CursorRow > 23 || Session.CursorCol < 1 ||
      Session.CursorCol > 80)
    PropertyBroken("the tracked cursor left the screen", input);
  if (Screen().CursorRow() < 1 || Screen().CursorRow() > LocalScreen::kRows ||
      Screen().CursorCol() < 1 || Screen().CursorCol() > LocalScreen::kCols)
    PropertyBroken("the local cursor left the screen", input);
  ComClose();
  return 0;
}
