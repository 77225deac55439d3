// The node monitor's sockets: the run directory that holds one Unix-domain socket per running
// door (LINTEL_RUNDIR, else $XDG_RUNTIME_DIR/lintel, else /tmp/lintel-UID), made private to the
// user and refused when it is not theirs, by the door and the monitor alike; the sockets' names,
// one for every node number; the door's listening socket, which replaces a stale one of a dead
// door but never a live one; the peer's credentials; and the monitor's connection.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace lintel::monitor {

// The run directory's path by the settings (it may not exist yet).
std::string RunDirectory();
// Creates the run directory (mode 0700) when it is missing and checks it as CheckRunDirectory
// does. Empty when it can be used, else why not.
std::string PrepareRunDirectory(const std::string& directory);
// Whether the sockets in `directory` can be trusted to be this user's doors: a directory, not a
// symbolic link, owned by this user and writable by nobody else (who could put a socket of their
// own in a door's place). Empty when it can be used, else why not. The door checks it before it
// listens, the monitor before it lists or connects.
std::string CheckRunDirectory(const std::string& directory);
// The socket of `node` in `directory`: every node number a drop file can give (0 and negative
// ones too) has one, which NodeOfSocketName and NodeNumberOf read back.
std::string SocketPath(const std::string& directory, int node);
// The node numbers a socket is named by: those of the session record's 16-bit field.
constexpr int kSmallestNode = -32768;
constexpr int kLargestNode = 32767;
// A node number as SocketPath writes it (and as the sysop types it): decimal digits, "-" in front
// of a negative one; nothing for any other text or a number outside the field.
std::optional<int> NodeNumberOf(std::string_view text);
// The node of a name in the run directory, when it is a socket's name.
std::optional<int> NodeOfSocketName(const std::string& name);

struct Listener {
  int fd = -1;
  std::string error;  // why there is none
};
// Listens on `path` (mode 0600, non-blocking, close-on-exec). A socket already there that no
// one answers on is a dead door's and is replaced; one that answers belongs to a running door.
Listener ListenAt(const std::string& path);

// Whether the process at the other end of a connected socket is this user's or root's: the door
// lets only those watch it, and the monitor talks only to doors of those. The peer's user goes
// to `peerUid` when it can be read.
bool PeerAllowed(int fd, uid_t* peerUid);

// Connects to the socket at `path` (blocking, close-on-exec); -1 with errno when it cannot.
int ConnectTo(const std::string& path);

}  // namespace lintel::monitor
