// The node monitor's wire format by tables both ways: frame headers whole, cut short and
// malformed; keys, the status and the attach request; the whole screen and the runs of changed
// cells, with the payloads that break them.
#include "monitor/monitor_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lintel::monitor {
namespace {

using namespace std::string_literals;

constexpr int kCells = LocalScreen::kRows * LocalScreen::kCols;

// A screen image with something in every cell, so that no cell is left at its default.
ScreenImage Patterned() {
  ScreenImage image;
  for (int i = 0; i < kCells; ++i)
    image.cells[i] = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 7)};
  image.cursorRow = 12;
  image.cursorCol = 40;
  return image;
}

std::string Payload(const std::string& frame) {
  return frame.substr(kHeaderSize);
}

TEST(MonitorWire, DecodesFramesWholeShortAndMalformed) {
  std::string screen = EncodeScreen(Patterned());
  struct Case {
    std::string bytes;
    Decoded result;
    std::size_t used;  // for kFrame
    FrameType type;
  } cases[] = {
      {"", Decoded::kNeedMore, 0, {}},
      {"k", Decoded::kNeedMore, 0, {}},
      {"k\0"s, Decoded::kNeedMore, 0, {}},
      {"k\0\x02"s, Decoded::kNeedMore, 0, {}},
      {"k\0\x02\x48"s, Decoded::kNeedMore, 0, {}},
      {"k\0\x02\x48\x00"s, Decoded::kFrame, 5, FrameType::kKey},
      // only the first frame is taken
      {"k\0\x02\x48\x00k\0\x02"s, Decoded::kFrame, 5, FrameType::kKey},
      {"B\0\0"s, Decoded::kFrame, 3, FrameType::kBell},
      {"x\0\0"s, Decoded::kFrame, 3, FrameType::kShellDone},
      {"F\0\0"s, Decoded::kFrame, 3, FrameType::kFull},
      {screen, Decoded::kFrame, screen.size(), FrameType::kScreen},
      {screen.substr(0, screen.size() - 1), Decoded::kNeedMore, 0, {}},
      // unknown types, known at once from the first byte
      {"Z", Decoded::kMalformed, 0, {}},
      {"\0\0\0"s, Decoded::kMalformed, 0, {}},
      {"\x1b[A", Decoded::kMalformed, 0, {}},
      // lengths the type cannot have
      {"k\0\x01\x48"s, Decoded::kMalformed, 0, {}},
      {"k\0\x03\x48\0\0"s, Decoded::kMalformed, 0, {}},
      {"B\0\x01\x00"s, Decoded::kMalformed, 0, {}},
      {"F\0\x01\x00"s, Decoded::kMalformed, 0, {}},
      {"a\0\0"s, Decoded::kMalformed, 0, {}},
      {"I\0\0"s, Decoded::kMalformed, 0, {}},
      {"C\0\x02\x01\x01"s, Decoded::kMalformed, 0, {}},
      {"S\x0f\xa2"s, Decoded::kMalformed, 0, {}},
      {"I\xff\xff"s, Decoded::kMalformed, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 12)));
    DecodeResult decoded = DecodeFrame(c.bytes);
    EXPECT_EQ(decoded.result, c.result);
    if (c.result != Decoded::kFrame) continue;
    EXPECT_EQ(decoded.used, c.used);
    EXPECT_EQ(decoded.frame.type, c.type);
    EXPECT_EQ(decoded.frame.payload, c.bytes.substr(kHeaderSize, c.used - kHeaderSize));
  }
}

// Frames run together in a stream come apart the same, however the bytes are cut.
TEST(MonitorWire, FramesOfAStreamDecodeByteByByte) {
  ScreenImage before = Patterned();
  ScreenImage after = before;
  after.cells[100].ch = 'X';
  std::vector<std::string> frames = {EncodeStatus({}), EncodeScreen(before),
                                     EncodeChanges(before, after), EncodeFrame(FrameType::kBell),
                                     EncodeKey(0x4400)};
  std::string stream;
  for (const std::string& frame : frames) stream += frame;
  std::string buffer;
  std::vector<std::string> decoded;
  for (char byte : stream) {
    buffer += byte;
    DecodeResult result = DecodeFrame(buffer);
    ASSERT_NE(result.result, Decoded::kMalformed);
    if (result.result != Decoded::kFrame) continue;
    decoded.push_back(EncodeFrame(result.frame.type, result.frame.payload));
    buffer.erase(0, result.used);
  }
  EXPECT_EQ(decoded, frames);
  EXPECT_TRUE(buffer.empty());
}

