// The node pool in the run directory: open file description locks (F_OFD_SETLK), which belong to
// the claim's open file rather than to the process, so that looking at other claims never drops
// one's own, and which the kernel lets go of when the door's last descriptor closes, at its exit
// or its death.
#include "monitor/node_pool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/file_access.h"
#include "lintel/errors.h"
#include "monitor/monitor_socket.h"

namespace lintel {

namespace {

constexpr int kNodesPerMachine = 1000;
constexpr std::size_t kLongestClaim = 64;

int heldClaim = -1;  // the descriptor whose lock is this door's claim

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  RaiseErrno(errno, what, path);
}

// Opens a file of the pool as this user's regular file, never through a symbolic link; -1 when
// it does not exist and `create` is false.
int OpenPoolFile(const std::string& path, bool create) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    if (!create && errno == ENOENT) return -1;
    Fail("cannot open the node pool's file", path);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    RaiseError(kPathFileAccessError, 0, path + " is not this user's own file");
  }
  return fd;
}

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Whether another open file holds the claim's lock.
bool Held(int fd) {
  flock lock = WholeFile(F_WRLCK);
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The tag a live claim was made for (its file holds "PID TAG").
std::string TagOf(int fd) {
  char text[kLongestClaim] = {};
  ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
  std::string claim(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t blank = claim.find(' ');
  std::size_t end = claim.find('\n');
  return blank == std::string::npos ? "" : claim.substr(blank + 1, end - blank - 1);
}

std::string ClaimPath(const std::string& directory, int node) {
  return directory + "/node" + std::to_string(node) + ".claim";
}

// The pool's lock, held while the claims are counted and one is made.
class PoolLock {
 public:
  explicit PoolLock(const std::string& directory)
      : fd_(OpenPoolFile(directory + "/nodes.lock", true)) {
    flock lock = WholeFile(F_WRLCK);
    while (fcntl(fd_.get(), F_OFD_SETLKW, &lock) != 0) {
      if (errno != EINTR) Fail("cannot lock the node pool", directory + "/nodes.lock");
    }
  }

 private:
  Descriptor fd_;  // its close lets go of the lock
};

}  // namespace

int NodeOfSlot(int machine, int slot) {
  return machine * kNodesPerMachine + slot;
}

NodeClaimOutcome ClaimNode(const NodeRequest& request) {
  ReleaseNode();
  if (std::string why = monitor::PrepareRunDirectory(request.directory); !why.empty())
    RaiseError(kPathFileAccessError, 0, "run directory: " + why);
  PoolLock pool(request.directory);
  int freeNode = 0;
  int ofSystem = 0;
  for (int slot = 1; slot <= request.total; ++slot) {
    const int node = NodeOfSlot(request.machine, slot);
    Descriptor claim(OpenPoolFile(ClaimPath(request.directory, node), false));
    if (claim.get() >= 0 && Held(claim.get())) {
      if (TagOf(claim.get()) == request.tag) ++ofSystem;
    } else if (freeNode == 0) {
      freeNode = node;
    }
  }
  if (request.systemLimit > 0 && ofSystem >= request.systemLimit)
    return {NodeClaimResult::kSystemFull};
  if (freeNode == 0) return {NodeClaimResult::kPoolFull};
  const std::string path = ClaimPath(request.directory, freeNode);
  Descriptor claim(OpenPoolFile(path, true));
  flock lock = WholeFile(F_WRLCK);
  if (fcntl(claim.get(), F_OFD_SETLK, &lock) != 0) Fail("cannot claim the node", path);
  const std::string text = std::to_string(getpid()) + " " + request.tag + "\n";
  if (ftruncate(claim.get(), 0) != 0 ||
      pwrite(claim.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    Fail("cannot write the node's claim", path);
  heldClaim = claim.Release();
  return {NodeClaimResult::kClaimed, freeNode};
}

void ReleaseNode() {
  if (heldClaim >= 0) close(heldClaim);
  heldClaim = -1;
}

}  // namespace lintel
