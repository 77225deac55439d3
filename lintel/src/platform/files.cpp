// The file layer: the one resolver that turns DOS-style paths into Linux paths, the line reader
// for text files with any of the three line ends, whole-file reads, the safe replace (temporary
// file renamed over the original) and whole-line appends. Every failure is a run-time error with
// the code of its errno.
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

#include "lintel/errors.h"

namespace lintel {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr int kMaxSymlinks = 40;

// Closes its descriptor when it goes out of scope, unless Close() did so already.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Close() {
    int result = fd_ >= 0 ? close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

[[noreturn]] void RaiseErrno(int err, const std::string& what, const std::string& path) {
  RaiseError(ErrorCodeForErrno(err), 0, what + " " + path + ": " + std::strerror(err));
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool NameExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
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

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links to the file it names, which may not exist yet.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMaxSymlinks; ++i) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) RaiseErrno(errno, "cannot follow", path);
    target.resize(static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : DirectoryOf(path) + "/" + target;
  }
  RaiseErrno(ELOOP, "cannot follow", path);
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseErrno(n < 0 ? errno : ENOSPC, "cannot write", path);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Gives the new file the original's owner (when allowed) and permissions; a new name gets the
// usual mode for created files. The owner goes first, as changing it clears set-id bits.
void CopyPermissions(int fd, const std::string& original, const std::string& temp) {
  struct stat st;
  bool exists = stat(original.c_str(), &st) == 0;
  if (exists && (st.st_uid != geteuid() || st.st_gid != getegid()))
    (void)!fchown(fd, st.st_uid, st.st_gid);  // only a privileged process may give files away
  if (fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode()) != 0)
    RaiseErrno(errno, "cannot set permissions of", temp);
}

void WriteTempFile(int fd, const std::string& temp, const std::string& target,
                   std::string_view contents) {
  // No fsync: the rename already means no reader ever sees half a file, and the BBS reads the
  // file back at once; flushing to the disk would make the door's run several times slower.
  WriteAll(fd, contents, temp);
  CopyPermissions(fd, target, temp);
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

LineReader::LineReader(std::string_view dosPath) : buffer_(new char[kChunkSize]) {
  std::string path = ResolvePath(dosPath);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) RaiseErrno(errno, "cannot open", path);
}

LineReader::~LineReader() {
  if (fd_ >= 0) close(fd_);
}

bool LineReader::Fill() {
  if (eof_) return false;
  ssize_t n;
  do n = read(fd_, buffer_.get(), kChunkSize);
  while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno(errno, "cannot read", "file");
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  eof_ = n == 0;
  return !eof_;
}

// Where the line starting at pos_ ends in the buffer: its CR or LF, or end_. Sixteen bytes are
// tested at a time, since a long list is read for every caller.
std::size_t LineReader::LineEnd() const {
  const char* data = buffer_.get();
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

// A line that begins with Ctrl-Z is DOS's end-of-file mark: nothing from there on is text.
bool LineReader::Next(std::string_view& line) {
  if (!NextLine(line)) return false;
  if (line.starts_with('\x1A')) {
    eof_ = true;
    pos_ = end_;
    return false;
  }
  return true;
}

bool LineReader::NextLine(std::string_view& line) {
  carry_.clear();
  bool carried = false;  // part of the line came from an earlier chunk
  for (;;) {
    if (pos_ == end_ && !Fill()) {
      line = carry_;
      return carried;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    std::size_t stop = LineEnd();
    std::string_view here(buffer_.get() + pos_, stop - pos_);
    pos_ = stop;
    if (stop == end_) {  // the line goes on in the next chunk
      carry_.append(here);
      carried = true;
      continue;
    }
    skipLf_ = buffer_[pos_++] == '\r';
    if (carried) carry_.append(here);
    line = carried ? std::string_view(carry_) : here;
    return true;
  }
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

std::vector<Text> ReadTextLines(std::string_view dosPath, std::size_t count, bool trim) {
  std::vector<Text> lines(count);
  LineReader reader(dosPath);
  for (Text& line : lines) {
    if (!reader.Next(line)) break;
    if (trim) line = Trim(line);
  }
  return lines;
}

std::string ReadWholeFile(std::string_view dosPath) {
  std::string path = ResolvePath(dosPath);
  Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) RaiseErrno(errno, "cannot open", path);
  std::string contents;
  std::vector<char> chunk(kChunkSize);
  for (;;) {
    ssize_t n = read(fd.get(), chunk.data(), chunk.size());
    if (n == 0) return contents;
    if (n < 0 && errno != EINTR) RaiseErrno(errno, "cannot read", path);
    if (n > 0) contents.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

void ReplaceFile(std::string_view dosPath, std::string_view contents) {
  std::string target = FollowLinks(ResolvePath(dosPath));
  std::size_t nameStart = target.rfind('/') + 1;  // 0 when there is no directory part
  std::string temp = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
  Descriptor fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) RaiseErrno(errno, "cannot create a file beside", target);
  try {
    WriteTempFile(fd.get(), temp, target, contents);
    if (fd.Close() != 0) RaiseErrno(errno, "cannot close", temp);
    if (rename(temp.c_str(), target.c_str()) != 0) RaiseErrno(errno, "cannot replace", target);
  } catch (...) {
    fd.Close();
    unlink(temp.c_str());
    throw;
  }
}

std::string JoinCrLf(const std::vector<Text>& lines) {
  std::string joined;
  for (const Text& line : lines) joined.append(line).append("\r\n");
  return joined;
}

void AppendToFile(std::string_view dosPath, std::string_view bytes) {
  std::string path = ResolvePath(dosPath);
  Descriptor fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) RaiseErrno(errno, "cannot open", path);
  ssize_t n;
  do n = write(fd.get(), bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno(errno, "cannot append to", path);
  // A short write means the disk filled up; the rest is not retried, it would tear the line.
  if (static_cast<std::size_t>(n) != bytes.size()) RaiseErrno(ENOSPC, "cannot append to", path);
}

void AppendLine(std::string_view dosPath, std::string_view line) {
  AppendToFile(dosPath, std::string(line) + "\r\n");
}

void DeleteFileIfExists(std::string_view dosPath) {
  if (!FileExists(dosPath)) return;
  std::string path = ResolvePath(dosPath);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, "cannot delete", path);
}

}  // namespace lintel
