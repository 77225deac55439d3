// Placeholder: replaced by the output primitive.
#include "lintel/output.h"
#include "lintel/errors.h"
namespace lintel {
void ShowText(const Text&, Int16, Int16, Int16, Int16, Int16, Int16, Int16, Int16, Int16) { RaiseError(kIllegalFunctionCall); }
void NewLines(Int16) { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
