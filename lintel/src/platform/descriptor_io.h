// The descriptor steps the transports share: asking poll() what a descriptor is ready for, and
// writing a whole byte string through full buffers, interrupted calls and broken connections.
#pragma once

#include <functional>
#include <string_view>

namespace lintel {

// The poll() events of `fd` among `events` (plus hang-up and error), waiting up to `waitMs`.
short PollEvents(int fd, short events, int waitMs);

// Writes every byte in order; false when the other side is gone (a broken pipe, a reset or
// hung-up connection, or `connected` turning false while the descriptor does not take bytes).
// Sockets are written with send(MSG_NOSIGNAL), so a closed peer never raises SIGPIPE.
bool WriteAll(int fd, std::string_view bytes, bool isSocket,
              const std::function<bool()>& connected);

}  // namespace lintel
