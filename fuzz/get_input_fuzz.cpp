// Fuzz target for the input routine: the first four input bytes choose the switches and the
// maximum length, the rest is what the caller types (a CR is typed after it, so every input
// ends). Whatever comes, GetInput returns, its text never holds a control byte, a byte above 127
// that was not allowed or more than 32767 characters, the cursors stay on the screen, and when
// nothing was erased or cut off and no escape sequence typed, the text is exactly the printable
// bytes typed before the first CR.
#include <cstdint>
#include <deque>
#include <memory>

#include "fuzz_harness.h"
#include "lintel/console.h"
#include "lintel/input.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/transport.h"

namespace lintel::fuzz {
namespace {

constexpr std::size_t kSettings = 4;

// A caller who types the given bytes and takes everything sent.
class TypingTransport final : public Transport {
 public:
  explicit TypingTransport(std::string_view typed) : typed_(typed.begin(), typed.end()) {}
  bool Send(std::string_view) override { return true; }
  int ReadByte() override {
    if (typed_.empty()) return -1;
    int byte = static_cast<unsigned char>(typed_.front());
    typed_.pop_front();
    return byte;
  }
  bool ByteWaiting() override { return !typed_.empty(); }
  bool CarrierPresent() override { return true; }
  void SetDtr(bool) override {}
  void Flush() override { typed_.clear(); }
  int PollFd() const override { return -1; }

 private:
  std::deque<char> typed_;
};

// The text a line of typing gives when nothing is erased, refused or cut short.
Text PrintableBeforeReturn(std::string_view typed, bool highAllowed) {
  Text text;
  for (char c : typed) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 13) break;
    if (byte >= 32 && (highAllowed || byte <= 127)) text += c;
  }
  return text;
}

}  // namespace
}  // namespace lintel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lintel;
  using namespace lintel::fuzz;
  if (size < kSettings) return 0;
  std::string_view input = Bytes(data, size);
  std::string typed(input.substr(kSettings));
  typed += '\r';
  std::uint8_t flags = data[0];

  ResetFramework();
  UseTransportFactory([&typed](Int16) { return std::make_unique<TypingTransport>(typed); });
  Session.LocalMode = 0;
  Session.ScreenOn = flags & 1 ? kOn : kOff;
  Session.AnsiOn = flags & 2 ? kOn : kOff;
  Session.GameKeys = flags & 4 ? 1 : 0;
  Session.AllowHighAscii = flags & 8 ? 1 : 0;
  Session.MinutesLeft = 60;
  Session.IdleLimit = 240;
  Session.SpaceChar = " ";
  Session.CursorRow = static_cast<Int16>(data[1] % 23 + 1);
  Session.CursorCol = static_cast<Int16>(data[2] % 80 + 1);
  Int16 maxLength = static_cast<Int16>(data[3] % 100);
  Int16 autoReturn = flags & 16 ? 1 : 0;
  Int16 echo = flags & 32 ? 1 : 0;
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  GetInput(maxLength, 0, 10, 0, autoReturn, "", 0, 0, echo);

  const Text& text = Session.InputText;
  bool gameWord = text == "UP" || text == "DOWN" || text == "LEFT" || text == "RIGHT";
  if (text.size() > 32767) PropertyBroken("the text is longer than a text can be", input);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32) PropertyBroken("a control byte in the text", input);
    if (byte > 127 && Session.AllowHighAscii == 0)
      PropertyBroken("a byte above 127 in the text", input);
  }
  if (Session.CursorRow < 1 || Session.CursorRow > 23 || Session.CursorCol < 1 ||
      Session.CursorCol > 80 || Screen().CursorRow() < 1 || Screen().CursorCol() < 1)
    PropertyBroken("a cursor left the screen", input);
  bool unlimited = maxLength == 0 && autoReturn == 1;
  Text expected = PrintableBeforeReturn(typed, Session.AllowHighAscii != 0);
  // BS and DEL both erase; an ESC may open a sequence that is left out.
  if (unlimited && !gameWord && Session.GameKeys == 0 &&
      typed.find_first_of("\b\x7f\x1b") == std::string::npos && expected.size() <= 32767 &&
      text != expected)
    PropertyBroken("the text is not what was typed", input);
  ComClose();
  UseTransportFactory(nullptr);
  return 0;
}
