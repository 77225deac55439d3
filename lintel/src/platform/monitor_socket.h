// The node monitor's sockets: the run directory that holds one Unix-domain socket per running
// door (LINTEL_RUNDIR, else $XDG_RUNTIME_DIR/lintel, else /tmp/lintel-UID), made private to the
// user and refused when it is not theirs; the door's listening socket, which replaces a stale one
// of a dead door but never a live one; the peer's credentials; and the monitor's connection.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace lintel::monitor {

// The run directory's path by the settings (it may not exist yet).
std::string RunDirectory();
// Creates the run directory (mode 0700) when it is missing and checks it: a directory, not a
// symbolic link, owned by this user and writable by nobody else. Empty when it can be used, else
// why not.
std::string PrepareRunDirectory(const std::string& directory);
// The socket of `node` in `directory`.
std::string SocketPath(const std::string& directory, int node);
// The largest node number a socket is named by.
constexpr int kLargestNode = 99999;
// The node of a name in the run directory, when it is a socket's name.
std::optional<int> NodeOfSocketName(const std::string& name);

struct Listener {
  int fd = -1;
  std::string error;  // why there is none
};
// Listens on `path` (mode 0600, non-blocking, close-on-exec). A socket already there that no
// one answers on is a dead door's and is replaced; one that answers belongs to a running door.
Listener ListenAt(const std::string& path);

// Whether a connected peer may watch this door: the same user, or root.
bool PeerAllowed(int fd, uid_t* peerUid);

// Connects to the socket at `path` (blocking, close-on-exec); -1 with errno when it cannot.
int ConnectTo(const std::string& path);

}  // namespace lintel::monitor
