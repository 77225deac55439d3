// The node monitor's frames encoded and decoded: the header, the status, the whole screen, the
// runs of changed cells and the keys, each payload checked against what its type allows.
#include "monitor/monitor_wire.h"

#include <algorithm>
#include <cstdint>

namespace lintel::monitor {

namespace {

constexpr int kCells = LocalScreen::kRows * LocalScreen::kCols;
constexpr std::size_t kCursorSize = 3;
constexpr std::size_t kRunHeaderSize = 4;
// Unchanged cells up to this many between two changed ones are sent in one run: cheaper than
// the header of a new run.
constexpr int kRunGap = 2;
constexpr std::size_t kMaxName = 255;

void PutU8(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
}
void PutU16(std::string& out, unsigned value) {
  PutU8(out, value >> 8);
  PutU8(out, value);
}
void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value & 0xFFFF);
}
void PutName(std::string& out, std::string_view name) {
  name = name.substr(0, kMaxName);
  PutU8(out, static_cast<unsigned>(name.size()));
  out += name;
}

// Reads fields from the front of a payload; any read past its end makes it bad for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  unsigned U8() {
    if (bytes_.empty()) {
      bad_ = true;
      return 0;
    }
    auto value = static_cast<unsigned char>(bytes_[0]);
    bytes_.remove_prefix(1);
    return value;
  }
  unsigned U16() {
    unsigned high = U8();
    return high << 8 | U8();
  }
  std::uint32_t U32() {
    std::uint32_t high = U16();
    return high << 16 | U16();
  }
  std::string Name() {
    std::size_t length = U8();
    if (length > bytes_.size()) bad_ = true;
    if (bad_) return {};
    std::string name(bytes_.substr(0, length));
    bytes_.remove_prefix(length);
    return name;
  }
  std::size_t Left() const { return bytes_.size(); }
  // Everything was read, and nothing was missing.
  bool Done() const { return !bad_ && bytes_.empty(); }
  bool Bad() const { return bad_; }

 private:
  std::string_view bytes_;
  bool bad_ = false;
};

void PutCursor(std::string& out, const ScreenImage& image) {
  PutU8(out, static_cast<unsigned>(image.cursorRow));
  PutU8(out, static_cast<unsigned>(image.cursorCol));
  PutU8(out, image.cursorVisible ? 1 : 0);
}

bool ReadCursor(Reader& in, ScreenImage& image) {
  int row = static_cast<int>(in.U8());
  int col = static_cast<int>(in.U8());
  unsigned visible = in.U8();
  if (in.Bad() || row < 1 || row > LocalScreen::kRows || col < 1 || col > LocalScreen::kCols ||
      visible > 1)
    return false;
  image.cursorRow = row;
  image.cursorCol = col;
  image.cursorVisible = visible == 1;
  return true;
}

void PutCells(std::string& out, const ScreenImage& image, int from, int to) {
  for (int index = from; index < to; ++index) {
    PutU8(out, image.cells[index].ch);
    PutU8(out, image.cells[index].attr);
  }
}

void ReadCells(Reader& in, ScreenImage& image, int from, int to) {
  for (int index = from; index < to; ++index) {
    image.cells[index].ch = static_cast<std::uint8_t>(in.U8());
    image.cells[index].attr = static_cast<std::uint8_t>(in.U8());
  }
}

// Whether a payload of `length` bytes can be a frame of `type`.
bool LengthFits(FrameType type, std::size_t length) {
  switch (type) {
    case FrameType::kStatus:
    case FrameType::kAttach:
      return length >= 1;
    case FrameType::kScreen:
      return length == kScreenPayload;
    case FrameType::kChanges:
      return length >= kCursorSize;
    case FrameType::kKey:
      return length == 2;
    case FrameType::kBell:
    case FrameType::kShell:
    case FrameType::kFull:
    case FrameType::kShellDone:
      return length == 0;
  }
  return false;
}

bool KnownType(std::uint8_t type) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::kStatus:
    case FrameType::kScreen:
    case FrameType::kChanges:
    case FrameType::kBell:
    case FrameType::kShell:
    case FrameType::kFull:
    case FrameType::kAttach:
    case FrameType::kKey:
    case FrameType::kShellDone:
      return true;
  }
  return false;
}

}  // namespace

ScreenImage ScreenImage::Of(const LocalScreen& screen) {
  ScreenImage image;
  for (int index = 0; index < kCells; ++index)
    image.cells[index] = screen.At(index / LocalScreen::kCols + 1, index % LocalScreen::kCols + 1);
  image.cursorRow = screen.CursorRow();
  image.cursorCol = screen.CursorCol();
  image.cursorVisible = screen.CursorVisible();
  return image;
}

void ScreenImage::DrawOn(LocalScreen& screen) const {
  for (int index = 0; index < kCells; ++index)
    screen.PutCell(index / LocalScreen::kCols + 1, index % LocalScreen::kCols + 1, cells[index].ch,
                   cells[index].attr);
  screen.Locate(cursorRow, cursorCol);
  screen.SetCursorVisible(cursorVisible);
}

