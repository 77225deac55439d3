// The one-liner door's wall file: the stored line and its reading, the last lines of a
// wall fed in any pieces (a line still being written left out, broken and overlong lines passed
// over), reading a wall file, and where the wall file is.
#include "wall.h"

#include <gtest/gtest.h>
#include <lintel/testing/fakes.h>

#include <string>
#include <vector>

namespace oneliner {
namespace {

using lintel::testing::FrameworkTest;

TEST(OnelinerStoredLine, HoldsTheFieldsWithControlCharactersBlankedAndTheNameCut) {
  struct Case {
    const char* name;
    OneLiner entry;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"plain", {"12-20-1994", "Joe Caller", "Hello!"}, "12-20-1994\tJoe Caller\tHello!\r\n"},
      {"markup kept", {"12-20-1994", "*@Joe", "100% ^x^"}, "12-20-1994\t*@Joe\t100% ^x^\r\n"},
      {"a tab cannot add a field",
       {"12-20-1994", "Joe\tCaller", "a\tb"},
       "12-20-1994\tJoe Caller\ta b\r\n"},
      {"line ends and escapes blanked",
       {"12-20-1994", "Joe\r\n", "\x1b[2Jx\x7f"},
       "12-20-1994\tJoe  \t [2Jx \r\n"},
      {"the name cut to 40",
       {"12-20-1994", std::string(50, 'n'), "t"},
       "12-20-1994\t" + std::string(40, 'n') + "\tt\r\n"},
      {"an empty name", {"12-20-1994", "", "t"}, "12-20-1994\t\tt\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredLine(c.entry), c.stored) << c.name;
}

TEST(OnelinerStoredLine, ReadsBackWhatWasStored) {
  const OneLiner entry{"01-02-2026", "*@Odd{Name", "100% ^sure^ {not} colour"};
  std::string line = StoredLine(entry);
  EXPECT_EQ(ParseStoredLine(line.substr(0, line.size() - 2)), entry);
}

TEST(OnelinerStoredLine, ParsesOnlyLinesWithADateAndThreeFields) {
  struct Case {
    const char* line;
    std::optional<OneLiner> entry;
  };
  const std::vector<Case> cases = {
      {"12-20-1994\tJoe\tHi", OneLiner{"12-20-1994", "Joe", "Hi"}},
      {"12-20-1994\t\t", OneLiner{"12-20-1994", "", ""}},
      // A hand edit: a tab or an escape in the text comes back as a blank.
      {"12-20-1994\tJoe\tHi\tthere\x1b[5m", OneLiner{"12-20-1994", "Joe", "Hi there [5m"}},
      {"12-20-1994\tJoe Hi", std::nullopt},
      {"12-20-1994", std::nullopt},
      {"", std::nullopt},
      {"12/20/1994\tJoe\tHi", std::nullopt},
      {"12-20-94\tJoe\tHi", std::nullopt},
      {"1a-20-1994\tJoe\tHi", std::nullopt},
      {" 12-20-1994\tJoe\tHi", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStoredLine(c.line), c.entry) << c.line;
}

std::string Line(int i) {
  return StoredLine({"12-20-1994", "Caller " + std::to_string(i), "Line " + std::to_string(i)});
}

std::vector<std::string> TextsOf(const std::vector<OneLiner>& entries) {
  std::vector<std::string> texts;
  for (const OneLiner& entry : entries) texts.push_back(entry.text);
  return texts;
}

// The wall's text fed whole, in pieces of every size from 1 to 7 bytes, and as it is in the file.
std::vector<std::string> RecentTexts(const std::string& wall, std::size_t keep) {
  RecentOneLiners whole(keep);
  whole.Feed(wall);
  std::vector<std::string> texts = TextsOf(whole.Entries());
  for (std::size_t size = 1; size <= 7; ++size) {
    RecentOneLiners pieces(keep);
    for (std::size_t at = 0; at < wall.size(); at += size)
      pieces.Feed(std::string_view(wall).substr(at, size));
    EXPECT_EQ(TextsOf(pieces.Entries()), texts) << "pieces of " << size;
  }
  return texts;
}

TEST(OnelinerRecent, KeepsTheLastLinesThatHaveTheirLineEnd) {
  using Texts = std::vector<std::string>;
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += Line(i);
  Texts lastFifteen;
  for (int i = 6; i <= 20; ++i) lastFifteen.push_back("Line " + std::to_string(i));

  EXPECT_EQ(RecentTexts("", 15), Texts{});
  EXPECT_EQ(RecentTexts(Line(1) + Line(2), 15), (Texts{"Line 1", "Line 2"}));
  EXPECT_EQ(RecentTexts(twenty, 15), lastFifteen);
  EXPECT_EQ(RecentTexts(twenty, 0), Texts{});
  // LF alone ends a line as well as CR LF.
  EXPECT_EQ(RecentTexts("12-20-1994\tA\tone\n12-20-1994\tB\ttwo\n", 15), (Texts{"one", "two"}));
  // The line another node is still writing, cut anywhere, does not count yet.
  std::string third = Line(3);
  for (std::size_t cut = 0; cut < third.size(); ++cut)
    EXPECT_EQ(RecentTexts(Line(1) + Line(2) + third.substr(0, cut), 15),
              (Texts{"Line 1", "Line 2"}))
        << cut;
  // Lines that are not one-liners take no place among the fifteen.
  EXPECT_EQ(RecentTexts(Line(1) + "junk\r\n\r\n" + Line(2), 2), (Texts{"Line 1", "Line 2"}));
}

TEST(OnelinerRecent, PassesOverALineLongerThanAnyOneLiner) {
  using Texts = std::vector<std::string>;
  std::string huge = "12-20-1994\tJoe\t" + std::string(100000, 'x') + "\r\n";
  EXPECT_EQ(RecentTexts(Line(1) + huge + Line(2), 15), (Texts{"Line 1", "Line 2"}));
  // The longest line that StoredLine writes is kept.
  OneLiner longest{"12-20-1994", std::string(kMaxNameLength, 'n'),
                   std::string(kMaxTextLength, 't')};
  RecentOneLiners recent(15);
  recent.Feed(StoredLine(longest));
  EXPECT_EQ(recent.Entries(), std::vector<OneLiner>{longest});
}

TEST(OnelinerWallPath, IsInTheDoorsDirectory) {
  struct Case {
    const char* directory;
    const char* path;
  };
  const std::vector<Case> cases = {
      {".", "./ONELINER.DAT"},
      {"", "ONELINER.DAT"},
      {"/bbs/doors/OneLiner", "/bbs/doors/OneLiner/ONELINER.DAT"},
      {"/bbs/doors/OneLiner/", "/bbs/doors/OneLiner/ONELINER.DAT"},
      {"C:\\DOORS\\OL", "C:\\DOORS\\OL/ONELINER.DAT"},
      {"C:\\DOORS\\OL\\", "C:\\DOORS\\OL\\ONELINER.DAT"},
      {"/", "/ONELINER.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(WallPath(c.directory), c.path) << c.directory;
}

class OnelinerWallFile : public FrameworkTest {};

TEST_F(OnelinerWallFile, ReadsTheLastLinesOfTheFileAndNoneBeforeItExists) {
  EXPECT_TRUE(ReadRecent("ONELINER.DAT", 15).empty());
  Add("oneliner.dat", {"12-20-1994", "Joe", "first"});
  Add("ONELINER.DAT", {"12-20-1994", "Sam", "second"});
  EXPECT_EQ(dir.Read("oneliner.dat"), "12-20-1994\tJoe\tfirst\r\n12-20-1994\tSam\tsecond\r\n");
  EXPECT_EQ(ReadRecent("Oneliner.Dat", 1),
            (std::vector<OneLiner>{{"12-20-1994", "Sam", "second"}}));
  // A DOS end-of-file mark ends the text.
  dir.Write("oneliner.dat", Line(1) + "\x1a");
  EXPECT_EQ(TextsOf(ReadRecent("ONELINER.DAT", 15)), std::vector<std::string>{"Line 1"});
}

}  // namespace
}  // namespace oneliner
