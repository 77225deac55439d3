// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadCallInfo() { RaiseError(kIllegalFunctionCall); }
void WriteCallInfo() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
