// The descriptor steps of the file layer: regular files opened without blocking on anything
// else, descriptors closed on every way out, whole reads, system errors raised with their codes,
// and the search for the DOS end-of-file mark from a file's end.
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "lintel/errors.h"

namespace lintel {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kTailStep = 4096;
constexpr char kDosEndOfFile = '\x1A';

[[noreturn]] void RaiseNotRegular(const std::string& path, Int16 location) {
  RaiseError(kPathFileAccessError, location, path + " is not a regular file");
}

// Whether the path names something that exists and is not a regular file.
bool NamesOtherThanAFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool MayFollowTheMark(char c) {
  return c == kDosEndOfFile || c == ' ' || c == '\r' || c == '\n';
}

ssize_t ReadAt(int fd, char* into, std::size_t size, off_t offset) {
  ssize_t n;
  do n = pread(fd, into, size, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

// Walks back from the end over bytes that may follow the mark, remembering the earliest Ctrl-Z.
off_t TextEnd(int fd, off_t size, const std::string& path) {
  char block[kTailStep];
  off_t textEnd = size;
  for (off_t end = size; end > 0;) {
    off_t start = end - std::min<off_t>(end, kTailStep);
    ssize_t n = ReadAt(fd, block, static_cast<std::size_t>(end - start), start);
    if (n < 0) RaiseErrno(errno, "cannot read", path);
    if (n < end - start) return textEnd;  // the file shrank; read what is there
    for (off_t i = end; i-- > start;) {
      char c = block[i - start];
      if (!MayFollowTheMark(c)) return textEnd;
      if (c == kDosEndOfFile) textEnd = i;
    }
    end = start;
  }
  return textEnd;
}

// OpenRegularFile, with what fstat said of the open file in `st`.
int OpenAndExamine(const std::string& path, int flags, Int16 location, struct stat& st) {
  // Opening a FIFO blocks until a writer comes, and opening a device may act on it: neither is
  // opened when it is seen first.
  if (NamesOtherThanAFile(path)) RaiseNotRegular(path, location);
  Descriptor fd(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    int err = errno;
    if (NamesOtherThanAFile(path)) RaiseNotRegular(path, location);
    RaiseErrno(err, "cannot open", path, location);
  }
  if (fstat(fd.get(), &st) != 0) RaiseErrno(errno, "cannot examine", path, location);
  if (!S_ISREG(st.st_mode)) RaiseNotRegular(path, location);
  // O_NONBLOCK stays: it changes nothing on a regular file, and clearing it costs two calls.
  return fd.Release();
}

}  // namespace

int Descriptor::Close() {
  int result = fd_ >= 0 ? close(fd_) : 0;
  fd_ = -1;
  return result;
}

void RaiseErrno(int err, const std::string& what, const std::string& path, Int16 location) {
  RaiseError(ErrorCodeForErrno(err), location, what + " " + path + ": " + std::strerror(err));
}

int OpenRegularFile(const std::string& path, int flags, Int16 location) {
  struct stat st;
  return OpenAndExamine(path, flags, location, st);
}

int OpenTextFile(const std::string& path, off_t& textEnd) {
  struct stat st;
  Descriptor fd(OpenAndExamine(path, O_RDONLY, 0, st));
  textEnd = TextEnd(fd.get(), st.st_size, path);
  return fd.Release();
}

std::string ReadToEnd(int fd, const std::string& path) {
  std::string contents;
  // Uninitialised: a small file touches only the memory it is read into.
  std::unique_ptr<char[]> chunk(new char[kReadChunk]);
  for (;;) {
    ssize_t n = read(fd, chunk.get(), kReadChunk);
    if (n == 0) return contents;
    if (n < 0 && errno != EINTR) RaiseErrno(errno, "cannot read", path);
    if (n > 0) contents.append(chunk.get(), static_cast<std::size_t>(n));
  }
}

}  // namespace lintel
