// Placeholder: replaced by start-up, session end and the door's entry function.
#include "lintel/door.h"
#include "lintel/errors.h"
namespace lintel {
int RunDoor(int, char**, DoorMain) { return 0; }
Text CommandTailFrom(int, char**) { return {}; }
void StartUp() { RaiseError(kIllegalFunctionCall); }
void CloseConfigFile() {}
void EndSession(const Text&) { EndProgram(); }
void HandleCarrierLoss() {}
void ReportError(Int16, Int16) { EndProgram(); }
}  // namespace lintel
