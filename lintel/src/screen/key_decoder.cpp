// The key decoder: tables from curses key codes, Alt combinations and the escape sequences that
// curses did not know to PC scan codes, and the ESC timing that tells Alt-X from a lone Escape.
#include "screen/key_decoder.h"

#include <curses.h>

#include <algorithm>
#include <optional>
#include <string>

namespace lintel {

namespace key = curses_key;

static_assert(key::kNone == ERR && key::kDown == KEY_DOWN && key::kUp == KEY_UP &&
              key::kLeft == KEY_LEFT && key::kRight == KEY_RIGHT && key::kHome == KEY_HOME &&
              key::kBackspace == KEY_BACKSPACE && key::kF0 == KEY_F0 && key::kDelete == KEY_DC &&
              key::kInsert == KEY_IC && key::kPageDown == KEY_NPAGE && key::kPageUp == KEY_PPAGE &&
              key::kEnter == KEY_ENTER && key::kKeypadHome == KEY_A1 &&
              key::kKeypadPageUp == KEY_A3 && key::kKeypadEnd == KEY_C1 &&
              key::kKeypadPageDown == KEY_C3 && key::kBackTab == KEY_BTAB && key::kEnd == KEY_END &&
              key::kFind == KEY_FIND && key::kSelect == KEY_SELECT && key::kResize == KEY_RESIZE);

namespace {

constexpr int kEsc = 27;

struct ScanKey {
  int code;
  std::uint8_t scan;
};

constexpr ScanKey kExtendedKeys[] = {
    // Function keys, as terminfo names them for every terminal (xterm, VTE, the Linux console,
    // tmux and screen).
    {key::kF0 + 1, 0x3B},
    {key::kF0 + 2, 0x3C},
    {key::kF0 + 3, 0x3D},
    {key::kF0 + 4, 0x3E},
    {key::kF0 + 5, 0x3F},
    {key::kF0 + 6, 0x40},
    {key::kF0 + 7, 0x41},
    {key::kF0 + 8, 0x42},
    {key::kF0 + 9, 0x43},
    {key::kF0 + 10, 0x44},
    {key::kF0 + 11, 0x85},
    {key::kF0 + 12, 0x86},
    // The cursor and editing keys.
    {key::kHome, 0x47},
    {key::kUp, 0x48},
    {key::kPageUp, 0x49},
    {key::kLeft, 0x4B},
    {key::kRight, 0x4D},
    {key::kEnd, 0x4F},
    {key::kDown, 0x50},
    {key::kPageDown, 0x51},
    {key::kInsert, 0x52},
    {key::kDelete, 0x53},
    {key::kBackTab, 0x0F},
    // The keypad with Num Lock off, where the terminal puts it in application mode (xterm,
    // PuTTY).
    {key::kKeypadHome, 0x47},
    {key::kKeypadPageUp, 0x49},
    {key::kKeypadEnd, 0x4F},
    {key::kKeypadPageDown, 0x51},
    // The VT220 editing keypad's Find and Select, which rxvt and some telnet clients send for
    // Home and End.
    {key::kFind, 0x47},
    {key::kSelect, 0x4F},
};

// PC scan codes of the letters A-Z (the row they sit in on the keyboard: Q=0x10, A=0x1E, Z=0x2C).
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The key that Alt and `code` give on a PC: letters, digits (Alt-1 0x7800 to Alt-0 0x8100),
// minus and equals.
std::optional<std::uint16_t> AltKey(int code) {
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (code >= 'A' && code <= 'Z') return kLetterScan[code - 'A'] << 8;
  if (code >= '1' && code <= '9') return (0x78 + code - '1') << 8;
  if (code == '0') return 0x81 << 8;
  if (code == '-') return 0x82 << 8;
  if (code == '=') return 0x83 << 8;
  return std::nullopt;
}

// The key of one code that is not ESC; nothing for codes the framework has no key for.
std::optional<std::uint16_t> PlainKey(int code) {
  if (code == 10 || code == 13 || code == key::kEnter) return 13;
  if (code == 127 || code == key::kBackspace) return 8;
  if (code == 0) return 0x0300;  // Ctrl-@, as the PC reports it
  if (code > 0 && code < 256) return static_cast<std::uint16_t>(code);
  for (const ScanKey& extended : kExtendedKeys)
    if (extended.code == code) return static_cast<std::uint16_t>(extended.scan << 8);
  return std::nullopt;
}

// The keys of the escape sequences that terminals send, for a terminal whose terminfo entry
// does not match it (a BBS service without TERM drawing on a tmux pane, say), so that curses
// passed them on as plain bytes. By the sequence's final byte, or for "~" by its first number.
struct SequenceKey {
  char final;
  int number;  // for "~"; 0 otherwise
  std::uint8_t scan;
};

constexpr SequenceKey kSequenceKeys[] = {
    {'A', 0, 0x48},  {'B', 0, 0x50},  {'C', 0, 0x4D},  {'D', 0, 0x4B},  {'H', 0, 0x47},
    {'F', 0, 0x4F},  {'P', 0, 0x3B},  {'Q', 0, 0x3C},  {'R', 0, 0x3D},  {'S', 0, 0x3E},
    {'~', 1, 0x47},  {'~', 7, 0x47},  {'~', 4, 0x4F},  {'~', 8, 0x4F},  {'~', 2, 0x52},
    {'~', 3, 0x53},  {'~', 5, 0x49},  {'~', 6, 0x51},  {'~', 11, 0x3B}, {'~', 12, 0x3C},
    {'~', 13, 0x3D}, {'~', 14, 0x3E}, {'~', 15, 0x3F}, {'~', 17, 0x40}, {'~', 18, 0x41},
    {'~', 19, 0x42}, {'~', 20, 0x43}, {'~', 21, 0x44}, {'~', 23, 0x85}, {'~', 24, 0x86},
};

// The Linux console's F1 to F5: ESC "[[" and A to E.
constexpr std::uint8_t kLinuxConsoleF1 = 0x3B;

// Whether the bytes after ESC ("[" or "O" first) make a whole sequence.
bool SequenceComplete(const std::string& sequence) {
  if (sequence.size() < 2) return false;
  if (sequence[0] == 'O') return true;
  if (sequence == "[[") return false;
  char last = sequence.back();
  return last >= 0x40 && last <= 0x7E;
}

// The key of a whole sequence; nothing for one the framework has no key for. Modifiers
// ("[1;5A") are passed over.
std::optional<std::uint16_t> KeyOfSequence(const std::string& sequence) {
  if (sequence.size() == 3 && sequence.starts_with("[[") && sequence[2] >= 'A' &&
      sequence[2] <= 'E')
    return static_cast<std::uint16_t>((kLinuxConsoleF1 + sequence[2] - 'A') << 8);
  char final = sequence.back();
  // A parameter past every key's number names no key; it stops growing there, so that a long
  // one cannot wrap round to a key's.
  constexpr int kPastEveryKey = 1000;
  int number = 0;
  for (std::size_t i = 1; i < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9'; ++i)
    number = std::min(number * 10 + (sequence[i] - '0'), kPastEveryKey);
  for (const SequenceKey& known : kSequenceKeys) {
    if (known.final == final && (final != '~' || known.number == number))
      return static_cast<std::uint16_t>(known.scan << 8);
  }
  return std::nullopt;
}

}  // namespace

// A sequence that stops before its end (nothing more within the silence) is dropped whole, so
// that no part of it turns into typed characters.
bool KeyDecoder::FeedSequence(int code, std::int64_t nowMs) {
  if (nowMs - escAtMs_ >= kEscSilenceMs) {
    sequence_.clear();
    return code == key::kNone;
  }
  if (code == key::kNone) return true;
  if (code < 0 || code > 0xFF) {
    sequence_.clear();  // a key curses decoded: the sequence broke off before it
    return false;
  }
  sequence_ += static_cast<char>(code);
  escAtMs_ = nowMs;
  if (SequenceComplete(sequence_)) {
    if (std::optional<std::uint16_t> known = KeyOfSequence(sequence_)) ready_.push_back(*known);
    sequence_.clear();
  } else if (sequence_.size() > kLongestSequence) {
    sequence_.clear();
  }
  return true;
}

KeyDecoder::Answer KeyDecoder::Feed(int code, std::int64_t nowMs) {
  if (!sequence_.empty() && FeedSequence(code, nowMs)) code = key::kNone;
  if (escWaiting_) {
    bool quiet = nowMs - escAtMs_ >= kEscSilenceMs;
    std::optional<std::uint16_t> alt = quiet ? std::nullopt : AltKey(code);
    if (!quiet && (code == '[' || code == 'O')) {
      escWaiting_ = false;
      sequence_ = static_cast<char>(code);
      escAtMs_ = nowMs;
      code = key::kNone;
    } else if (alt) {
      escWaiting_ = false;
      ready_.push_back(*alt);
      code = key::kNone;
    } else if (quiet || code != key::kNone) {
      escWaiting_ = false;
      ready_.push_back(kEsc);
    }
  }
  if (code == kEsc) {
    escWaiting_ = true;
    escAtMs_ = nowMs;
  } else if (code != key::kNone) {
    if (std::optional<std::uint16_t> plain = PlainKey(code)) ready_.push_back(*plain);
  }
  if (!ready_.empty()) {
    key_ = ready_.front();
    ready_.pop_front();
    return Answer::kKey;
  }
  return escWaiting_ || !sequence_.empty() ? Answer::kWait : Answer::kNothing;
}

std::int64_t KeyDecoder::WaitMs(std::int64_t nowMs) const {
  if (!escWaiting_ && sequence_.empty()) return 0;
  std::int64_t left = escAtMs_ + kEscSilenceMs - nowMs;
  return left > 0 ? left : 0;
}

}  // namespace lintel
