// The key decoder as one table: getch() codes fed at given milliseconds, the keys that come out.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lintel {
namespace {

namespace key = curses_key;

struct Fed {
  int code;  // key::kNone: a look with nothing waiting
  std::int64_t atMs;
};

struct Case {
  const char* name;
  std::vector<Fed> fed;
  std::vector<std::uint16_t> keys;
  // What the last feed answered.
  KeyDecoder::Answer last = KeyDecoder::Answer::kKey;
};

using Answer = KeyDecoder::Answer;

const Case kCases[] = {
    // Characters give their codes.
    {"letter", {{'a', 0}}, {'a'}},
    {"digit", {{'7', 0}}, {'7'}},
    {"control character", {{3, 0}}, {3}},
    {"code page character", {{0x82, 0}}, {0x82}},
    {"Ctrl-@ as the PC gives it", {{0, 0}}, {0x0300}},
    {"TAB", {{9, 0}}, {9}},
    // Enter and Backspace in their terminal forms.
    {"Enter as CR", {{13, 0}}, {13}},
    {"Enter as LF", {{10, 0}}, {13}},
    {"KEY_ENTER", {{key::kEnter, 0}}, {13}},
    {"Backspace as DEL", {{127, 0}}, {8}},
    {"Backspace as BS", {{8, 0}}, {8}},
    {"KEY_BACKSPACE", {{key::kBackspace, 0}}, {8}},
    // Function keys.
    {"F1", {{key::kF0 + 1, 0}}, {0x3B00}},
    {"F5", {{key::kF0 + 5, 0}}, {0x3F00}},
    {"F10", {{key::kF0 + 10, 0}}, {0x4400}},
    {"F11", {{key::kF0 + 11, 0}}, {0x8500}},
    {"F12", {{key::kF0 + 12, 0}}, {0x8600}},
    // Cursor and editing keys.
    {"Home", {{key::kHome, 0}}, {0x4700}},
    {"Up", {{key::kUp, 0}}, {0x4800}},
    {"PgUp", {{key::kPageUp, 0}}, {0x4900}},
    {"Left", {{key::kLeft, 0}}, {0x4B00}},
    {"Right", {{key::kRight, 0}}, {0x4D00}},
    {"End", {{key::kEnd, 0}}, {0x4F00}},
    {"Down", {{key::kDown, 0}}, {0x5000}},
    {"PgDn", {{key::kPageDown, 0}}, {0x5100}},
    {"Ins", {{key::kInsert, 0}}, {0x5200}},
    {"Del", {{key::kDelete, 0}}, {0x5300}},
    {"Shift-Tab", {{key::kBackTab, 0}}, {0x0F00}},
    {"keypad Home", {{key::kKeypadHome, 0}}, {0x4700}},
    {"keypad PgDn", {{key::kKeypadPageDown, 0}}, {0x5100}},
    {"Find for Home", {{key::kFind, 0}}, {0x4700}},
    {"Select for End", {{key::kSelect, 0}}, {0x4F00}},
    // Codes that are no key.
    {"nothing waiting", {{key::kNone, 0}}, {}, Answer::kNothing},
    {"a resize", {{key::kResize, 0}}, {}, Answer::kNothing},
    {"an unknown function key", {{key::kF0 + 40, 0}}, {}, Answer::kNothing},
    // Alt and a letter: ESC, then the letter, within the silence.
    {"Alt-X", {{27, 100}, {'x', 100}}, {0x2D00}},
    {"Alt-X with the shift key", {{27, 100}, {'X', 100}}, {0x2D00}},
    {"Alt-N", {{27, 100}, {'n', 110}}, {0x3100}},
    {"Alt-Q, first of the top row", {{27, 0}, {'q', 0}}, {0x1000}},
    {"Alt-A, first of the middle row", {{27, 0}, {'a', 0}}, {0x1E00}},
    {"Alt-Z, first of the bottom row", {{27, 0}, {'z', 0}}, {0x2C00}},
    {"Alt-M, last of the bottom row", {{27, 0}, {'m', 0}}, {0x3200}},
    {"Alt-1", {{27, 0}, {'1', 0}}, {0x7800}},
    {"Alt-0", {{27, 0}, {'0', 0}}, {0x8100}},
    // The ESC silence, on both sides of 50 ms.
    {"ESC waits", {{27, 100}}, {}, Answer::kWait},
    {"ESC still waits after 49 ms", {{27, 100}, {key::kNone, 149}}, {}, Answer::kWait},
    {"ESC alone after 50 ms", {{27, 100}, {key::kNone, 150}}, {27}},
    {"a letter 49 ms after ESC is Alt", {{27, 100}, {'x', 149}}, {0x2D00}},
    {"a letter 50 ms after ESC is ESC and the letter",
     {{27, 100}, {'x', 150}, {key::kNone, 150}},
     {27, 'x'}},
    {"ESC then a key that has no Alt form",
     {{27, 0}, {key::kUp, 1}, {key::kNone, 1}},
     {27, 0x4800}},
    {"ESC then a punctuation mark", {{27, 0}, {'.', 1}, {key::kNone, 1}}, {27, '.'}},
    {"ESC ESC: the first is alone, the second waits",
     {{27, 0}, {27, 5}, {key::kNone, 6}},
     {27},
     Answer::kWait},
    {"ESC ESC x: ESC, then Alt-X", {{27, 0}, {27, 5}, {'x', 6}}, {27, 0x2D00}},
    {"Alt-X then a letter", {{27, 0}, {'x', 0}, {'a', 1}}, {0x2D00, 'a'}},
    {"the key after a lone ESC is not lost when more follows",
     {{27, 0}, {'x', 60}, {'y', 61}, {key::kNone, 62}},
     {27, 'x', 'y'}},
    // Escape sequences that curses passed on undecoded, its terminfo entry not being the
    // terminal's: tmux's Home under TERM=xterm, rxvt's and the Linux console's function keys.
    {"Home as ESC [1~", {{27, 0}, {'[', 0}, {'1', 0}, {'~', 0}}, {0x4700}},
    {"End as ESC [4~", {{27, 0}, {'[', 0}, {'4', 0}, {'~', 0}}, {0x4F00}},
    {"F10 as ESC [21~", {{27, 0}, {'[', 0}, {'2', 0}, {'1', 0}, {'~', 1}}, {0x4400}},
    {"F3 as ESC O R", {{27, 0}, {'O', 0}, {'R', 0}}, {0x3D00}},
    {"Up as ESC [A", {{27, 0}, {'[', 0}, {'A', 0}}, {0x4800}},
    {"Ctrl-Up as ESC [1;5A", {{27, 0}, {'[', 0}, {'1', 0}, {';', 0}, {'5', 0}, {'A', 0}}, {0x4800}},
    {"the Linux console's F5", {{27, 0}, {'[', 0}, {'[', 0}, {'E', 0}}, {0x3F00}},
    {"an unknown sequence is dropped whole",
     {{27, 0}, {'[', 0}, {'9', 0}, {'9', 0}, {'~', 0}, {'a', 1}},
     {'a'}},
    // 4294967311 is 15 (F5's number) once wrapped in 32 bits: no key, and no overflow.
    {"a parameter past every key's number is no key",
     {{27, 0},
      {'[', 0},
      {'4', 0},
      {'2', 0},
      {'9', 0},
      {'4', 0},
      {'9', 0},
      {'6', 0},
      {'7', 0},
      {'3', 0},
      {'1', 0},
      {'1', 0},
      {'~', 0},
      {'a', 1}},
     {'a'}},
    {"a sequence that stops short is dropped",
     {{27, 0}, {'[', 0}, {'1', 1}, {key::kNone, 51}, {'x', 52}},
     {'x'}},
    {"a key long after a started sequence is a key", {{27, 0}, {'[', 0}, {'x', 60}}, {'x'}},
    {"ESC [ after the silence is ESC and [", {{27, 0}, {'[', 50}, {key::kNone, 50}}, {27, '['}},
    {"a curses key inside a sequence ends it", {{27, 0}, {'[', 0}, {key::kUp, 1}}, {0x4800}},
};

TEST(KeyDecoderTest, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<std::uint16_t> keys;
    Answer answer = Answer::kNothing;
    for (const Fed& fed : c.fed) {
      answer = decoder.Feed(fed.code, fed.atMs);
      if (answer == Answer::kKey) keys.push_back(decoder.Key());
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(answer, c.last);
  }
}

TEST(KeyDecoderTest, WaitMsCountsDownTheSilence) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.WaitMs(0), 0);
  decoder.Feed(27, 1000);
  EXPECT_EQ(decoder.WaitMs(1000), 50);
  EXPECT_EQ(decoder.WaitMs(1049), 1);
  EXPECT_EQ(decoder.WaitMs(1050), 0);
  EXPECT_EQ(decoder.WaitMs(2000), 0);
}

}  // namespace
}  // namespace lintel
