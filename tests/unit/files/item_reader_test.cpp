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

// An item longer than a text can be is cut to the longest text; the items after it, on its line
// and the next, come as they are, and a line of any length is read a piece at a time.
TEST(ItemReader, AnItemLongerThanATextIsCut) {
  const std::string longest(kMaxLineLength, 'x');
  const struct {
    std::string contents;
    std::vector<std::string> items;
  } cases[] = {
      {longest + ",S\r\n", {longest, "S"}},
      {longest + "yz  ,S\r\nT", {longest, "S", "T"}},
      {"C," + std::string(200000, 'x') + ",3\r\n", {"C", longest, "3"}},
      {"\"" + std::string(100000, 'q') + "\" junk" + std::string(100000, 'j') + ",S",
       {std::string(kMaxLineLength, 'q'), "S"}},
      {std::string(100000, ' ') + "S,", {"S"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 40));
    ExpectItems({c.contents.c_str(), c.items});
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
