// ShowFile: a text file shown to the caller and on the local screen. A file with ANSI cursor
// movement is sent whole, as one block, since its lines depend on each other; any other file line
// by line, 21 lines a page with the paging prompt between pages. Either way the file is read a
// piece at a time, so a file of any size takes little memory.
#include "lintel/show_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/files.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

constexpr Int16 kLinesPerPage = 21;
constexpr Int16 kNotFoundSeconds = 2;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCallerLineEnd{"\0\r\n", 3};  // NUL, then CR LF
constexpr char kEsc = 27;
constexpr std::string_view kMovementFinals = "ABCDS";

// Whether the line holds ESC "[" and then A, B, C, D (cursor up, down, forward, back) or S (save
// cursor), in either case. A count between them (ESC "[5A") does not count.
bool HasCursorMovement(std::string_view line) {
  for (std::size_t at = line.find(kEsc); at != std::string_view::npos;
       at = line.find(kEsc, at + 1)) {
    if (at + 2 < line.size() && line[at + 1] == '[' &&
        kMovementFinals.find(UpperAscii(line[at + 2])) != std::string_view::npos)
      return true;
  }
  return false;
}

// The first pass: reads lines until one moves the cursor, or the file ends. A long line comes
// in pieces, so a code split between two pieces is looked for where they meet.
bool MovesTheCursor(const Text& path) {
  LineReader reader(path);
  std::string_view piece;
  bool lineEnds = true;
  Text seam;  // the line's last two bytes before the piece, then the piece's first two
  while (reader.NextPiece(piece, lineEnds)) {
    seam.append(piece.substr(0, 2));
    if (HasCursorMovement(seam) || HasCursorMovement(piece)) return true;
    if (piece.size() >= 2) seam.assign(piece.substr(piece.size() - 2));
    if (seam.size() > 2) seam.erase(0, seam.size() - 2);
    if (lineEnds) seam.clear();
  }
  return false;
}

// Takes the line ends out of a text that comes in chunks, in place, and counts its lines: each
// CR LF, LF or CR ends one, and text after the last line end is one more. The text between line
// ends moves in one piece, found sixteen bytes at a time, so the text goes about as fast as it
// can be copied.
class LineJoiner {
 public:
  // The chunk without its line ends, in the chunk's own memory.
  std::string_view Join(std::span<char> chunk) {
    char* bytes = chunk.data();
    const std::size_t size = chunk.size();
    std::size_t out = 0;
    for (std::size_t in = 0; in < size;) {
      const std::size_t end = NextLineEnd(bytes, in, size);
      if (end > in) {
        if (out != in) std::memmove(bytes + out, bytes + in, end - in);
        out += end - in;
        afterCr_ = false;
        textAfterLastEnd_ = true;
      }
      if (end == size) break;
      TakeLineEnd(bytes[end]);
      in = end + 1;
    }
    return {bytes, out};
  }
  std::int64_t Lines() const { return lines_ + (textAfterLastEnd_ ? 1 : 0); }

 private:
  // Where the next CR or LF at or after `from` stands; `size` when there is none.
  static std::size_t NextLineEnd(const char* bytes, std::size_t from, std::size_t size) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; from + 16 <= size; from += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
      const int ends =
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
      if (ends != 0) return from + static_cast<std::size_t>(std::countr_zero(unsigned(ends)));
    }
#endif
    for (; from < size; ++from) {
      if (bytes[from] == '\r' || bytes[from] == '\n') return from;
    }
    return size;
  }
  // A CR, or an LF that does not follow one, ends a line.
  void TakeLineEnd(char c) {
    if (c == '\r' || !afterCr_) ++lines_;
    afterCr_ = c == '\r';
    textAfterLastEnd_ = false;
  }

  std::int64_t lines_ = 0;
  bool afterCr_ = false;
  bool textAfterLastEnd_ = false;
};

// Passes the file's text without its line ends to `take`, a chunk at a time; gives the number of
// its lines.
template <typename Take>
std::int64_t ForEachJoinedChunk(const Text& path, Take take) {
  TextChunkReader reader(path);
  LineJoiner joiner;
  for (std::span<char> chunk = reader.Next(); !chunk.empty(); chunk = reader.Next()) {
    std::string_view joined = joiner.Join(chunk);
    if (!joined.empty()) take(joined);
  }
  return joiner.Lines();
}

