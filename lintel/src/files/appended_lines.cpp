// The reader of appended lines: the file read a chunk at a time, and lines taken only once their
// line end has come.
#include "lintel/appended_lines.h"

#include "lintel/files.h"

namespace lintel {

void AppendedLines::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    if (!overlong_ && partial_.size() + piece.size() <= maxLength_ + 1)  // + 1: a CR before LF
      partial_.append(piece);
    else
      overlong_ = true;
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
    if (!overlong_ && partial_.size() <= maxLength_) line_(partial_);
    partial_.clear();
    overlong_ = false;
  }
}

void ReadAppendedLines(std::string_view dosPath, std::size_t maxLength,
                       const std::function<void(std::string_view)>& line) {
  if (!FileExists(dosPath)) return;
  AppendedLines lines(maxLength, line);
  TextChunkReader chunks(dosPath);
  for (std::span<char> chunk = chunks.Next(); !chunk.empty(); chunk = chunks.Next())
    lines.Feed(std::string_view(chunk.data(), chunk.size()));
}

}  // namespace lintel