TEST(MonitorWire, KeysBothWays) {
  struct Case {
    std::uint16_t key;
    std::string bytes;
  } cases[] = {
      {0x0000, "k\0\x02\0\0"s},     {'a', "k\0\x02\0a"s},
      {0x001D, "k\0\x02\0\x1d"s},   {0x4800, "k\0\x02\x48\0"s},  // Up
      {0x4400, "k\0\x02\x44\0"s},   {0x2D00, "k\0\x02\x2d\0"s},  // F10, Alt-X
      {0xFFFF, "k\0\x02\xff\xff"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeKey(c.key), c.bytes);
    EXPECT_EQ(ParseKey(Payload(c.bytes)), c.key);
  }
  for (const std::string& bad : {""s, "\x48"s, "\x48\0\0"s}) EXPECT_EQ(ParseKey(bad), std::nullopt);
}

TEST(MonitorWire, StatusBothWays) {
  NodeStatus status{kWireVersion, 7, "Shunner", "Joe Caller", 65, 125, 1};
  std::string frame = EncodeStatus(status);
  EXPECT_EQ(frame, "I\0\x1d\x01\0\x07\0\x41\0\0\0\x7d\x01\x07Shunner\x0aJoe Caller"s);
  EXPECT_EQ(ParseStatus(Payload(frame)), status);

  struct Case {
    NodeStatus sent;
    NodeStatus read;
  } cases[] = {
      // a door that ran over its time, and a long idle
      {{kWireVersion, 1, "", "", -3, 86399, 0}, {kWireVersion, 1, "", "", -3, 86399, 0}},
      {{kWireVersion, 65535, "D", "C", 32767, 0, 300},
       {kWireVersion, 65535, "D", "C", 32767, 0, 255}},
      // a negative idle time reads as none; names are cut at 255 bytes
      {{kWireVersion, 2, std::string(300, 'd'), "x", 0, -5, 0},
       {kWireVersion, 2, std::string(255, 'd'), "x", 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStatus(Payload(EncodeStatus(c.sent))), c.read);

  std::string payload = Payload(frame);
  EXPECT_EQ(ParseStatus(payload.substr(0, payload.size() - 1)), std::nullopt);
  EXPECT_EQ(ParseStatus(payload + "z"), std::nullopt);
  EXPECT_EQ(ParseStatus(payload.substr(0, 3)), std::nullopt);
  EXPECT_EQ(ParseStatus(""), std::nullopt);
  // Another version: only the version is read, whatever follows.
  std::optional<NodeStatus> other = ParseStatus("\x02whatever");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->version, 2);
}

TEST(MonitorWire, AttachCarriesTheVersion) {
  EXPECT_EQ(EncodeAttach(), "a\0\x01\x01"s);
  EXPECT_EQ(ParseAttach("\x01"), 1);
  EXPECT_EQ(ParseAttach("\x02more"), 2);
  EXPECT_EQ(ParseAttach(""), std::nullopt);
}

TEST(MonitorWire, TheWholeScreenBothWays) {
  ScreenImage sent = Patterned();
  sent.cursorVisible = false;
  std::string frame = EncodeScreen(sent);
  ASSERT_EQ(frame.size(), kHeaderSize + kScreenPayload);
  EXPECT_EQ(frame.substr(0, 7), "S\x0f\xa3\x00\x00\x01\x00"s);
  EXPECT_EQ(frame.substr(frame.size() - 3), "\x0c\x28\x00"s);
  ScreenImage read;
  ASSERT_TRUE(ApplyScreen(Payload(frame), read));
  EXPECT_EQ(read, sent);

  // Through a LocalScreen and back, as the monitor draws it.
  LocalScreen screen;
  sent.DrawOn(screen);
  EXPECT_EQ(ScreenImage::Of(screen), sent);
}

// The cursor must lie on the screen and its visibility be 0 or 1; a bad payload changes nothing.
TEST(MonitorWire, ScreensWithABadCursorOrLengthAreRefused) {
  std::string good = Payload(EncodeScreen(Patterned()));
  struct Case {
    const char* what;
    std::string payload;
  } cases[] = {
      {"row 0", good.substr(0, good.size() - 3) + "\x00\x01\x01"s},
      {"row 26", good.substr(0, good.size() - 3) + "\x1a\x01\x01"s},
      {"column 0", good.substr(0, good.size() - 3) + "\x01\x00\x01"s},
      {"column 81", good.substr(0, good.size() - 3) + "\x01\x51\x01"s},
      {"visibility 2", good.substr(0, good.size() - 3) + "\x01\x01\x02"s},
      {"one byte short", good.substr(1)},
      {"one byte over", good + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenImage image;
    EXPECT_FALSE(ApplyScreen(c.payload, image));
    EXPECT_EQ(image, ScreenImage{});
  }
}

std::vector<int> Every() {
  std::vector<int> cells(kCells);
  for (int i = 0; i < kCells; ++i) cells[i] = i;
  return cells;
}

std::string EveryCellPayload(const ScreenImage& from) {
  std::string payload = "\x0c\x28\x01\0\0\x07\xd0"s;
  for (const Cell& cell : from.cells) payload += "*"s + static_cast<char>(cell.attr);
  EXPECT_EQ(payload.size(), kMaxPayload);
  return payload;
}

TEST(MonitorWire, ChangesCarryRunsOfChangedCellsAndTheCursor) {
  ScreenImage from = Patterned();
  struct Case {
    const char* what;
    std::vector<int> changed;  // cells given a new character
    bool cursorMoves;
    std::string payload;  // empty: no frame
  } cases[] = {
      {"nothing", {}, false, ""},
      {"the cursor alone", {}, true, "\x0c\x29\x01"s},
      {"one cell", {0}, false, "\x0c\x28\x01\0\0\0\x01*\0"s},
      // unchanged cells up to two between changed ones go in the same run
      {"two cells two apart",
       {10, 13},
       false,
       "\x0c\x28\x01\0\x0a\0\x04*\x01\x0b\x01\x0c\x01*\x01"s},
      {"two cells three apart", {10, 14}, false, "\x0c\x28\x01\0\x0a\0\x01*\x01\0\x0e\0\x01*\x02"s},
      {"the last cell", {kCells - 1}, false, "\x0c\x28\x01\x07\xcf\0\x01*\x1d"s},
      // the largest changes there are: every cell, in one run
      {"every cell", Every(), false, EveryCellPayload(from)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenImage to = from;
    for (int cell : c.changed) to.cells[cell].ch = '*';
    if (c.cursorMoves) to.cursorCol = 41;
    std::string frame = EncodeChanges(from, to);
    if (c.payload.empty()) {
      EXPECT_EQ(frame, "");
      continue;
    }
    EXPECT_EQ(frame, EncodeFrame(FrameType::kChanges, c.payload));
    ScreenImage applied = from;
    ASSERT_TRUE(ApplyChanges(c.payload, applied));
    EXPECT_EQ(applied, to);
  }
}

TEST(MonitorWire, ChangesThatBreakTheFormatChangeNothing) {
  struct Case {
    const char* what;
    std::string payload;
  } cases[] = {
      {"a bad cursor", "\x00\x01\x01"s},
      {"a run header cut short", "\x01\x01\x01\x00\x05\x00"s},
      {"cells cut short",
       "\x01\x01\x01\x00\x05\x00\x02"
       "a\x07"
       "b"s},
      {"an empty run", "\x01\x01\x01\x00\x05\x00\x00"s},
      {"a run past the last cell",
       "\x01\x01\x01\x07\xcf\x00\x02"
       "a\x07"
       "b\x07"s},
      {"a run that starts off the screen",
       "\x01\x01\x01\x07\xd0\x00\x01"
       "a\x07"s},
      {"a good run, then a bad one",
       "\x01\x01\x01\x00\x00\x00\x01"
       "a\x07\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenImage image = Patterned();
    EXPECT_FALSE(ApplyChanges(c.payload, image));
    EXPECT_EQ(image, Patterned());
  }
}

}  // namespace
}  // namespace lintel::monitor
