// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadSfDoors() { RaiseError(kIllegalFunctionCall); }
void WriteSfDoors() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
