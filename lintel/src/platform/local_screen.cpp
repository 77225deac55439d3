// Placeholder: replaced by the local screen model.
#include "lintel/local_screen.h"
namespace lintel {
LocalScreen::LocalScreen() = default;
Cell LocalScreen::At(int, int) const { return {}; }
std::string LocalScreen::RowText(int) const { return {}; }
void LocalScreen::SetCursorVisible(bool) {}
void LocalScreen::Bell() {}
void LocalScreen::Locate(int, int) {}
void LocalScreen::SetColour(int, int) {}
void LocalScreen::Print(std::string_view) {}
void LocalScreen::LineEnd() {}
void LocalScreen::SetScrollWindow(int, int) {}
void LocalScreen::Clear() {}
void LocalScreen::PutCell(int, int, std::uint8_t, std::uint8_t) {}
void LocalScreen::Teletype(std::uint8_t) {}
void LocalScreen::ConsoleWrite(std::string_view) {}
}  // namespace lintel
