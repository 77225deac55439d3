// Placeholder: replaced by screen control.
#include "lintel/screen_control.h"
#include "lintel/errors.h"
namespace lintel {
void ClearScreen(Int16) { RaiseError(kIllegalFunctionCall); }
void ClearToEol(Int16, Int16, Int16) { RaiseError(kIllegalFunctionCall); }
void ScreenSave(SavedScreen&, Int16, Int16) { RaiseError(kIllegalFunctionCall); }
void ShowBanner(const Text&, const Text&, Int16, Int16, Int16) { RaiseError(kIllegalFunctionCall); }
const std::array<std::uint8_t, 8>& BannerGlyph(std::uint8_t) { RaiseError(kIllegalFunctionCall); }
Int16 PackAttribute(Int16, Int16) { RaiseError(kIllegalFunctionCall); }
void UnpackAttribute(Int16, Int16&, Int16&) { RaiseError(kIllegalFunctionCall); }
void LocalBackspace(Int16&, Int16&) { RaiseError(kIllegalFunctionCall); }
void ShowErrorBanner(Int16) { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
