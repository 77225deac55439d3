// Placeholder: replaced by the sysop console.
#include "lintel/console.h"
namespace lintel {
namespace { LocalScreen screen; }
LocalScreen& Screen() { return screen; }
void PresentScreen() {}
std::optional<std::uint16_t> ReadLocalKey() { return std::nullopt; }
bool WaitForLocalKey(std::int64_t) { return false; }
int LocalKeyboardFd() { return -1; }
void OpenSysopConsole() {}
void CloseSysopConsole() {}
void UseConsole(std::unique_ptr<Renderer>, std::unique_ptr<Keyboard>) {}
void ResetConsole() {}
}  // namespace lintel
