// Placeholder: replaced by the format's reader and writer.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void ReadUserInfo() { RaiseError(kIllegalFunctionCall); }
void WriteUserInfoDat() { RaiseError(kIllegalFunctionCall); }
}  // namespace lintel
