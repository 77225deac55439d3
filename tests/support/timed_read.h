// A read of a test's own end of a socket, pipe or terminal that cannot hang the test: it waits a
// limited time for something to read, so that a door or a layer that sends nothing fails the
// test at once instead of blocking it until ctest gives up.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace lintel::testing {

// Long enough for any answer a test waits for on a loaded machine.
inline constexpr std::chrono::milliseconds kReadLimit{5000};

// One read() of `fd` once it has something to give (bytes, the end of file or an error) within
// `limit`; -1 with errno ETIMEDOUT when nothing came.
inline ssize_t ReadWithin(int fd, void* buffer, std::size_t size,
                          std::chrono::milliseconds limit = kReadLimit) {
  pollfd entry{fd, POLLIN, 0};
  int ready;
  while ((ready = poll(&entry, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
  }
  if (ready == 0) {
    errno = ETIMEDOUT;
    return -1;
  }
  return read(fd, buffer, size);
}

}  // namespace lintel::testing
