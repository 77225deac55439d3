// Placeholder: replaced by the shared text drop-file steps.
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
namespace lintel {
void CheckDropFileExists(const Text&, Int16 location) { RaiseError(kFileNotFound, location); }
std::vector<Text> ReadDropFileLines(std::size_t, bool) { RaiseError(kFileNotFound); }
void WriteDropFileLines(const std::vector<Text>&) { RaiseError(kDeviceIoError); }
Text YesNo(Int16 v) { return v == -1 ? "Y" : "N"; }
Int16 SwitchFromYesNo(const Text& l) { return l == "Y" ? -1 : 0; }
}  // namespace lintel
