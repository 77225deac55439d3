// Fuzz target for the line reader: the lines it gives must be the file's text cut at its line
// ends (CR LF, LF alone, CR alone), up to the end-of-file mark, each cut to the longest text;
// read in pieces, the same lines whole. Ctrl-Z is that mark only at the file's tail, where
// nothing but Ctrl-Z, blanks and line ends follow it; anywhere else it is an ordinary byte. An
// odd first input byte puts a long line in front, so that the rest of the input straddles the
// reader's 64 KiB chunks.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "lintel/errors.h"
#include "lintel/files.h"

namespace lintel::fuzz {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool IsTrailer(char c) {
  return c == '\x1A' || c == ' ' || c == '\r' || c == '\n';
}

// The text before the end-of-file mark: the first Ctrl-Z that only trailer bytes follow.
std::string_view TextPart(std::string_view file) {
  std::size_t tail = file.size();
  while (tail > 0 && IsTrailer(file[tail - 1])) --tail;
  std::size_t mark = file.find('\x1A', tail);
  return mark == std::string_view::npos ? file : file.substr(0, mark);
}

std::vector<std::string> ExpectedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The lines in brackets, each cut to 40 bytes.
std::string Shown(const std::vector<std::string>& lines) {
  std::string shown;
  for (const std::string& line : lines) shown += "[" + Printable(line, 40) + "]";
  return shown.substr(0, 400);
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel::fuzz;
  if (size == 0) return 0;
  std::string_view input = Bytes(data, size);
  std::string file;
  if (data[0] % 2 == 1) file = std::string(kChunk - 1 - data[0] / 2, 'x') + "\n";
  file.append(input.substr(1));
  InScratchDir here;
  WriteScratchFile("TEXT.TXT", file);
  std::vector<std::string> lines;
  std::vector<std::string> whole;
  lintel::LineReader reader("text.txt");
  for (std::string line; reader.Next(line);) lines.push_back(line);
  lintel::LineReader pieces("text.txt");
  std::string_view piece;
  bool lineEnds = true;
  for (bool lineStarts = true; pieces.NextPiece(piece, lineEnds); lineStarts = lineEnds) {
    if (lineStarts) whole.emplace_back();
    whole.back().append(piece);
  }
  std::vector<std::string> expected = ExpectedLines(TextPart(file));
  if (whole != expected)
    PropertyBroken("pieces " + Shown(whole) + " where the text holds " + Shown(expected), input);
  for (std::string& line : expected) line.resize(std::min(line.size(), lintel::kMaxLineLength));
  if (lines != expected)
    PropertyBroken("lines " + Shown(lines) + " where the text holds " + Shown(expected), input);
  return 0;
}
