// The node monitor's wire format, without any I/O. Every frame is a type byte, a payload length
// (two bytes, most significant first) and the payload. The door sends its status as soon as a
// monitor connects (or that it has no room for another, and closes the connection), then, once the
// monitor asks to attach, its whole screen (80 x 25 cells of character and attribute, and the
// cursor) and after that only the runs of cells that changed; the monitor sends keys. A frame that
// breaks the format is malformed: the peer that sent it is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lintel/local_screen.h"

namespace lintel::monitor {

// Connections a door takes at once; one more is sent kFull and closed.
constexpr std::size_t kMaxMonitorConnections = 8;
// How long a connection may go without asking to attach before the door closes it: the list
// reads the status and goes, the attached view asks at once, so only a stuck or idle one is
// closed, and idle ones cannot keep the monitors out.
constexpr int kAttachWithinMs = 5000;

// The version both sides speak; the status frame and the attach request carry it.
constexpr std::uint8_t kWireVersion = 1;
constexpr std::size_t kHeaderSize = 3;
// A whole screen and its cursor.
constexpr std::size_t kScreenPayload = 2 * LocalScreen::kRows * LocalScreen::kCols + 3;
// No frame is larger: changes are the cells of one run over the whole screen at most (runs lie
// at least three cells apart, so more runs cost less).
constexpr std::size_t kMaxPayload = kScreenPayload + 4;

enum class FrameType : std::uint8_t {
  // Door to monitor.
  kStatus = 'I',   // the version, then the node's status
  kScreen = 'S',   // every cell and the cursor
  kChanges = 'C',  // the cursor and runs of changed cells
  kBell = 'B',     // the local bell sounded
  kShell = 'X',    // run the sysop's shell on the monitor's terminal, then answer kShellDone
  kFull = 'F',     // instead of the status: no room for another connection, this one is closed
  // Monitor to door.
  kAttach = 'a',     // the version: send the screen from now on, and take this monitor's keys
  kKey = 'k',        // one local key, as a 16-bit key code
  kShellDone = 'x',  // the shell asked for has ended
};

struct Frame {
  FrameType type{};
  std::string payload;
  bool operator==(const Frame&) const = default;
};

// What the door tells a monitor that connects, and what the list shows.
struct NodeStatus {
  std::uint8_t version = kWireVersion;
  int node = 0;
  std::string door;
  std::string caller;
  int minutesLeft = 0;
  int idleSeconds = 0;
  int attached = 0;  // monitors attached
  bool operator==(const NodeStatus&) const = default;
};

// The screen as the monitor sees it: cells row by row and the 1-based cursor.
struct ScreenImage {
  std::array<Cell, LocalScreen::kRows * LocalScreen::kCols> cells{};
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = true;
  bool operator==(const ScreenImage&) const = default;

  static ScreenImage Of(const LocalScreen& screen);
  // Makes `screen` show this image.
  void DrawOn(LocalScreen& screen) const;
};

enum class Decoded { kFrame, kNeedMore, kMalformed };

struct DecodeResult {
  Decoded result = Decoded::kNeedMore;
  Frame frame;
  std::size_t used = 0;  // bytes of the input the frame took
};

// The first frame of `bytes`: a whole one, not yet whole, or malformed (an unknown type, or a
// length that type cannot have).
DecodeResult DecodeFrame(std::string_view bytes);
std::string EncodeFrame(FrameType type, std::string_view payload = {});

std::string EncodeStatus(const NodeStatus& status);
// The version alone is read when it differs from kWireVersion (the rest may have changed).
std::optional<NodeStatus> ParseStatus(std::string_view payload);

std::string EncodeScreen(const ScreenImage& image);
// The cells that differ from `from` and the cursor of `to`; empty when nothing differs.
std::string EncodeChanges(const ScreenImage& from, const ScreenImage& to);
// Applies a kScreen or kChanges frame's payload; false (image untouched) when malformed.
bool ApplyScreen(std::string_view payload, ScreenImage& image);
bool ApplyChanges(std::string_view payload, ScreenImage& image);

std::string EncodeKey(std::uint16_t key);
std::optional<std::uint16_t> ParseKey(std::string_view payload);
std::string EncodeAttach();
// The version the monitor speaks.
std::optional<std::uint8_t> ParseAttach(std::string_view payload);

}  // namespace lintel::monitor
