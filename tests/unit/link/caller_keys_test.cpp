// The caller's escape-sequence filter as one table: the bytes a terminal sends, and what comes
// out of them, text bytes as themselves and cursor keys by name.
#include "link/caller_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace lintel {
namespace {

// What the filter makes of the bytes: text as it is, "<Up>" and the like for the arrows.
std::string Filtered(const std::string& bytes) {
  CallerKeyFilter filter;
  std::string out;
  for (char c : bytes) {
    const CallerKey key = filter.Take(static_cast<std::uint8_t>(c));
    if (key.kind == CallerKey::Kind::kByte) out += static_cast<char>(key.byte);
    // In the order of CallerArrow.
    static const char* const kNames[] = {"<Up>", "<Down>", "<Right>", "<Left>"};
    if (key.kind == CallerKey::Kind::kArrow) out += kNames[static_cast<int>(key.arrow)];
  }
  return out;
}

TEST(CallerKeysTest, SequencesAreHeldBackAndArrowsNamed) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain text", "Hello, world 123\r\b", "Hello, world 123\r\b"},
      {"high bytes", "\xb0\xdb", "\xb0\xdb"},
      {"the four arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "<Up><Down><Right><Left>"},
      {"application mode", "\x1bOA\x1bOD", "<Up><Left>"},
      {"with a modifier", "\x1b[1;5A", "<Up>"},
      {"other keys are dropped", "a\x1b[2~\x1b[15~\x1bOP\x1b[Hb", "ab"},
      {"the answer to the ANSI test", "\x1b[24;80R", ""},
      {"the Linux console's F1 and F5 are no arrows", "\x1b[[A\x1b[[Ex", "x"},
      {"nor is its half key", "\x1b[[\rx", "\rx"},
      {"Alt and a letter is the letter", "\x1bx", "x"},
      {"ESC ESC then a sequence", "\x1b\x1b[A", "<Up>"},
      {"a lone ESC at the end", "ab\x1b", "ab"},
      {"Enter breaks a sequence off", "\x1b[12\rx", "\rx"},
      {"a control byte too", "\x1b[\bx", "\bx"},
      {"a new ESC too", "\x1b[1\x1b[B", "<Down>"},
      {"a high byte too", "\x1bO\xb0", "\xb0"},
      // Seventeen parameter bytes are no key: the sequence is given up and what follows is
      // text again, so the final byte comes out as a letter.
      {"a sequence too long", "\x1b[" + std::string(17, '1') + "Ax", "Ax"},
      {"sixteen are still a key", "\x1b[" + std::string(16, '1') + "Ax", "<Up>x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filtered(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace lintel
