// Files as the framework sees them: DOS-style paths resolved on a case-sensitive Linux file
// system, text read with CR LF, LF or CR line ends, files replaced safely, log lines appended
// whole. Only regular files are read or written: a FIFO, a device or a directory in a file's
// place is the error "Path/File access error" (75) at once. Failures are run-time errors with the
// codes of the error table.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lintel/session.h"

namespace lintel {

// The Linux path for a DOS-style path: "\" counts as a separator, and each component that does
// not exist as written is matched case-insensitively in its directory. Components that match
// nothing stay as written, so a file to be created gets the name it was given.
std::string ResolvePath(std::string_view dosPath);

// Whether the path names an existing file (a directory search, as DOS did).
bool FileExists(std::string_view dosPath);
// Whether the path names anything at all: a file, a directory, a FIFO, a device.
bool PathExists(std::string_view dosPath);

// Reads the text of a text file, up to its DOS end-of-file mark (see LineReader), in chunks of
// up to 64 KB that the reader may change in place.
class TextChunkReader {
 public:
  // Opens the file for reading; a missing file raises 53, another failure its own code.
  explicit TextChunkReader(std::string_view dosPath);
  ~TextChunkReader();
  TextChunkReader(const TextChunkReader&) = delete;
  TextChunkReader& operator=(const TextChunkReader&) = delete;
  // The next chunk, valid until the next call; empty at the end of the text.
  std::span<char> Next();

 private:
  std::string path_;
  int fd_ = -1;
  off_t left_ = 0;                  // of the text, not read yet
  std::unique_ptr<char[]> buffer_;  // left uninitialised: only what read() filled is used
};

// The longest line a LineReader gives whole: the longest text the session record holds.
inline constexpr std::size_t kMaxLineLength = 32767;

// Reads a text file line by line; CR LF, LF alone and CR alone each end one line. The text ends
// at a DOS end-of-file mark: a Ctrl-Z after which the file holds only Ctrl-Z, blanks and line
// ends. A Ctrl-Z anywhere else is text like any other byte. However long a line is, the reader
// holds no more than one chunk and `maxLength` bytes of it.
class LineReader {
 public:
  // Opens the file for reading; a missing file raises 53, another failure its own code. Lines
  // longer than `maxLength` are cut to it.
  explicit LineReader(std::string_view dosPath, std::size_t maxLength = kMaxLineLength);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // The next line without its line end, cut to the maximum length; false at the end of the file.
  bool Next(Text& line);
  // The same without a copy: the view stays valid until the next call.
  bool Next(std::string_view& line);
  // The next piece of a line, uncut: a line comes as one or more pieces, the last of them with
  // `lineEnds` set (an empty line as one empty piece). The view stays valid until the next call;
  // false at the end of the file.
  bool NextPiece(std::string_view& piece, bool& lineEnds);

 private:
  bool Fill();
  std::size_t LineEnd() const;
  TextChunkReader chunks_;
  std::size_t maxLength_;
  const char* data_ = nullptr;  // the chunk being read
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;  // the start of a line that goes on in the next chunk, as far as it is kept
  bool eof_ = false;
  bool skipLf_ = false;
  bool inLine_ = false;  // a piece of a line that has not ended was given
};

// Removes leading and trailing blanks.
Text Trim(std::string_view text);
// Upper-cases the letters a-z.
Text UpperCase(std::string_view text);
Text LowerCase(std::string_view text);
// The same for one character.
inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first `count` lines of a text file, each trimmed when `trim` is set; fewer when the file
// ends earlier.
std::vector<Text> ReadLines(std::string_view dosPath, std::size_t count, bool trim = true);
// The same with the lines past the end of the file empty: always `count` lines.
std::vector<Text> ReadTextLines(std::string_view dosPath, std::size_t count, bool trim = true);

// Whether a line of a text file equals `text` apart from the case of the letters A-Z: blanks
// count, and a line end or a text end must follow. Lines of any other length are passed over
// without being held, so a file of any size or line length is searched in little memory.
bool HasLineIgnoringCase(std::string_view dosPath, std::string_view text);

// The whole file as bytes.
std::string ReadWholeFile(std::string_view dosPath);

// Replaces a file's contents: written to a temporary file in the same directory and renamed
// over the original, which keeps its permissions. A file the door may not write is "Permission
// denied" (70), as writing it in place would be. When the directory takes no new file, the file
// is rewritten in place in one write instead, and so is a file that holds the new contents
// already (the same bytes written over themselves). On a failure the old file stays as it was.
// Temporary files that an earlier run killed in the middle of a rewrite left beside the file are
// removed first.
void ReplaceFile(std::string_view dosPath, std::string_view contents);

// Joins lines, each ending with CR LF.
std::string JoinCrLf(const std::vector<Text>& lines);

// The text with every control character (codes 0 to 31 and 127) as a blank, so that a line
// written to a log stays one line and shows nothing but itself on a terminal.
Text BlankControlCharacters(std::string_view text);

// How an append keeps other writers' appends whole. One write to a file opened for appending
// lands whole at the file's end on a local file system (kUnlocked); over NFS each machine finds
// the end for itself, so appends from two machines may overwrite each other. kLocked holds an
// fcntl write lock on the whole file from before the end is found until the bytes are written,
// which NFS's lock manager passes between machines: every writer that takes it appends whole. A
// lock that another writer holds is waited for up to kAppendLockWaitMs; after that, or where the
// file system has no locks, the append is "Permission denied" (70) and writes nothing.
enum class AppendLock { kUnlocked, kLocked };
inline constexpr int kAppendLockWaitMs = 10000;

// Appends bytes to a file (created when missing) in one write, so that nodes sharing the file
// never tear each other's lines. An append that cannot be written whole is "Disk Full" (61) and
// is taken back: the file is cut to its previous end, unless another writer appended since, and a
// file that the append created is removed again while it is empty.
void AppendToFile(std::string_view dosPath, std::string_view bytes,
                  AppendLock lock = AppendLock::kUnlocked);
// Appends lines, each with its control characters blanked and a CR LF, in one append, so that
// nodes sharing the file never interleave them.
void AppendLines(std::string_view dosPath, const std::vector<Text>& lines,
                 AppendLock lock = AppendLock::kUnlocked);
// Appends one such line.
void AppendLine(std::string_view dosPath, std::string_view line,
                AppendLock lock = AppendLock::kUnlocked);

// Deletes a file if it exists.
void DeleteFileIfExists(std::string_view dosPath);

}  // namespace lintel
