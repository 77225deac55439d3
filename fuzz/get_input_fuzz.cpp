// Fuzz target for the input routine and what is built on it: a script of the caller's bytes
// (plain, or through the telnet and UTF-8 layers), the sysop's keys (F10's chat among them),
// pauses of a second and a hang-up, played to a run of GetInput calls and press-Enter prompts
// with arguments from the input. After each call: the text holds no control byte, no byte above
// 127 that was not allowed and never more than the length allows; the cursors are on the screen;
// a line the caller typed alone, without erasing, is its printable bytes before the Enter with
// every escape sequence left out; and for an ANSI caller on the plain link the local screen's
// rows 1-23 show what a terminal fed the caller's bytes shows, cell by cell, while the two are
// in step.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "caller_screen.h"
#include "fuzz_harness.h"
#include "link/telnet_transport.h"
#include "link/utf8_transport.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/status_line.h"
#include "lintel/transport.h"

namespace lintel::fuzz {
namespace {

constexpr std::size_t kMaxTextLength = 32767;
constexpr unsigned char kEsc = 27;
constexpr std::uint16_t kF9 = 0x4300;
constexpr int kMaxSequence = 16;  // parameter bytes of a control sequence that can be a key

// What happens next, in order: nothing of a later step comes before an earlier one is over.
struct Step {
  enum class Kind { kCallerBytes, kKey, kPause, kHangUp } kind;
  std::string bytes;      // kCallerBytes
  std::uint16_t key = 0;  // kKey
};

// The script both sides play from; once it is over, the sysop ends whatever waits (ESC in chat,
// Enter elsewhere), so that every run ends.
struct Script {
  std::deque<Step> steps;
  bool hungUp = false;
  std::string sentToCaller;
  // The caller's terminal, fed as the bytes are sent. It has 24 rows: a line break on row 23
  // scrolls it from its last row by one line, as the local text area scrolls. The two are out of
  // step after the sysop's F9, and not compared from then on.
  testing::CallerScreen caller{24, 80};
  bool outOfStep = false;
  std::string received;  // what GetInput read from the link in the current call
  // Where in `received` a pause of the script came between two bytes: an escape sequence whose
  // bytes a pause parts is given up there.
  std::vector<std::size_t> pausesInCall;
  // The call before ended inside an escape sequence: the byte that broke it off may be left for
  // this call, which then does not read all it takes from the link.
  bool sequenceCarried = false;
  bool keysInCall = false;
  // The watch's reset of the link (after 50 idle seconds) opened it anew in the current call: a
  // link opened anew starts outside any escape sequence.
  bool reopenedInCall = false;

  bool Head(Step::Kind kind) const { return !steps.empty() && steps.front().kind == kind; }
};

Script* script = nullptr;

class ScriptedConnection final : public Transport {
 public:
  bool Send(std::string_view bytes) override {
    if (script->hungUp) return false;
    script->caller.Feed(bytes);
    script->sentToCaller += bytes;
    return true;
  }
  int ReadByte() override {
    if (!ByteWaiting()) return -1;
    Step& step = script->steps.front();
    int byte = static_cast<unsigned char>(step.bytes.front());
    step.bytes.erase(0, 1);
    if (step.bytes.empty()) script->steps.pop_front();
    return byte;
  }
  bool ByteWaiting() override {
    TakeHangUp();
    return !script->hungUp && script->Head(Step::Kind::kCallerBytes);
  }
  bool CarrierPresent() override {
    TakeHangUp();
    return !script->hungUp;
  }
  void SetDtr(bool on) override {
    if (!on) script->hungUp = true;
  }
  void Flush() override {
    while (ByteWaiting()) ReadByte();
  }
  int PollFd() const override { return -1; }

 private:
  static void TakeHangUp() {
    if (!script->Head(Step::Kind::kHangUp)) return;
    script->steps.pop_front();
    script->hungUp = true;
  }
};

// The link as GetInput sees it, noting every byte it hands out.
class RecordingLink final : public Transport {
 public:
  explicit RecordingLink(std::unique_ptr<Transport> inner) : inner_(std::move(inner)) {}
  bool Send(std::string_view bytes) override { return inner_->Send(bytes); }
  int ReadByte() override {
    int byte = inner_->ReadByte();
    if (byte >= 0) script->received += static_cast<char>(byte);
    return byte;
  }
  bool ByteWaiting() override { return inner_->ByteWaiting(); }
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void Flush() override { inner_->Flush(); }
  int PollFd() const override { return -1; }

