// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadUsersSys() { RaiseError(kIllegalFunctionCall); }
void WriteUsersSys() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
