// Files as the framework sees them: DOS-style paths resolved on a case-sensitive Linux file
// system, text read with CR LF, LF or CR line ends, files replaced safely, log lines appended
// whole. Failures are run-time errors with the codes of the error table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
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

// Reads a text file line by line; CR LF, LF alone and CR alone each end one line.
class LineReader {
 public:
  // Opens the file for reading; a missing file raises 53, another failure its own code.
  explicit LineReader(std::string_view dosPath);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // The next line without its line end; false at the end of the file.
  bool Next(Text& line);
  // The same without a copy: the view stays valid until the next call.
  bool Next(std::string_view& line);

 private:
  bool NextLine(std::string_view& line);
  bool Fill();
  std::size_t LineEnd() const;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // left uninitialised: only what read() filled is used
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;  // the start of a line that goes on in the next chunk
  bool eof_ = false;
  bool skipLf_ = false;
};

// Removes leading and trailing blanks.
Text Trim(std::string_view text);
// Upper-cases the letters a-z.
Text UpperCase(std::string_view text);
Text LowerCase(std::string_view text);

// The first `count` lines of a text file, each trimmed when `trim` is set; lines past the end
// of the file are empty.
std::vector<Text> ReadTextLines(std::string_view dosPath, std::size_t count, bool trim = true);

// The whole file as bytes.
std::string ReadWholeFile(std::string_view dosPath);

// Replaces a file's contents: written to a temporary file in the same directory and renamed
// over the original, which keeps its permissions. On a failure the old file stays as it was.
void ReplaceFile(std::string_view dosPath, std::string_view contents);

// Joins lines, each ending with CR LF.
std::string JoinCrLf(const std::vector<Text>& lines);

// Appends bytes to a file (created when missing) in one write, so that nodes sharing the file
// never tear each other's lines.
void AppendToFile(std::string_view dosPath, std::string_view bytes);
// Appends one line with its CR LF.
void AppendLine(std::string_view dosPath, std::string_view line);

// Deletes a file if it exists.
void DeleteFileIfExists(std::string_view dosPath);

}  // namespace lintel
