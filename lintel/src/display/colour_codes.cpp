// Placeholder: replaced by the colour codes.
#include "lintel/colour_codes.h"
#include "lintel/errors.h"
namespace lintel {
AnsiParts AnsiColour(Int16, Int16) { RaiseError(kIllegalFunctionCall); }
Text InsertBlink(const Text&, Int16) { RaiseError(kIllegalFunctionCall); }
Renderings RenderColourCodes(const Text&, Int16, Int16, Int16, Int16) { RaiseError(kIllegalFunctionCall); }
void StripColourCodes(Text&, std::size_t) { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