// Block mode: the lines joined without their line ends go to the caller as one stream with a
// NUL after it, then through the local screen's console device, which carries out the art's
// cursor movement. The caller, who waits on the line, gets the art first; each side reads the
// file a chunk at a time, so art of any size takes little memory and goes out about as fast as
// the file can be read.
void ShowBlock(const Text& path) {
  std::int64_t lines = 0;
  if (Session.LocalMode == 0) {
    lines = ForEachJoinedChunk(path, SendToCaller);
    SendToCaller(std::string_view("\0", 1));
  }
  if (Session.ScreenOn == kOn) {
    lines = ForEachJoinedChunk(path, [](std::string_view piece) { Screen().ConsoleWrite(piece); });
    Screen().ConsoleWrite(kLineEnd);
    PresentScreen();
  }
  if (Session.LocalMode != 0 && Session.ScreenOn != kOn)
    lines = ForEachJoinedChunk(path, [](std::string_view) {});
  // The row is meaningless past 23 (the next positioning clamps it); it is held at the
  // field's limit rather than overflow on a file of more lines than that.
  Session.CursorRow =
      static_cast<Int16>(std::min<std::int64_t>(lines, std::numeric_limits<Int16>::max()));
}

// One piece of a line as it is: to the local screen through the console device, the program's
// own colour set to white on black at the line's start, and to the caller; the line's end with
// NUL CR LF for the caller.
void ShowRawPiece(std::string_view piece, bool lineStarts, bool lineEnds, Text& buffer) {
  if (Session.ScreenOn == kOn) {
    if (lineStarts) Screen().SetColour(15, 0);
    Screen().ConsoleWrite(piece);
    if (lineEnds) {
      Screen().ConsoleWrite(kLineEnd);
      PresentScreen();
    }
  }
  if (Session.LocalMode == 0) {
    buffer.assign(piece);
    if (lineEnds) buffer += kCallerLineEnd;
    SendToCaller(buffer);
  }
}

// The next line of the file shown: through ShowText in mode 2 (cut to the longest text), else
// raw, a piece at a time. False at the end of the file.
bool ShowNextLine(LineReader& reader, Int16 mode, Text& buffer) {
  std::string_view piece;
  if (mode == 2) {
    if (!reader.Next(piece)) return false;
    ShowText(Text(piece), 15, 0, 0, 0, Session.CursorRow, Session.CursorCol, 0, 0, 0);
    return true;
  }
  bool lineEnds = false;
  for (bool lineStarts = true; !lineEnds; lineStarts = false) {
    if (!reader.NextPiece(piece, lineEnds)) return false;
    ShowRawPiece(piece, lineStarts, lineEnds, buffer);
  }
  return true;
}

// Line mode: each line raw, or through ShowText in mode 2; after every 21 lines the paging
// prompt, where E stops and anything else clears the screen for the next page.
void ShowLines(const Text& path, Int16 mode) {
  LineReader reader(path);
  Text buffer;
  Int16 pageLine = 1;
  while (ShowNextLine(reader, mode, buffer)) {
    Session.CursorRow = static_cast<Int16>(Session.CursorRow + 1);
    Session.CursorCol = 1;
    if (++pageLine == kLinesPerPage + 1) {
      PressEnterOrExit();
      if (UpperCase(Session.InputText) == "E") return;
      pageLine = 1;
      ClearScreen(0);
    }
  }
}

}  // namespace

void ShowFile(const Text& fileName, Int16 pauseAtEnd, Int16 mode) {
  const Text path = Trim(fileName);
  // Anything of that name is opened, so that a directory or a file the door may not read ends
  // in the error trap rather than pass for a missing file.
  if (!PathExists(path)) {
    NewLines(1);
    ShowText("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    Delay(kNotFoundSeconds);
    return;
  }
  if (mode == 1)
    ClearScreen(0);
  else
    ShowText("", 15, 0, 0, 0, 1, 1, 0, 0, 0);
  if (MovesTheCursor(path))
    ShowBlock(path);
  else
    ShowLines(path, mode);
  if (pauseAtEnd == 1) PressEnter();
}

}  // namespace lintel
