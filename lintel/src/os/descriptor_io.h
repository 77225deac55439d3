// The descriptor steps the transports share: asking poll() what a descriptor is ready for (also in
// a wait that a hang-up signal ends), whether two descriptors are one file, writing a whole byte
// string through full buffers, interrupted calls and broken connections, and waiting until what
// was written has been taken.
#pragma once

#include <poll.h>

#include <ctime>
#include <functional>
#include <string_view>

namespace lintel {

// Whether two descriptors refer to the same file (the same socket, terminal, pipe or file).
bool SameFile(int a, int b);

// How long a send may go without a single byte taken before the other side counts as gone: a
// caller who stays connected but reads nothing (or a modem that holds CTS low) would otherwise
// keep the door waiting for ever.
constexpr int kSendStallLimitMs = 60000;

// The poll() events of `fd` among `events` (plus hang-up and error), waiting up to `waitMs`. A
// signal ends the wait with no events, so that a hang-up signal is looked at by the caller at
// once instead of being waited out.
short PollEvents(int fd, short events, int waitMs);

// ppoll() for `limit` at most with the hang-up signals held back until it sleeps, so that one
// arriving after the last look at the carrier-lost notification still ends the sleep at once
// rather than at its end; 0 without sleeping while a notification is pending.
int PollUnlessHangUp(pollfd* fds, nfds_t count, const timespec& limit);

// Writes every byte in order; false when the other side is gone (a broken pipe, a reset or
// hung-up connection, `connected` turning false or a lost carrier recorded while the descriptor
// does not take bytes, or no byte taken for `stallLimitMs`). Writes never block, whatever mode the
// descriptor is in; its mode is left as it was. Sockets are written with send(MSG_NOSIGNAL), so a
// closed peer never raises SIGPIPE.
bool WriteAll(int fd, std::string_view bytes, bool isSocket, const std::function<bool()>& connected,
              int stallLimitMs);

// How long a drain waits at most for the other side to take what was sent.
constexpr int kDrainLimitMs = 5000;

// Waits until every byte written to `fd` has left this machine's output queue (TIOCOUTQ, the same
// request as SIOCOUTQ: the bytes a socket's peer has not taken or acknowledged, or that a
// terminal or serial device has not sent on yet), for at most `limitMs`, and no longer once
// `connected` turns false or a lost carrier is recorded. A descriptor without an output queue
// (a pipe, a file) returns at once.
void WaitUntilTaken(int fd, const std::function<bool()>& connected, int limitMs);

}  // namespace lintel
