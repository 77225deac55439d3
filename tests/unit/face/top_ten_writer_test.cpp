// The Top Ten writer: the list file line by line (the ten best, ties in their order, highest or
// lowest first, names made harmless and cut to their column, empty places numbered), the
// bulletin that names it, and the list as ShowTopTen shows it to the caller.
#include <string>
#include <vector>

#include "caller_screen.h"
#include "fakes.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/show_file.h"

namespace lintel {
namespace {

const std::string kIndent(16, ' ');
const std::string kRule = kIndent + std::string(48, '=');
const std::string kHeading = kIndent + " #   Name" + std::string(26, ' ') + "        Score";

// A place of the list: its number, the name in its 30 columns, the points in 12.
std::string Place(const std::string& number, const std::string& name, const std::string& points) {
  return kIndent + number + "  " + name + std::string(30 - name.size(), ' ') + " " +
         std::string(12 - points.size(), ' ') + points;
}

class TopTenWriterTest : public testing::StartedDoorTest {
 protected:
  void SetUp() override {
    StartedDoorTest::SetUp();
    Session.DoorName = "Guess";
    Session.DoorFileBase = "GUESS";
  }

  // The list file, line by line.
  std::string List() { return dir.Read("GUESS.TOP"); }
};

TEST_F(TopTenWriterTest, TheTenBestWithTheirNamesMadeHarmless) {
  const std::vector<door::Score> scores{
      {"Lamer Larry", 30}, {"{Moe}", 50},      {"Cur\x1b[2Jly", 30},
      {"  Shemp  ", 70},   {"*~Joe~ %@x", 10}, {std::string(40, 'N'), 20},
      {"P7", 5},           {"P8", 4},          {"P9", 3},
      {"P10", 2},          {"Left out", 1},    {"Minus", -3},
  };
  door::WriteTopTen(scores, {.title = "{Best{ guessers", .pointsHeading = "Points"});
  const std::vector<Text> expected{
      std::string(33, ' ') + "{Best{ guessers",  // 13 characters shown: centred
      kRule,
      kIndent + " #   Name" + std::string(26, ' ') + "       Points",
      Place(" 1.", "Shemp", "70"),
      Place(" 2.", "(Moe)", "50"),
      Place(" 3.", "Lamer Larry", "30"),
      Place(" 4.", "Cur [2Jly", "30"),
      Place(" 5.", std::string(30, 'N'), "20"),
      Place(" 6.", "*-Joe- %ax", "10"),
      Place(" 7.", "P7", "5"),
      Place(" 8.", "P8", "4"),
      Place(" 9.", "P9", "3"),
      Place("10.", "P10", "2"),
      kRule,
  };
  EXPECT_EQ(List(), JoinCrLf(expected));
}

TEST_F(TopTenWriterTest, LowestFirstAndEmptyPlaces) {
  door::WriteTopTen({{"Slow", 9}, {"Quick", 2}, {"Also quick", 2}}, {.lowestFirst = true});
  const std::vector<Text> expected{
      std::string(32, ' ') + "Top Ten of Guess",
      kRule,
      kHeading,
      Place(" 1.", "Quick", "2"),
      Place(" 2.", "Also quick", "2"),
      Place(" 3.", "Slow", "9"),
      kIndent + " 4.",
      kIndent + " 5.",
      kIndent + " 6.",
      kIndent + " 7.",
      kIndent + " 8.",
      kIndent + " 9.",
      kIndent + "10.",
      kRule,
  };
  EXPECT_EQ(List(), JoinCrLf(expected));
}

// The bulletin's first line names the list; a short file base still makes a bulletin that
// counts (10 bytes or more), and ShowTopTen finds the list through it.
TEST_F(TopTenWriterTest, TheBulletinNamesTheListForShowTopTen) {
  Session.DoorFileBase = " AB ";
  door::WriteTopTen({{"Larry", 3}});
  const std::string bulletin = dir.Read("AB.BUL");
  EXPECT_EQ(bulletin.substr(0, bulletin.find("\r\n")), "AB.TOP");
  EXPECT_GE(bulletin.size(), 10u);
  CallerTypesAfter(1000, "\r");
  ShowTopTen("N");
  testing::CallerScreen screen;
  screen.Feed(line->sent);
  EXPECT_EQ(screen.Row(1), std::string(32, ' ') + "Top Ten of Guess");
  EXPECT_EQ(screen.Row(4), Place(" 1.", "Larry", "3"));
  EXPECT_EQ(line->sent.find("Sorry"), std::string::npos);
}

// A name's markup shows as text on the caller's screen, in the place's own colour.
TEST_F(TopTenWriterTest, ANamesMarkupOpensNoSpanOnTheCallersScreen) {
  Session.ColourOn = kOn;
  CallerTypesAfter(1000, "\r");
  door::ShowTopTen({{"{Moe} ^the^ *@great@", 5}, {"Larry", 4}});
  testing::CallerScreen screen;
  screen.Feed(line->sent);
  EXPECT_EQ(screen.Row(4), Place(" 1.", "(Moe) 'the' *agreata", "5"));
  for (int col = 17; col <= 64; ++col) EXPECT_EQ(screen.Foreground(4, col), 12) << col;
  EXPECT_EQ(screen.Row(5), Place(" 2.", "Larry", "4"));
}

TEST_F(TopTenWriterTest, ADoorWithoutAFileBaseWritesNothing) {
  Session.DoorFileBase = "  ";
  try {
    door::WriteTopTen({{"Larry", 3}});
    ADD_FAILURE() << "written without a file base";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kBadFileName);
  }
  EXPECT_FALSE(FileExists(".TOP"));
  EXPECT_FALSE(FileExists(".BUL"));
}

}  // namespace
}  // namespace lintel