 private:
  std::unique_ptr<Transport> inner_;
};

class ScriptedKeyboard final : public Keyboard {
 public:
  std::optional<std::uint16_t> ReadKey() override {
    if (script->Head(Step::Kind::kKey)) {
      std::uint16_t key = script->steps.front().key;
      script->steps.pop_front();
      script->keysInCall = true;
      // F9 switches the local display: what went on while it was off is not on it.
      if (key == kF9) script->outOfStep = true;
      return key;
    }
    if (!script->steps.empty()) return std::nullopt;
    script->keysInCall = true;
    return Session.ChatActive == 1 ? kEsc : std::uint16_t{13};
  }
};

// Time moves only while the framework sleeps or waits; a wait ends a pause of the script.
class ScriptClock final : public Clock {
 public:
  DateTime Now() override {
    std::int64_t seconds = 13 * 3600 + 5 * 60 + ms_ / 1000;
    return {1994,
            12,
            20,
            static_cast<int>(seconds / 3600 % 24),
            static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
  }
  std::int64_t MonotonicMs() override { return ms_; }
  void SleepMs(std::int64_t ms) override { ms_ += ms; }
  // A wait that ends before the next second (an escape sequence given up) is no pause.
  void WaitForInput(std::span<const int>, std::int64_t untilMs) override {
    const std::int64_t nextSecond = ms_ + 1000 - ms_ % 1000;
    if (untilMs < nextSecond) {
      ms_ = std::max(ms_, untilMs);
      return;
    }
    ms_ = nextSecond;
    if (!script->Head(Step::Kind::kPause)) return;
    script->steps.pop_front();
    script->pausesInCall.push_back(script->received.size());
  }

 private:
  std::int64_t ms_ = 0;
};

// The input read from its front, byte by byte; past its end every byte is 0.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return bytes_.empty(); }
  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    auto byte = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  // A byte's count of bytes after it.
  std::string Run() {
    std::string_view run = bytes_.substr(0, Byte());
    bytes_.remove_prefix(run.size());
    return std::string(run);
  }

