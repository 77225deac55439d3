// The safe replace of the file layer: the new contents go to a temporary file beside the
// original, named for the writing process, and are renamed over it; a directory that takes no
// new file gets the file rewritten in place instead, and so does a file that holds the new
// contents already; temporary files whose writer was killed before it could rename them are
// removed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "lintel/files.h"

namespace lintel {

namespace {

constexpr int kMaxSymlinks = 40;
constexpr const char* kTempMark = ".lintel-";  // then the writer's process number and "-XXXXXX"
constexpr std::size_t kTempUniqueLength = 6;
constexpr std::size_t kMaxPidDigits = 9;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);  // the whole path when there is no directory part
}

// Follows a chain of symbolic links to the file it names, which may not exist yet.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMaxSymlinks; ++i) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) RaiseErrno(errno, "cannot follow", path);
    target.resize(static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : DirectoryOf(path) + "/" + target;
  }
  RaiseErrno(ELOOP, "cannot follow", path);
}

// Whether the file (or the file a link names) exists. One that does must be a regular file the
// door may write, as a write in place would need; a rename would replace even a write-protected
// file.
bool ExistsWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;  // a new file; a failure creating it shows
  Descriptor writable(OpenRegularFile(path, O_WRONLY));
  return true;
}

// The prefix of the temporary files of a target: hidden, beside it, after its name.
std::string TempPrefix(const std::string& name) {
  return "." + name + kTempMark;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The writing process of a directory entry that is one of the target's temporary files ("." name
// ".lintel-" pid "-" six letters or digits), or 0 when the entry is anything else.
pid_t WriterOf(std::string_view entry, const std::string& prefix) {
  if (!entry.starts_with(prefix)) return 0;
  entry.remove_prefix(prefix.size());
  std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view pid = entry.substr(0, dash);
  std::string_view unique = entry.substr(dash + 1);
  if (pid.empty() || pid.size() > kMaxPidDigits || pid[0] == '0' ||
      !std::all_of(pid.begin(), pid.end(), IsDigit))
    return 0;
  if (unique.size() != kTempUniqueLength ||
      !std::all_of(unique.begin(), unique.end(), IsLetterOrDigit))
    return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Whether the writer of a temporary file is gone: no process has its number, or the one that
// has it runs another program, so the number was handed out again. When that cannot be told (a
// process of another user), the writer may be alive.
bool WriterIsGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  struct stat running, self;
  std::string program = "/proc/" + std::to_string(pid) + "/exe";
  return stat(program.c_str(), &running) == 0 && stat("/proc/self/exe", &self) == 0 &&
         (running.st_dev != self.st_dev || running.st_ino != self.st_ino);
}

// Removes the target's temporary files that a killed writer left behind. Only regular files
// with the exact temporary name of this target are candidates; failures are of no concern here.
void RemoveLeftovers(const std::string& target) {
  std::string dir = DirectoryOf(target);
  std::string prefix = TempPrefix(NameOf(target));
  std::vector<std::string> leftovers;
  if (DIR* handle = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(handle)) {
      pid_t writer = WriterOf(entry->d_name, prefix);
      if (writer > 0 && WriterIsGone(writer)) leftovers.push_back(dir + "/" + entry->d_name);
    }
    closedir(handle);
  }
  for (const std::string& path : leftovers) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

// A directory refuses a new file, or a rename over a file it holds, for lack of permission.
bool DirectoryRefuses(int err) {
  return err == EACCES || err == EPERM;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseErrno(n < 0 ? errno : ENOSPC, "cannot write", path);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Gives the new file the original's owner (when allowed) and permissions; a new name gets the
// usual mode for created files. The owner goes first, as changing it clears set-id bits.
void CopyPermissions(int fd, const std::string& original, const std::string& temp) {
  struct stat st;
  bool exists = stat(original.c_str(), &st) == 0;
  if (exists && (st.st_uid != geteuid() || st.st_gid != getegid()))
    (void)!fchown(fd, st.st_uid, st.st_gid);  // only a privileged process may give files away
  if (fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0)
    RaiseErrno(errno, "cannot set permissions of", temp);
}

void WriteTempFile(int fd, const std::string& temp, const std::string& target,
                   std::string_view contents) {
  // No fsync: the rename already means no reader ever sees half a file, and the BBS reads the
  // file back at once; flushing to the disk would make the door's run several times slower.
  WriteAll(fd, contents, temp);
  CopyPermissions(fd, target, temp);
}

// Writes the contents to a temporary file beside the target and renames it over the target.
// False, with nothing changed, when the directory refuses and the target may be written in place.
bool ReplaceThroughTempFile(const std::string& target, std::string_view contents, bool inPlaceOk) {
  std::string temp = DirectoryOf(target) + "/" + TempPrefix(NameOf(target)) +
                     std::to_string(getpid()) + "-" + std::string(kTempUniqueLength, 'X');
  Descriptor fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    if (inPlaceOk && DirectoryRefuses(errno)) return false;
    RaiseErrno(errno, "cannot create a file beside", target);
  }
  try {
    WriteTempFile(fd.get(), temp, target, contents);
    if (fd.Close() != 0) RaiseErrno(errno, "cannot close", temp);
    if (rename(temp.c_str(), target.c_str()) != 0) {
      int err = errno;
      if (!inPlaceOk || !DirectoryRefuses(err)) RaiseErrno(err, "cannot replace", target);
      unlink(temp.c_str());
      return false;
    }
  } catch (...) {
    fd.Close();
    unlink(temp.c_str());
    throw;
  }
  return true;
}

// Writes the bytes over the start of the file in one write and cuts the file after them.
bool WriteFromStart(int fd, std::string_view bytes) {
  ssize_t n;
  do n = pwrite(fd, bytes.data(), bytes.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n >= 0 && static_cast<std::size_t>(n) != bytes.size()) errno = ENOSPC;
  return n >= 0 && static_cast<std::size_t>(n) == bytes.size() &&
         ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

// Rewrites the file through its own descriptor. The old contents are read first, and written
// back when the new ones cannot be written whole (a full disk), so the file stays as it was.
void RewriteInPlace(const std::string& target, std::string_view contents) {
  Descriptor fd(OpenRegularFile(target, O_RDWR));
  std::string old = ReadToEnd(fd.get(), target);
  if (!WriteFromStart(fd.get(), contents)) {
    int err = errno;
    WriteFromStart(fd.get(), old);
    RaiseErrno(err, "cannot rewrite", target);
  }
  if (fd.Close() != 0) RaiseErrno(errno, "cannot close", target);
}

// A file that holds exactly the new contents already is written over with them where it is, so
// that it shows as rewritten (its times), which no reader can catch half done: the bytes never
// change. A new file and the rename over the old one cost more than the door's whole start-up on
// a common file system, and a drop file written back for a caller who changed nothing is the
// same file. False, with nothing done, when the file holds anything else.
bool RewriteUnchanged(const std::string& target, std::string_view contents) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != contents.size())
    return false;
  Descriptor fd(OpenRegularFile(target, O_RDWR));
  if (ReadToEnd(fd.get(), target) != contents) return false;
  if (!WriteFromStart(fd.get(), contents)) RaiseErrno(errno, "cannot rewrite", target);
  if (fd.Close() != 0) RaiseErrno(errno, "cannot close", target);
  return true;
}

}  // namespace

void ReplaceFile(std::string_view dosPath, std::string_view contents) {
  std::string path = ResolvePath(dosPath);
  bool exists = ExistsWritable(path);
  std::string target = FollowLinks(path);
  RemoveLeftovers(target);
  if (exists && RewriteUnchanged(target, contents)) return;
  if (!ReplaceThroughTempFile(target, contents, exists)) RewriteInPlace(target, contents);
}

}  // namespace lintel
