// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadDorInfo() { RaiseError(kIllegalFunctionCall); }
void WriteDorInfo() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