 private:
  std::string_view bytes_;
};

// Keys the sysop may press: characters, Enter, Backspace, ESC, the arrows, the function keys but
// F8 (which ends the call at once, as a hang-up does) and a key no dispatch knows.
std::uint16_t SysopKey(std::uint8_t pick) {
  static constexpr std::uint16_t kExtended[] = {
      0x2D00, 0x3100, 0x3B00, 0x3D00, 0x3E00, 0x3F00, 0x4100, 0x4300, 0x4400,
      0x4700, 0x4800, 0x4900, 0x4B00, 0x4D00, 0x5000, 0x5100, 0x5200, 0x5300,
  };
  constexpr std::uint8_t kCount = sizeof kExtended / sizeof kExtended[0];
  return pick < kCount ? kExtended[pick] : pick;
}

// Each step is a byte: 0 a key (the next byte picks it), 1 a pause, 2 a hang-up, any other the
// caller's bytes (a count, then as many bytes).
std::deque<Step> ScriptOf(Reader& in) {
  std::deque<Step> steps;
  while (!in.AtEnd()) {
    switch (in.Byte() % 8) {
      case 0:
        steps.push_back({Step::Kind::kKey, "", SysopKey(in.Byte())});
        break;
      case 1:
        steps.push_back({Step::Kind::kPause, ""});
        break;
      case 2:
        steps.push_back({Step::Kind::kHangUp, ""});
        break;
      default:
        if (std::string bytes = in.Run(); !bytes.empty())
          steps.push_back({Step::Kind::kCallerBytes, bytes});
        break;
    }
  }
  return steps;
}

// The text a line typed by the caller alone gives, without erasing: its printable bytes before
// the first Enter, where ESC "[" with up to 16 parameter bytes and its final byte, ESC "O" or
// ESC "[" "[" and a final byte, and a lone ESC count for nothing. A sequence broken off by a byte
// that cannot belong to it leaves that byte as typed; a sequence longer than a key is given up,
// and so is one that a pause parts (at `pauses`, positions in `all`): what follows is text.
Text TypedLine(std::string_view all, const std::vector<std::size_t>& pauses, bool highAllowed) {
  Text text;
  auto isFinal = [](unsigned char b) { return b >= 0x40 && b <= 0x7E; };
  auto isParameter = [](unsigned char b) { return b >= 0x20 && b <= 0x3F; };
  std::size_t i = 0;
  while (i < all.size()) {
    auto byte = static_cast<unsigned char>(all[i]);
    if (byte == kEsc) {
      // The sequence's bytes: those before the next pause.
      std::size_t limit = all.size();
      for (std::size_t pause : pauses)
        if (pause > i) limit = std::min(limit, pause);
      const std::string_view bytes = all.substr(0, limit);
      std::size_t next = i + 1;
      if (next + 1 < bytes.size() && bytes[next] == '[' && bytes[next + 1] == '[') {
        next += 2;  // the Linux console's F1 to F5: one more byte ends them
      } else if (next < bytes.size() && bytes[next] == '[') {
        std::size_t end = next + 1;
        while (end < bytes.size() && end - next - 1 <= kMaxSequence &&
               isParameter(static_cast<unsigned char>(bytes[end])))
          ++end;
        if (end - next - 1 > kMaxSequence) {
          i = end;  // given up: what follows is text
          continue;
        }
        next = end;
      } else if (next < bytes.size() && bytes[next] == 'O') {
        ++next;
      } else {
        i = next;
        continue;
      }
      if (next < bytes.size() && isFinal(static_cast<unsigned char>(bytes[next]))) ++next;
      i = next;
      continue;
    }
    if (byte == 13) break;
    if (byte >= 32 && (highAllowed || byte <= 127)) text += static_cast<char>(byte);
    ++i;
  }
  return text;
}

// What was typed of the text: a game word ends an input with the lines wrapped before it in
// front of it.
std::string_view TypedPart(std::string_view text) {
  for (std::string_view word : {"UP", "DOWN", "LEFT", "RIGHT"})
    if (Session.GameKeys != 0 && text.ends_with(word))
      return text.substr(0, text.size() - word.size());
  return text;
}

struct Call {
  int routine;  // 0 GetInput, 1 PressEnter, 2 PressEnterOrExit
  Int16 maxLength;
  Int32 timeLimit;
  Int16 autoReturn;
  Int16 echo;
};

void CheckAfter(const Call& call, std::string_view input) {
  const Text& text = Session.InputText;
  const bool special = text == "-1" || text == Session.EscChar;
  const std::string_view typed = TypedPart(text);
  if (text.size() > kMaxTextLength) PropertyBroken("the text is longer than a text can be", input);
  if (!special && call.routine == 0 && call.maxLength > 0 &&
      typed.size() > static_cast<std::size_t>(call.maxLength))
    PropertyBroken("the text is longer than its maximum length", input);
  if (!special && call.routine == 0 && call.maxLength == 0 && call.autoReturn == 0 &&
      !typed.empty())
    PropertyBroken("a length of 0 took a character", input);
  if (!special) {
    for (char c : typed) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 32) PropertyBroken("a control byte in the text", input);
      if (byte > 127 && Session.AllowHighAscii == 0)
        PropertyBroken("a byte above 127 in the text", input);
    }
  }
  if (Session.CursorRow < 1 || Session.CursorRow > 25 || Session.CursorCol < 1 ||
      Session.CursorCol > 80 || Screen().CursorRow() < 1 || Screen().CursorRow() > 25 ||
      Screen().CursorCol() < 1 || Screen().CursorCol() > 80)
    PropertyBroken("a cursor left the screen", input);
  const bool callerAlone = call.routine == 0 && !script->keysInCall && !script->reopenedInCall &&
                           !script->sequenceCarried && Session.GameKeys == 0 &&
                           !script->received.empty() && script->received.back() == '\r' &&
                           script->received.find_first_of("\b\x7f") == std::string::npos;
  if (callerAlone && call.maxLength == 0 && call.autoReturn == 1 && text != "-1") {
    Text expected = TypedLine(script->received, script->pausesInCall, Session.AllowHighAscii != 0);
    if (expected.size() <= kMaxTextLength && text != expected)
      PropertyBroken("the text is not what was typed: \"" + Printable(text) + "\", expected \"" +
                         Printable(expected) + "\"",
                     input);
  }
}

// Rows 1-23 of the local screen against the caller's terminal, where the local cell holds a
// printable ASCII character or a blank. Bytes above 127 (echoed where they are allowed) are
// characters to a PC terminal but controls to this one, so a caller who was sent any is not
// compared.
void CheckScreensAgree(std::string_view input) {
  for (char c : script->sentToCaller)
    if (static_cast<unsigned char>(c) > 127) return;
  if (script->outOfStep) return;
  const testing::CallerScreen& caller = script->caller;
  for (int row = 1; row <= 23; ++row) {
    std::string shown = caller.Row(row);
    for (int col = 1; col <= 80; ++col) {
      auto local = static_cast<unsigned char>(Screen().At(row, col).ch);
      if (local == 0) local = ' ';
      if (local < 32 || local > 126) continue;
      char remote = col <= static_cast<int>(shown.size()) ? shown[col - 1] : ' ';
      if (static_cast<unsigned char>(remote) > 126) continue;
      if (remote != static_cast<char>(local))
        PropertyBroken("row " + std::to_string(row) + " column " + std::to_string(col) +
                           ": the sysop sees '" + std::string(1, static_cast<char>(local)) +
                           "', the caller '" + std::string(1, remote) + "'",
                       input);
    }
  }
}

