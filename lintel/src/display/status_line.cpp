// Placeholder: replaced by the status line.
#include "lintel/status_line.h"
#include "lintel/errors.h"
namespace lintel {
void UpdateStatusLine() { RaiseError(kIllegalFunctionCall); }
void ShowKeyHelp() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
