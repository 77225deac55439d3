// Little-endian fields at explicit offsets of a byte buffer, bounds-checked, with stores held
// at the field's limits; and the record-level file steps of the binary drop files, all through
// the file layer's resolver.
#include "dropfiles/binary_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "lintel/errors.h"
#include "lintel/files.h"

namespace lintel {

namespace {

// The field's bytes; a field past the buffer's end is "Input Past End".
template <typename Bytes>
Bytes FieldOf(Bytes record, std::size_t offset, std::size_t width) {
  // The subtraction runs only once offset is known to be within the record, so the unsigned
  // arithmetic cannot wrap, as offset + width could. In a 10-byte record, a 4-byte field at offset
  // 8 fails because 4 > 10 - 8.
  if (offset > record.size() || width > record.size() - offset)
    RaiseError(kInputPastEnd, 0,
               "field at " + std::to_string(offset) + " of " + std::to_string(width) +
                   " bytes is past the end of a record of " + std::to_string(record.size()));
  return record.subspan(offset, width);
}

// Works from the last byte down, so the bytes 34 12 (hex) give 0x1234. The result is
// zero-extended; the signed readers get the sign back by casting to their own type. The width must
// not exceed 4, the size of the value.
std::uint32_t GetLittleEndian(ConstByteSpan record, std::size_t offset, std::size_t width) {
  ConstByteSpan field = FieldOf(record, offset, width);
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | field[i];
  return value;
}

// Stores the lowest byte first and drops whatever lies above the width, which is why a negative
// number may arrive sign-extended to 32 bits: -2 in two bytes becomes FE FF.
void PutLittleEndian(ByteSpan record, std::size_t offset, std::size_t width, std::uint32_t value) {
  ByteSpan field = FieldOf(record, offset, width);
  for (std::size_t i = 0; i < width; ++i, value >>= 8) field[i] = value & 0xFF;
}

// Clamps in 64 bits, before any narrowing: 70000 becomes 32767 for an Int16, and -5 becomes 0 for
// a byte.
template <typename Int>
std::uint32_t HeldAtLimits(std::int64_t value) {
  std::int64_t low = std::numeric_limits<Int>::min();
  std::int64_t high = std::numeric_limits<Int>::max();
  return static_cast<std::uint32_t>(static_cast<Int>(std::clamp(value, low, high)));
}

// Takes the error number as an argument because a call made in between, such as close, may change
// errno.
[[noreturn]] void RaiseErrno(int err, Int16 location, const std::string& what,
                             const std::string& path) {
  RaiseError(ErrorCodeForErrno(err), location, what + " " + path + ": " + std::strerror(err));
}

// Writes all bytes at `offset` of an existing file.
void WriteAt(const std::string& path, std::string_view bytes, off_t offset, Int16 location) {
  int fd = OpenRegularFile(path, O_WRONLY, location);
  // pwrite may take fewer bytes than it was given, so each pass moves on by the count it reports.
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
    // A signal interrupted the call before anything was written; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so it is reported as a full disk. The number is saved before
      // close can overwrite it.
      int err = n < 0 ? errno : ENOSPC;
      close(fd);
      RaiseErrno(err, location, "cannot write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  // Some file systems report a failed write only at close.
  if (close(fd) != 0) RaiseErrno(errno, location, "cannot close", path);
}

}  // namespace

std::uint8_t GetByte(ConstByteSpan record, std::size_t offset) {
  return static_cast<std::uint8_t>(GetLittleEndian(record, offset, 1));
}

Int16 GetInt16(ConstByteSpan record, std::size_t offset) {
  // The cast turns the 16 bits into a signed value: FF FF reads as -1.
  return static_cast<Int16>(GetLittleEndian(record, offset, 2));
}

std::uint16_t GetUint16(ConstByteSpan record, std::size_t offset) {
  return static_cast<std::uint16_t>(GetLittleEndian(record, offset, 2));
}

Int32 GetInt32(ConstByteSpan record, std::size_t offset) {
  return static_cast<Int32>(GetLittleEndian(record, offset, 4));
}

Text GetText(ConstByteSpan record, std::size_t offset, std::size_t width) {
  ConstByteSpan field = FieldOf(record, offset, width);
  return Text(field.begin(), field.end());
}

Text GetPaddedText(ConstByteSpan record, std::size_t offset, std::size_t width) {
  Text text = GetText(record, offset, width);
  // Without a NUL, find returns npos and substr keeps the whole field.
  return Trim(text.substr(0, text.find('\0')));
}

void PutByte(ByteSpan record, std::size_t offset, std::int64_t value) {
  PutLittleEndian(record, offset, 1, HeldAtLimits<std::uint8_t>(value));
}

void PutInt16(ByteSpan record, std::size_t offset, std::int64_t value) {
  PutLittleEndian(record, offset, 2, HeldAtLimits<Int16>(value));
}

void PutUint16(ByteSpan record, std::size_t offset, std::int64_t value) {
  PutLittleEndian(record, offset, 2, HeldAtLimits<std::uint16_t>(value));
}

void PutInt32(ByteSpan record, std::size_t offset, std::int64_t value) {
  PutLittleEndian(record, offset, 4, HeldAtLimits<Int32>(value));
}

void PutText(ByteSpan record, std::size_t offset, std::size_t width, std::string_view text,
             char pad) {
  ByteSpan field = FieldOf(record, offset, width);
  for (std::size_t i = 0; i < width; ++i)
    field[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
}

void PutChar(ByteSpan record, std::size_t offset, std::string_view text) {
  PutText(record, offset, 1, text.empty() ? " " : text.substr(0, 1));
}

bool ReadRecord(const Text& path, std::int64_t number, ByteSpan record, Int16 location) {
  if (number < 1)
    RaiseError(kBadRecordNumber, location, "record " + std::to_string(number) + " of " + path);
  // Only the record is read: a user file holds a record for every user of the BBS.
  const std::string resolved = ResolvePath(path);
  Descriptor fd(OpenRegularFile(resolved, O_RDONLY, location));
  struct stat st;
  if (fstat(fd.get(), &st) != 0) RaiseErrno(errno, location, "cannot examine", resolved);
  const auto size = static_cast<std::int64_t>(record.size());
  if (number - 1 > st.st_size / size) return false;
  const std::int64_t start = (number - 1) * size;
  if (start > st.st_size - size) return false;
  std::vector<std::uint8_t> bytes(record.size());
  for (std::size_t got = 0; got < bytes.size();) {
    ssize_t n = pread(fd.get(), bytes.data() + got, bytes.size() - got,
                      static_cast<off_t>(start) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, location, "cannot read", resolved);
    if (n == 0) return false;  // the file shrank meanwhile
    got += static_cast<std::size_t>(n);
  }
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return true;
}

void LoadRecord(const Text& path, std::int64_t number, ByteSpan record, Int16 location) {
  if (!ReadRecord(path, number, record, location))
    RaiseError(kInputPastEnd, location,
               path + " ends before record " + std::to_string(number) + " of " +
                   std::to_string(record.size()) + " bytes");
}

void StoreFirstRecord(const Text& path, ConstByteSpan record) {
  std::string contents = FileExists(path) ? ReadWholeFile(path) : std::string();
  // Only ever lengthens; without it the copy below would run past the end of a short or missing
  // file's contents.
  if (contents.size() < record.size()) contents.resize(record.size(), '\0');
  std::copy(record.begin(), record.end(), contents.begin());
  ReplaceFile(path, contents);
}

void AddRecord(const Text& path, std::string_view record, Int16 location) {
  std::string resolved = ResolvePath(path);
  struct stat st;
  bool exists = stat(resolved.c_str(), &st) == 0;
  // Only a missing file counts as empty. Any other failure stops here, since the size, and so the
  // place to write, is unknown.
  if (!exists && errno != ENOENT) RaiseErrno(errno, location, "cannot examine", resolved);
  off_t size = exists ? st.st_size : 0;
  // The record must not be empty, as its size is the divisor. A 300-byte file of 128-byte records
  // leaves 44.
  off_t partial = size % static_cast<off_t>(record.size());
  if (partial == 0) {
    AppendToFile(path, record);
    return;
  }
  // In that example the write starts at 256 and ends at 384. The remainder is smaller than a
  // record, so the partial one is covered completely.
  WriteAt(resolved, record, size - partial, location);
}

}  // namespace lintel
