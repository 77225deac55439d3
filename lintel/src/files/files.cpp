// The file layer: the one resolver that turns DOS-style paths into Linux paths, the line reader
// for text files with any of the three line ends, whole-file reads and appends of whole lines
// (control characters blanked, a failed append taken back, and a file it created removed). Every
// failure is a run-time error with the code of its errno.
#include "lintel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "files/file_access.h"
#include "lintel/errors.h"

namespace lintel {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool IsControlCharacter(char c) {
  return static_cast<unsigned char>(c) < 32 || c == '\x7F';
}

// Takes the bytes of a short append off again when no other writer appended after them: the
// descriptor's position is where they end, and the file must still end there.
void TakeBackShortAppend(int fd, off_t written) {
  struct stat st;
  off_t end = lseek(fd, 0, SEEK_CUR);
  if (written > 0 && end >= written && fstat(fd, &st) == 0 && st.st_size == end)
    (void)!ftruncate(fd, end - written);
}

// Takes the write lock on the whole file that a locked append holds until its descriptor closes
// (a process's fcntl locks, which NFS's lock manager knows, unlike open file description locks on
// older servers).
void LockForAppending(int fd, const std::string& path) {
  constexpr int kRetryMs = 5;
  flock wholeFile{};
  wholeFile.l_type = F_WRLCK;
  wholeFile.l_whence = SEEK_SET;
  for (int waited = 0; fcntl(fd, F_SETLK, &wholeFile) != 0; waited += kRetryMs) {
    if (errno != EACCES && errno != EAGAIN && errno != EINTR)
      RaiseError(kPermissionDenied, 0,
                 "cannot lock " + path + " for appending: " + std::strerror(errno));
    if (waited >= kAppendLockWaitMs)
      RaiseError(kPermissionDenied, 0,
                 "cannot lock " + path + " for appending: another writer has held it for " +
                     std::to_string(kAppendLockWaitMs / 1000) + " s");
    usleep(kRetryMs * 1000);
  }
}

bool NameExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Removes the file an append created and could not fill, so that a full disk leaves no empty
// file behind; only while the name still stands for the same file and it is still empty, since
// another writer may have appended to it, or put a file of its own there, meanwhile.
void RemoveIfStillEmpty(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  if (fstat(fd, &held) == 0 && held.st_size == 0 && lstat(path.c_str(), &named) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    unlink(path.c_str());
}

// The entry of `dir` that matches `name` without regard to letter case; the first in sorted
// order when several do, empty when none does.
std::string CaseInsensitiveEntry(const std::string& dir, std::string_view name) {
  DIR* handle = opendir(dir.c_str());
  if (!handle) return {};
  std::string best;
  while (const dirent* entry = readdir(handle)) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(handle);
  return best;
}

std::string WithSlashes(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Linux has no drive letters: "C:" is dropped unless a file of that very name exists.
std::string WithoutDrive(std::string path) {
  bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                  ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (hasDrive && !NameExists(path)) path.erase(0, 2);
  return path;
}

// The non-empty components of a path with "/" separators.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string ResolvePath(std::string_view dosPath) {
  std::string path = WithoutDrive(WithSlashes(dosPath));
  std::string resolved = path.starts_with('/') ? "/" : "";
  bool matching = true;  // below a component that matched nothing, nothing can match
  for (const std::string& part : Components(path)) {
    std::string dir = resolved.empty() ? "." : resolved;
    if (!resolved.empty() && !resolved.ends_with('/')) resolved += '/';
    std::string name = part;
    if (matching && !NameExists(resolved + name)) {
      std::string entry = CaseInsensitiveEntry(dir, name);
      matching = !entry.empty();
      if (matching) name = entry;
    }
    resolved += name;
  }
  if (path.ends_with('/') && !resolved.ends_with('/')) resolved += '/';
  return resolved;
}

bool FileExists(std::string_view dosPath) {
  struct stat st;
  return stat(ResolvePath(dosPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(std::string_view dosPath) {
  struct stat st;
  return stat(ResolvePath(dosPath).c_str(), &st) == 0;
}

TextChunkReader::TextChunkReader(std::string_view dosPath)
    : path_(ResolvePath(dosPath)), buffer_(new char[kChunkSize]) {
  fd_ = OpenTextFile(path_, left_);
}

TextChunkReader::~TextChunkReader() {
  close(fd_);
}

std::span<char> TextChunkReader::Next() {
  std::size_t want = static_cast<std::size_t>(std::min<off_t>(kChunkSize, left_));
  ssize_t n = 0;
  if (want > 0) {
    do n = read(fd_, buffer_.get(), want);
    while (n < 0 && errno == EINTR);
  }
  if (n < 0) RaiseErrno(errno, "cannot read", path_);
  left_ = n == 0 ? 0 : left_ - n;  // a file that shrank meanwhile ends where it ends
  return {buffer_.get(), static_cast<std::size_t>(n)};
}

LineReader::LineReader(std::string_view dosPath, std::size_t maxLength)
    : chunks_(dosPath), maxLength_(maxLength) {}

LineReader::~LineReader() = default;

bool LineReader::Fill() {
  if (eof_) return false;
  std::span<char> chunk = chunks_.Next();
  data_ = chunk.data();
  pos_ = 0;
  end_ = chunk.size();
  eof_ = chunk.empty();
  return !eof_;
}

// Where the line starting at pos_ ends in the buffer: its CR or LF, or end_. Sixteen bytes are
// tested at a time, since a long list is read for every caller.
std::size_t LineReader::LineEnd() const {
  const char* data = data_;
  std::size_t i = pos_;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= end_; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    int ends =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (ends != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
  }
#endif
  for (; i < end_; ++i)
    if (data[i] == '\r' || data[i] == '\n') return i;
  return end_;
}

bool LineReader::NextPiece(std::string_view& piece, bool& lineEnds) {
  for (;;) {
    if (pos_ == end_ && !Fill()) {
      // Text after the last line end is a line of its own.
      piece = {};
      lineEnds = true;
      return std::exchange(inLine_, false);
    }
    if (std::exchange(skipLf_, false) && data_[pos_] == '\n') {
      ++pos_;
      continue;
    }
    std::size_t stop = LineEnd();
    piece = std::string_view(data_ + pos_, stop - pos_);
    pos_ = stop;
    lineEnds = stop < end_;
    if (lineEnds) skipLf_ = data_[pos_++] == '\r';
    inLine_ = !lineEnds;
    return true;
  }
}

bool LineReader::Next(std::string_view& line) {
  bool ends = false;
  if (!NextPiece(line, ends)) return false;
  if (ends) {  // the whole line in one chunk: no copy
    line = line.substr(0, maxLength_);
    return true;
  }
  carry_.assign(line.substr(0, maxLength_));
  while (!ends && NextPiece(line, ends)) carry_.append(line.substr(0, maxLength_ - carry_.size()));
  line = carry_;
  return true;
}

bool LineReader::Next(Text& line) {
  std::string_view view;
  if (!Next(view)) return false;
  line.assign(view);
  return true;
}

Text Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return Text(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

Text UpperCase(std::string_view text) {
  Text result(text);
  std::transform(result.begin(), result.end(), result.begin(), UpperAscii);
  return result;
}

Text LowerCase(std::string_view text) {
  Text result(text);
  std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
  return result;
}

std::vector<Text> ReadLines(std::string_view dosPath, std::size_t count, bool trim) {
  std::vector<Text> lines;
  LineReader reader(dosPath);
  for (Text line; lines.size() < count && reader.Next(line);)
    lines.push_back(trim ? Trim(line) : line);
  return lines;
}

std::vector<Text> ReadTextLines(std::string_view dosPath, std::size_t count, bool trim) {
  std::vector<Text> lines = ReadLines(dosPath, count, trim);
  lines.resize(count);
  return lines;
}

std::string ReadWholeFile(std::string_view dosPath) {
  std::string path = ResolvePath(dosPath);
  Descriptor fd(OpenRegularFile(path, O_RDONLY));
  return ReadToEnd(fd.get(), path);
}

std::string JoinCrLf(const std::vector<Text>& lines) {
  std::string joined;
  for (const Text& line : lines) joined.append(line).append("\r\n");
  return joined;
}

Text BlankControlCharacters(std::string_view text) {
  Text result(text);
  std::replace_if(result.begin(), result.end(), IsControlCharacter, ' ');
  return result;
}

void AppendToFile(std::string_view dosPath, std::string_view bytes, AppendLock lock) {
  std::string path = ResolvePath(dosPath);
  const bool existed = NameExists(path);
  Descriptor fd(OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT));
  if (lock == AppendLock::kLocked) {
    try {
      LockForAppending(fd.get(), path);
    } catch (const RuntimeError&) {
      if (!existed) RemoveIfStillEmpty(fd.get(), path);
      throw;
    }
  }
  ssize_t n;
  do n = write(fd.get(), bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  if (n >= 0 && static_cast<std::size_t>(n) == bytes.size()) return;
  // A short write means the disk filled up; the rest is not retried, it would tear the line.
  const int err = n < 0 ? errno : ENOSPC;
  if (n > 0) TakeBackShortAppend(fd.get(), static_cast<off_t>(n));
  if (!existed) RemoveIfStillEmpty(fd.get(), path);
  RaiseErrno(err, "cannot append to", path);
}

void AppendLines(std::string_view dosPath, const std::vector<Text>& lines, AppendLock lock) {
  std::string bytes;
  for (const Text& line : lines) bytes.append(BlankControlCharacters(line)).append("\r\n");
  AppendToFile(dosPath, bytes, lock);
}

void AppendLine(std::string_view dosPath, std::string_view line, AppendLock lock) {
  AppendLines(dosPath, {Text(line)}, lock);
}

void DeleteFileIfExists(std::string_view dosPath) {
  if (!FileExists(dosPath)) return;
  std::string path = ResolvePath(dosPath);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, "cannot delete", path);
}

}  // namespace lintel
