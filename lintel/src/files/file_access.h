// The descriptor steps the parts of the file layer share: opening a file only when it is a
// regular file, without ever blocking on a FIFO or a device; the descriptor closed on every way
// out; whole reads; system errors raised with their codes; and text files opened with where their
// DOS end-of-file mark begins.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "lintel/session.h"

namespace lintel {

// Closes its descriptor when it goes out of scope, unless Close() did so already.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Close();
  // Hands the descriptor over: it is no longer closed here.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Raises the run-time error for a failed system call's errno, naming the file.
[[noreturn]] void RaiseErrno(int err, const std::string& what, const std::string& path,
                             Int16 location = 0);

// Opens a Linux path with open()'s `flags` (O_CREAT makes a missing file with the usual mode).
// Anything but a regular file (a FIFO, a device, a directory, a link to one) is the error "Path/
// File access error" at once: it is looked at before it is opened, opened without blocking and
// looked at again through the descriptor. Other failures raise the code of their errno.
int OpenRegularFile(const std::string& path, int flags, Int16 location = 0);

// Opens a text file for reading, as OpenRegularFile does; `textEnd` is where its text ends: at
// the DOS end-of-file mark, the first Ctrl-Z after which the file holds nothing but Ctrl-Z,
// blanks and line ends; else at its size. A Ctrl-Z with text after it is text. Only the file's
// tail is read.
int OpenTextFile(const std::string& path, off_t& textEnd);

// Everything from the descriptor's position to the end of the file.
std::string ReadToEnd(int fd, const std::string& path);

}  // namespace lintel
