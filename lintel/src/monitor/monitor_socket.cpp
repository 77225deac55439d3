// The node monitor's run directory and sockets.
#include "monitor/monitor_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lintel/numbers.h"

namespace lintel::monitor {

namespace {

constexpr const char* kSocketPrefix = "node";
constexpr const char* kSocketSuffix = ".sock";
constexpr int kBacklog = 8;

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a door answers on the socket at `address`. The probe does not wait: a door whose queue
// of connections is full is busy, not dead.
bool SomeoneListens(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // nothing known: the socket is left alone
  int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  bool answered = connected == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return answered;
}

}  // namespace

std::string RunDirectory() {
  std::string dir = Setting("LINTEL_RUNDIR");
  if (!dir.empty()) return dir;
  std::string runtime = Setting("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return runtime + "/lintel";
  return "/tmp/lintel-" + std::to_string(geteuid());
}

std::string PrepareRunDirectory(const std::string& directory) {
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
    return directory + ": " + std::strerror(errno);
  return CheckRunDirectory(directory);
}

std::string CheckRunDirectory(const std::string& directory) {
  struct stat info {};
  if (lstat(directory.c_str(), &info) != 0) return directory + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return directory + " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return directory + " is not a directory";
  if (info.st_uid != geteuid()) return directory + " belongs to another user";
  // Others who may add and remove names there could put a socket of their own in a door's place.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return directory + " is writable by others";
  return {};
}

std::string SocketPath(const std::string& directory, int node) {
  return directory + "/" + kSocketPrefix + std::to_string(node) + kSocketSuffix;
}

// Written as SocketPath writes it: digits with "-" in front of a negative number, no blanks.
std::optional<int> NodeNumberOf(std::string_view text) {
  bool negative = text.starts_with('-');
  std::optional<std::int64_t> magnitude = WholeNumber(text.substr(negative ? 1 : 0));
  if (!magnitude) return std::nullopt;
  std::int64_t node = negative ? -*magnitude : *magnitude;
  if (node < kSmallestNode || node > kLargestNode) return std::nullopt;
  return static_cast<int>(node);
}

std::optional<int> NodeOfSocketName(const std::string& name) {
  std::string_view prefix = kSocketPrefix;
  std::string_view suffix = kSocketSuffix;
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  return NodeNumberOf(
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

// The socket is bound under a private mode (umask 0177) so that it is never reachable by
// others, even for a moment; bind() fails while a socket file is there.
Listener ListenAt(const std::string& path) {
  Listener listener;
  sockaddr_un address{};
  if (!AddressOf(path, address)) {
    listener.error = path + ": the path is too long for a socket";
    return listener;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    listener.error = std::string("socket: ") + std::strerror(errno);
    return listener;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    mode_t previous = umask(0177);
    int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    int bindErrno = errno;
    umask(previous);
    if (bound == 0) {
      if (listen(fd, kBacklog) == 0) {
        listener.fd = fd;
        return listener;
      }
      listener.error = path + ": " + std::strerror(errno);
      unlink(path.c_str());
      break;
    }
    if (bindErrno != EADDRINUSE || attempt > 0) {
      listener.error = path + ": " + std::strerror(bindErrno);
      break;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
      listener.error = path + " is in the way (not a socket)";
      break;
    }
    if (SomeoneListens(address)) {
      listener.error = path + " belongs to a door that is running";
      break;
    }
    unlink(path.c_str());
  }
  close(fd);
  return listener;
}

bool PeerAllowed(int fd, uid_t* peerUid) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  if (peerUid != nullptr) *peerUid = credentials.uid;
  return credentials.uid == geteuid() || credentials.uid == 0;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  if (!AddressOf(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace lintel::monitor
