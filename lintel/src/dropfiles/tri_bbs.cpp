// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadTriBbs() { RaiseError(kIllegalFunctionCall); }
void WriteTriBbs() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
