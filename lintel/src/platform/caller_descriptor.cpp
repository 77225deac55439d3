// Whether an inherited descriptor can carry a caller: the test a drop file's descriptor number
// must pass before the door takes it as the caller's link.
#include <sys/stat.h>
#include <unistd.h>

#include "lintel/transport.h"

namespace lintel {

bool IsCallerDescriptor(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  return S_ISSOCK(info.st_mode) || isatty(fd) == 1;
}

}  // namespace lintel
