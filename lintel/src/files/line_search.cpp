// The search of a text file for a line, without splitting the file into lines: the file is read
// in large chunks, the places where one byte of the line stands (in either letter case, the byte
// that is rarest in the file's first chunk) are found sixteen bytes at a time, and only there
// are the line boundaries and the rest of the line looked at. Memory stays at one chunk, whatever
// length the file's lines have.
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/file_access.h"
#include "lintel/files.h"

namespace lintel {

namespace {

constexpr std::size_t kSearchChunk = 256 * 1024;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

class LineSearch {
 public:
  explicit LineSearch(std::string_view text) : lower_(LowerCase(text)) {}

  // Searches the first textEnd bytes of the open file.
  bool Run(int fd, off_t textEnd, const std::string& path);

 private:
  void ChooseKey(const char* data, std::size_t size);
  bool Candidates(const char* data, std::size_t limit, std::size_t size, bool last) const;
  bool MatchAt(const char* data, std::size_t at, std::size_t size, bool last) const;

  Text lower_;
  std::size_t key_ = 0;  // the byte of the text that candidates are found by, in either case
  char keyLower_ = '\r';
  char keyUpper_ = '\n';
};

// The buffer holds, after one byte of the text before it, `size` bytes of the text starting at
// file offset `base`. Lines are taken that start before `limit`, where the whole line and the
// byte after it are in the buffer; the rest is moved to the front for the next chunk.
bool LineSearch::Run(int fd, off_t textEnd, const std::string& path) {
  const std::size_t capacity = kSearchChunk + lower_.size() + 1;
  std::unique_ptr<char[]> buffer(new char[capacity + 1]);  // uninitialised: only read bytes count
  buffer[0] = '\n';                                        // the text's first byte starts a line
  char* data = buffer.get() + 1;
  std::size_t size = 0;
  off_t base = 0;
  bool last = false;
  auto fill = [&] {
    do {
      std::size_t want = static_cast<std::size_t>(
          std::min<off_t>(static_cast<off_t>(capacity - size), textEnd - base - size));
      ssize_t n = 0;
      if (want > 0) {
        do n = read(fd, data + size, want);
        while (n < 0 && errno == EINTR);
      }
      if (n < 0) RaiseErrno(errno, "cannot read", path);
      size += static_cast<std::size_t>(n);
      if (n == 0) textEnd = base + static_cast<off_t>(size);  // the end, or the file shrank
      last = base + static_cast<off_t>(size) == textEnd;
    } while (!last && size <= lower_.size());
  };
  fill();
  ChooseKey(data, size);
  for (;;) {
    std::size_t limit = last ? size : size - lower_.size();
    if (Candidates(data, limit, size, last)) return true;
    if (last) return false;
    std::memmove(buffer.get(), data + limit - 1, size - limit + 1);
    base += static_cast<off_t>(limit);
    size -= limit;
    fill();
  }
}

// Candidates are found by the byte of the text that is rarest in the first chunk, so that a list
// whose lines mostly start like the text is not checked line by line. An empty line starts where
// a line end stands.
void LineSearch::ChooseKey(const char* data, std::size_t size) {
  if (lower_.empty()) return;
  std::size_t counts[256] = {};
  for (std::size_t i = 0; i < size; ++i) ++counts[static_cast<unsigned char>(LowerAscii(data[i]))];
  auto count = [&](std::size_t k) { return counts[static_cast<unsigned char>(lower_[k])]; };
  for (std::size_t k = 1; k < lower_.size(); ++k)
    if (count(k) < count(key_)) key_ = k;
  keyLower_ = lower_[key_];
  keyUpper_ = UpperAscii(lower_[key_]);
}

// Whether a line starting before `limit` whose key byte is in place matches.
bool LineSearch::Candidates(const char* data, std::size_t limit, std::size_t size,
                            bool last) const {
  std::size_t i = key_;
  const std::size_t end = std::min(limit + key_, size);
#if defined(__SSE2__)
  const __m128i lower = _mm_set1_epi8(keyLower_);
  const __m128i upper = _mm_set1_epi8(keyUpper_);
  auto hits = [&](std::size_t at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, lower), _mm_cmpeq_epi8(bytes, upper));
  };
  for (; i + 64 <= end; i += 64) {
    __m128i a = hits(i), b = hits(i + 16), c = hits(i + 32), d = hits(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    for (std::size_t block = 0; block < 64; block += 16) {
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits(i + block)));
      for (; mask != 0; mask &= mask - 1) {
        std::size_t at = i + block + static_cast<std::size_t>(__builtin_ctz(mask));
        if (MatchAt(data, at - key_, size, last)) return true;
      }
    }
  }
#endif
  for (; i < end; ++i)
    if ((data[i] == keyLower_ || data[i] == keyUpper_) && MatchAt(data, i - key_, size, last))
      return true;
  return false;
}

// A line starts at `at` after a line end (the byte before CR LF's LF is no line of its own),
// holds the text apart from letter case, and is followed by a line end or by the end of the
// text. The byte before data[0] is the buffer's first: the byte of the text before it.
bool LineSearch::MatchAt(const char* data, std::size_t at, std::size_t size, bool last) const {
  const std::size_t length = lower_.size();
  char before = *(data + at - 1);  // data[at - 1] would index by a wrapped size_t at 0
  if (!IsLineEnd(before) || at + length > size) return false;
  if (length == 0 && before == '\r' && data[at] == '\n') return false;
  if (at + length == size ? !last : !IsLineEnd(data[at + length])) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (LowerAscii(data[at + k]) != lower_[k]) return false;
  return true;
}

}  // namespace

bool HasLineIgnoringCase(std::string_view dosPath, std::string_view text) {
  std::string path = ResolvePath(dosPath);
  off_t textEnd = 0;
  Descriptor fd(OpenTextFile(path, textEnd));
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;  // no line holds one
  return LineSearch(text).Run(fd.get(), textEnd, path);
}

}  // namespace lintel
