// Whether an inherited descriptor can carry a caller: the test a drop file's descriptor number
// must pass before the door takes it as the caller's link.
#include <sys/stat.h>
#include <unistd.h>

#include "lintel/console.h"
#include "lintel/transport.h"

namespace lintel {

CallerDescriptor KindOfDescriptor(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return CallerDescriptor::kNone;
  // A descriptor the door opened itself for the sysop's console may carry the number a BBS
  // wrote for a descriptor the door never got.
  if (IsSysopTerminal(fd)) return CallerDescriptor::kSysopTerminal;
  if (S_ISSOCK(info.st_mode)) return CallerDescriptor::kSocket;
  if (isatty(fd) == 1) return CallerDescriptor::kTerminal;
  return CallerDescriptor::kNone;
}

}  // namespace lintel
