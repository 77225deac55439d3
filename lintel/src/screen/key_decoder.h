// Turns the codes that curses getch() returns into the framework's 16-bit key codes: a
// character gives its code, an extended key its PC scan code x 256 (F1 0x3B00, Home 0x4700),
// Alt and a letter (ESC, then the letter) the letter's scan code x 256, and an escape sequence
// that curses passed on undecoded the key the common terminals send it for, or nothing. A plain
// object fed codes and a millisecond clock, so it is tested without a terminal;
// terminal_renderer.cpp feeds it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace lintel {

// The getch() codes of the keys the decoder knows (the values of ncurses' curses.h, which
// key_decoder.cpp checks them against).
namespace curses_key {
inline constexpr int kNone = -1;  // ERR: nothing was waiting
inline constexpr int kDown = 0402;
inline constexpr int kUp = 0403;
inline constexpr int kLeft = 0404;
inline constexpr int kRight = 0405;
inline constexpr int kHome = 0406;
inline constexpr int kBackspace = 0407;
inline constexpr int kF0 = 0410;  // function key n is kF0 + n
inline constexpr int kDelete = 0512;
inline constexpr int kInsert = 0513;
inline constexpr int kPageDown = 0522;
inline constexpr int kPageUp = 0523;
inline constexpr int kEnter = 0527;
inline constexpr int kKeypadHome = 0534;      // KEY_A1, upper left of the keypad
inline constexpr int kKeypadPageUp = 0535;    // KEY_A3
inline constexpr int kKeypadEnd = 0537;       // KEY_C1
inline constexpr int kKeypadPageDown = 0540;  // KEY_C3
inline constexpr int kBackTab = 0541;
inline constexpr int kEnd = 0550;
inline constexpr int kFind = 0552;
inline constexpr int kSelect = 0601;
inline constexpr int kResize = 0632;
}  // namespace curses_key

class KeyDecoder {
 public:
  enum class Answer {
    kKey,      // Key() holds a key
    kWait,     // an ESC waits for what follows: feed again (kNone) after WaitMs()
    kNothing,  // no key
  };
  // Silence after which an ESC counts as a key of its own rather than the start of Alt.
  static constexpr std::int64_t kEscSilenceMs = 50;

  // Feeds one getch() code (curses_key::kNone when none came) read at `nowMs`.
  Answer Feed(int code, std::int64_t nowMs);
  // The key of the last kKey answer.
  std::uint16_t Key() const { return key_; }
  // Milliseconds from `nowMs` until a waiting ESC counts on its own; 0 when nothing waits.
  std::int64_t WaitMs(std::int64_t nowMs) const;

 private:
  // Feeds a code to the escape sequence being read; false when the code is not part of it.
  bool FeedSequence(int code, std::int64_t nowMs);

  // Longer than any sequence of a key: what has come so far is dropped.
  static constexpr std::size_t kLongestSequence = 12;
  bool escWaiting_ = false;
  // The bytes after ESC of an escape sequence ("[" or "O" first) not finished yet.
  std::string sequence_;
  std::int64_t escAtMs_ = 0;
  // Keys decoded but not handed out yet: an ESC that turned out lone and the key after it.
  std::deque<std::uint16_t> ready_;
  std::uint16_t key_ = 0;
};

}  // namespace lintel
