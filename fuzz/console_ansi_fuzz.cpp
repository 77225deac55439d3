// Fuzz target for the local screen's console device (its ANSI interpreter): the first input byte
// gives a piece length, the next two a scroll window, the rest is what the door writes. After
// any bytes the cursor is on the screen, and since the interpreter keeps its parse state from one
// write to the next, the bytes written in pieces leave the same screen as one write.
#include <cstdint>

#include "fuzz_harness.h"
#include "lintel/local_screen.h"

namespace lintel::fuzz {
namespace {

bool SameScreen(const LocalScreen& a, const LocalScreen& b) {
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    for (int col = 1; col <= LocalScreen::kCols; ++col)
      if (!(a.At(row, col) == b.At(row, col))) return false;
  return a.CursorRow() == b.CursorRow() && a.CursorCol() == b.CursorCol() &&
         a.ConsoleAttribute() == b.ConsoleAttribute() && a.BellCount() == b.BellCount();
}

bool CursorOnScreen(const LocalScreen& screen) {
  return screen.CursorRow() >= 1 && screen.CursorRow() <= LocalScreen::kRows &&
         screen.CursorCol() >= 1 && screen.CursorCol() <= LocalScreen::kCols;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  if (size < 3) return 0;
  std::string_view input = Bytes(data, size);
  std::string_view bytes = input.substr(3);
  std::size_t piece = 1 + data[0] % 16;
  lintel::LocalScreen whole;
  lintel::LocalScreen pieces;
  for (lintel::LocalScreen* screen : {&whole, &pieces})
    screen->SetScrollWindow(1 + data[1] % 25, 1 + data[2] % 25);
  whole.ConsoleWrite(bytes);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    pieces.ConsoleWrite(bytes.substr(at, piece));
    if (!CursorOnScreen(pieces)) PropertyBroken("the cursor left the screen", input);
  }
  if (!CursorOnScreen(whole)) PropertyBroken("the cursor left the screen", input);
  if (!SameScreen(whole, pieces))
    PropertyBroken("pieces leave another screen than one write", input);
  return 0;
}
