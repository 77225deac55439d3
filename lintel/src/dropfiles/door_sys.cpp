// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadDoorSys() { RaiseError(kIllegalFunctionCall); }
void WriteDoorSys() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