DecodeResult DecodeFrame(std::string_view bytes) {
  DecodeResult decoded;
  if (!bytes.empty() && !KnownType(static_cast<std::uint8_t>(bytes[0]))) {
    decoded.result = Decoded::kMalformed;
    return decoded;
  }
  if (bytes.size() < kHeaderSize) return decoded;
  Reader header(bytes);
  auto type = static_cast<FrameType>(header.U8());
  std::size_t length = header.U16();
  if (!LengthFits(type, length) || length > kMaxPayload) {
    decoded.result = Decoded::kMalformed;
    return decoded;
  }
  if (bytes.size() < kHeaderSize + length) return decoded;
  decoded.result = Decoded::kFrame;
  decoded.frame = Frame{type, std::string(bytes.substr(kHeaderSize, length))};
  decoded.used = kHeaderSize + length;
  return decoded;
}

std::string EncodeFrame(FrameType type, std::string_view payload) {
  std::string out;
  PutU8(out, static_cast<unsigned>(type));
  PutU16(out, static_cast<unsigned>(payload.size()));
  out += payload;
  return out;
}

// Minutes left are signed (a door may run over), idle seconds never negative.
std::string EncodeStatus(const NodeStatus& status) {
  std::string payload;
  PutU8(payload, status.version);
  PutU16(payload, static_cast<unsigned>(status.node));
  PutU16(payload, static_cast<unsigned>(static_cast<std::int16_t>(status.minutesLeft)));
  PutU32(payload, static_cast<std::uint32_t>(std::max(status.idleSeconds, 0)));
  PutU8(payload, static_cast<unsigned>(std::min(status.attached, 255)));
  PutName(payload, status.door);
  PutName(payload, status.caller);
  return EncodeFrame(FrameType::kStatus, payload);
}

std::optional<NodeStatus> ParseStatus(std::string_view payload) {
  Reader in(payload);
  NodeStatus status;
  status.version = static_cast<std::uint8_t>(in.U8());
  if (in.Bad()) return std::nullopt;
  if (status.version != kWireVersion) return status;
  status.node = static_cast<int>(in.U16());
  status.minutesLeft = static_cast<std::int16_t>(in.U16());
  std::uint32_t idle = in.U32();
  status.idleSeconds = static_cast<int>(std::min<std::uint32_t>(idle, INT32_MAX));
  status.attached = static_cast<int>(in.U8());
  status.door = in.Name();
  status.caller = in.Name();
  if (!in.Done()) return std::nullopt;
  return status;
}

std::string EncodeScreen(const ScreenImage& image) {
  std::string payload;
  payload.reserve(kScreenPayload);
  PutCells(payload, image, 0, kCells);
  PutCursor(payload, image);
  return EncodeFrame(FrameType::kScreen, payload);
}

std::string EncodeChanges(const ScreenImage& from, const ScreenImage& to) {
  std::string payload;
  PutCursor(payload, to);
  int index = 0;
  while (index < kCells) {
    if (from.cells[index] == to.cells[index]) {
      ++index;
      continue;
    }
    int start = index;
    int end = index + 1;  // one past the run's last changed cell
    for (int next = end; next < kCells && next <= end + kRunGap; ++next)
      if (from.cells[next] != to.cells[next]) end = next + 1;
    PutU16(payload, static_cast<unsigned>(start));
    PutU16(payload, static_cast<unsigned>(end - start));
    PutCells(payload, to, start, end);
    index = end;
  }
  bool cursorSame = from.cursorRow == to.cursorRow && from.cursorCol == to.cursorCol &&
                    from.cursorVisible == to.cursorVisible;
  if (payload.size() == kCursorSize && cursorSame) return {};
  return EncodeFrame(FrameType::kChanges, payload);
}

bool ApplyScreen(std::string_view payload, ScreenImage& image) {
  if (payload.size() != kScreenPayload) return false;
  ScreenImage next;
  Reader in(payload);
  ReadCells(in, next, 0, kCells);
  if (!ReadCursor(in, next) || !in.Done()) return false;
  image = next;
  return true;
}

// Runs must lie on the screen and hold at least one cell; they may come in any order.
bool ApplyChanges(std::string_view payload, ScreenImage& image) {
  ScreenImage next = image;
  Reader in(payload);
  if (!ReadCursor(in, next)) return false;
  while (in.Left() > 0) {
    if (in.Left() < kRunHeaderSize) return false;
    int start = static_cast<int>(in.U16());
    int count = static_cast<int>(in.U16());
    if (count == 0 || start + count > kCells || in.Left() < 2 * static_cast<std::size_t>(count))
      return false;
    ReadCells(in, next, start, start + count);
  }
  if (!in.Done()) return false;
  image = next;
  return true;
}

std::string EncodeKey(std::uint16_t key) {
  std::string payload;
  PutU16(payload, key);
  return EncodeFrame(FrameType::kKey, payload);
}

std::optional<std::uint16_t> ParseKey(std::string_view payload) {
  Reader in(payload);
  auto key = static_cast<std::uint16_t>(in.U16());
  if (!in.Done()) return std::nullopt;
  return key;
}

std::string EncodeAttach() {
  std::string payload;
  PutU8(payload, kWireVersion);
  return EncodeFrame(FrameType::kAttach, payload);
}

// Later versions may add to the request; its first byte is always the version.
std::optional<std::uint8_t> ParseAttach(std::string_view payload) {
  Reader in(payload);
  auto version = static_cast<std::uint8_t>(in.U8());
  if (in.Bad()) return std::nullopt;
  return version;
}

}  // namespace lintel::monitor
