// The reader of files that nodes append whole lines to: only lines with their line end count,
// overlong lines are passed over, the bytes may come in pieces of any size, and a file that does
// not exist yet has no lines.
#include "lintel/appended_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/files.h"

namespace lintel::testing {
namespace {

std::vector<std::string> LinesOf(std::string_view bytes, std::size_t maxLength,
                                 std::size_t pieceSize) {
  std::vector<std::string> lines;
  AppendedLines reader(maxLength, [&](std::string_view line) { lines.emplace_back(line); });
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
    reader.Feed(bytes.substr(at, pieceSize));
  return lines;
}

TEST(AppendedLinesTest, OnlyEndedLinesOfAtMostTheLengthCountInPiecesOfAnySize) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"CR LF and LF", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"a line still being appended", "one\r\ntw", {"one"}},
      {"a CR at the very end", "one\r\ntwo\r", {"one"}},
      {"empty lines", "\r\n\n", {"", ""}},
      {"the longest line", "12345678\r\nnext\r\n", {"12345678", "next"}},
      {"one byte longer, passed over", "123456789\r\nnext\r\n", {"next"}},
      {"far longer, passed over", std::string(100, 'x') + "\nnext\n", {"next"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases)
    for (std::size_t size = 1; size <= c.bytes.size() + 1; ++size)
      EXPECT_EQ(LinesOf(c.bytes, 8, size), c.lines) << c.what << ", pieces of " << size;
}

class ReadAppendedLinesTest : public FrameworkTest {};

TEST_F(ReadAppendedLinesTest, ReadsTheEndedLinesOfAFileAndNoneBeforeItExists) {
  std::vector<std::string> lines;
  auto collect = [&](std::string_view text) { lines.emplace_back(text); };
  ReadAppendedLines("scores.dat", 80, collect);
  EXPECT_TRUE(lines.empty());
  AppendLines("scores.dat", {"first", "second"});
  AppendToFile("scores.dat", "half of a th");
  ReadAppendedLines("SCORES.DAT", 80, collect);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace lintel::testing
