// The delimited-item reader that reads a door's settings files.
#include "lintel/item_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

using testing::ScratchDir;

struct ItemCase {
  const char* contents;
  std::vector<std::string> items;  // every item of the file; the next read is past the end
};

// Reads the items the case expects, each announced by HasNext (asked twice, which must not move
// on), then checks that none is announced and one more read is "Input Past End".
void ExpectItems(const ItemCase& c) {
  ScratchDir dir;
  dir.Write("items.cfg", c.contents);
  ItemReader reader((dir.path() / "items.cfg").string());
  for (const std::string& expected : c.items) {
    EXPECT_TRUE(reader.HasNext());
    EXPECT_TRUE(reader.HasNext());
    EXPECT_EQ(reader.Next(), expected);
  }
  EXPECT_FALSE(reader.HasNext());
  try {
    reader.Next();
    ADD_FAILURE() << "read past the last item";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kInputPastEnd);
  }
}

TEST(ItemReader, SplitsLinesIntoItems) {
  const ItemCase cases[] = {
      // One line or two lines give the same items.
      {"C,WARN.ANS\r\n", {"C", "WARN.ANS"}},
      {"C\r\nWARN.ANS\r\n", {"C", "WARN.ANS"}},
      {"C\nWARN.ANS", {"C", "WARN.ANS"}},
      {"C\rWARN.ANS\r", {"C", "WARN.ANS"}},
      // Leading blanks are skipped, trailing blanks removed, inner blanks kept.
      {"   S   \r\n", {"S"}},
      {"  c ,  my file.ans  \r\n", {"c", "my file.ans"}},
      // A quoted item runs to the closing quote; text after it up to the comma is dropped.
      {"\"C\",\" a, b \"\r\n", {"C", " a, b "}},
      {"\"x\" junk,y\r\n", {"x", "y"}},
      {"\"open quote, to the end\r\nnext\r\n", {"open quote, to the end", "next"}},
      {"\"\"\r\n", {""}},
      // A quote inside a plain item is an ordinary character.
      {"ab\"c,d\r\n", {"ab\"c", "d"}},
      // Empty items come only from commas; empty lines and blank lines hold none.
      {",WARN.ANS\r\n", {"", "WARN.ANS"}},
      {"C,,X\r\n", {"C", "", "X"}},
      {"\r\n\r\n   \r\nS\r\n\r\n", {"S"}},
      {"C,\r\nWARN.ANS\r\n", {"C", "WARN.ANS"}},
      // No items at all.
      {"", {}},
      {"\r\n  \r\n", {}},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.contents)));
    ExpectItems(c);
  }
}

TEST(ItemReader, AMissingFileIsFileNotFound) {
  ScratchDir dir;
  try {
    ItemReader reader((dir.path() / "absent.cfg").string());
    FAIL() << "opened a missing file";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

}  // namespace
}  // namespace lintel
