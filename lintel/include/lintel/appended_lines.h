// Reading a file that the nodes of a BBS append whole lines to (AppendLines), while they may be
// appending: only lines that have their line end count, so the line another node is writing at
// this moment is left for the next reader; and a line longer than any the door writes is passed
// over without being held, so a damaged file costs no memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

// Takes the file's bytes in pieces of any size and hands each line that ended to `line`, without
// its line end (LF or CR LF), once the line end has come.
class AppendedLines {
 public:
  AppendedLines(std::size_t maxLength, std::function<void(std::string_view)> line)
      : maxLength_(maxLength), line_(std::move(line)) {}
  void Feed(std::string_view bytes);

 private:
  std::size_t maxLength_;
  std::function<void(std::string_view)> line_;
  Text partial_;           // the line read so far
  bool overlong_ = false;  // the line read so far is longer than maxLength
};

// Every line of the file that has its line end and at most `maxLength` bytes, in order; none when
// the file does not exist yet.
void ReadAppendedLines(std::string_view dosPath, std::size_t maxLength,
                       const std::function<void(std::string_view)>& line);

}  // namespace lintel
