// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadPcboardSys() { RaiseError(kIllegalFunctionCall); }
void WritePcboardSys() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
