// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadChainTxt() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