std::unique_ptr<Transport> LinkOf(int layers) {
  script->reopenedInCall = true;
  std::unique_ptr<Transport> link = std::make_unique<ScriptedConnection>();
  if (layers & 1) link = std::make_unique<TelnetTransport>(std::move(link));
  if (layers & 2) link = std::make_unique<Utf8Transport>(std::move(link));
  return std::make_unique<RecordingLink>(std::move(link));
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel;
  using namespace lintel::fuzz;
  std::string_view input = Bytes(data, size);
  // The layers and the number of calls, four bytes for each call, the switches, the row and
  // column to start at, then the script.
  Reader in(input);
  const std::uint8_t head = in.Byte();
  const int layers = head & 3;
  const int calls = (head >> 2 & 3) + 1;
  Call plan[4];
  for (int i = 0; i < calls; ++i) {
    const std::uint8_t routine = in.Byte() % 6;
    plan[i].routine = routine < 4 ? 0 : routine - 3;
    const std::uint8_t length = in.Byte();
    plan[i].maxLength = static_cast<Int16>(length < 200 ? length % 101 : 32767 - (length - 200));
    const std::uint8_t limit = in.Byte();
    plan[i].timeLimit = limit < 128 ? 0 : limit % 6 - 2;
    const std::uint8_t switches = in.Byte();
    plan[i].autoReturn = switches & 1;
    plan[i].echo = switches >> 1 & 1;
  }
  const std::uint8_t flags = in.Byte();
  const auto row = static_cast<Int16>(in.Byte() % 23 + 1);
  const auto col = static_cast<Int16>(in.Byte() % 80 + 1);
  Script played;
  played.steps = ScriptOf(in);
  script = &played;

  ResetFramework();
  ScriptClock clock;
  UseClock(&clock);
  UseConsole(nullptr, std::make_unique<ScriptedKeyboard>());
  UseTransportFactory([layers](Int16) { return LinkOf(layers); });
  Session.LocalMode = 0;
  Session.ComPort = 1;  // the watch's reset of the link opens it again
  Session.ScreenOn = flags & 1 ? kOn : kOff;
  Session.AnsiOn = flags & 2 ? kOn : kOff;
  Session.GameKeys = flags & 4 ? 1 : 0;
  Session.AllowHighAscii = flags & 8 ? 1 : 0;
  Session.ChatActive = flags & 16 ? 1 : 0;
  Session.HangupEndsSession = flags & 32 ? 1 : 0;
  Session.MinutesAllowed = 60;
  Session.LogonMinute = 13 * 60 + 5;
  Session.DoorStartMinute = Session.LogonMinute;
  Session.IdleLimit = 240;
  Session.SpaceChar = " ";
  Session.EscChar = "\x1b";
  ComOpen(Session.ComPort, 0, 8, 0, 0, kRtsCts);
  UpdateStatusLine();
  ShowText("", 15, 0, 0, 0, row, col, 0, 0, 0);

  bool ended = false;
  try {
    for (int i = 0; i < calls; ++i) {
      const Call& call = plan[i];
      // An ESC after the last Enter of the call before may have begun a sequence it left.
      const std::size_t enter = played.received.rfind('\r');
      played.sequenceCarried =
          played.received.find(kEsc, enter == std::string::npos ? 0 : enter) != std::string::npos;
      played.received.clear();
      played.pausesInCall.clear();
      played.keysInCall = false;
      played.reopenedInCall = false;
      if (call.routine == 0)
        GetInput(call.maxLength, call.timeLimit, 10, 0, call.autoReturn, "", 0, 0, call.echo);
      else if (call.routine == 1)
        PressEnter();
      else
        PressEnterOrExit();
      CheckAfter(call, input);
    }
  } catch (const DoorExit&) {
    // A hang-up or the watch ended the call: the session end ran to its end.
    ended = true;
  }
  if (layers == 0 && Session.AnsiOn == kOn && Session.ScreenOn == kOn && !played.hungUp && !ended)
    CheckScreensAgree(input);
  ComClose();
  UseTransportFactory(nullptr);
  script = nullptr;
  return 0;
}
