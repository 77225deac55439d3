// The Top Ten writer: the ten best of a door's scores written as the fourteen-line list file
// that ShowTopTen shows (a title, a rule, the column heads, ten places, a rule) and the bulletin
// file that names it, each file replaced whole; the caller's names in it with their control
// and markup characters made harmless.
#include <algorithm>

#include "lintel/colour_codes.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"
#include "lintel/show_file.h"

namespace lintel::door {

namespace {

constexpr std::size_t kPlaces = 10;
constexpr std::size_t kPlaceWidth = 5;  // "10.  "
constexpr std::size_t kNameWidth = 30;
constexpr std::size_t kPointsWidth = 12;
constexpr std::size_t kListWidth = kPlaceWidth + kNameWidth + 1 + kPointsWidth;
constexpr std::size_t kScreenWidth = 80;
const Text kIndent((kScreenWidth - kListWidth) / 2, ' ');

// How many characters a text with markup shows.
std::size_t ShownLength(const Text& text) {
  return RenderColourCodes(text, 15, 0, 0, 0).plain.size();
}

Text PaddedLeft(const Text& text, std::size_t width) {
  const std::size_t shown = ShownLength(text);
  return shown >= width ? text : Text(width - shown, ' ') + text;
}

Text PaddedRight(const Text& text, std::size_t width) {
  const std::size_t shown = ShownLength(text);
  return shown >= width ? text : text + Text(width - shown, ' ');
}

// A caller's name as it may stand in the list: one line, no markup, cut to its column.
Text ListedName(const Text& name) {
  return Trim(DefusedMarkup(BlankControlCharacters(name))).substr(0, kNameWidth);
}

Text PlaceLine(std::size_t place, const Score* score) {
  Text line = kIndent + PaddedLeft(NumberText(static_cast<std::int64_t>(place)) + ".", 3);
  if (!score) return line;
  return line + "  " + PaddedRight(ListedName(score->name), kNameWidth) + " " +
         PaddedLeft(NumberText(score->points), kPointsWidth);
}

// The ten best, the first of equal scores first.
std::vector<Score> Best(std::vector<Score> scores, bool lowestFirst) {
  std::stable_sort(scores.begin(), scores.end(), [lowestFirst](const Score& a, const Score& b) {
    return lowestFirst ? a.points < b.points : a.points > b.points;
  });
  if (scores.size() > kPlaces) scores.resize(kPlaces);
  return scores;
}

std::vector<Text> ListLines(const std::vector<Score>& best, const TopTenOptions& options) {
  const Text title = options.title.empty() ? "Top Ten of " + Session.DoorName : options.title;
  const std::size_t titleLength = ShownLength(title);
  const Text rule = kIndent + Text(kListWidth, '=');
  std::vector<Text> lines{
      titleLength < kScreenWidth ? Text((kScreenWidth - titleLength) / 2, ' ') + title : title,
      rule,
      kIndent + PaddedRight(" #", kPlaceWidth) + PaddedRight("Name", kNameWidth) + " " +
          PaddedLeft(options.pointsHeading, kPointsWidth)};
  for (std::size_t place = 1; place <= kPlaces; ++place)
    lines.push_back(PlaceLine(place, place <= best.size() ? &best[place - 1] : nullptr));
  lines.push_back(rule);
  return lines;
}

}  // namespace

void WriteTopTen(const std::vector<Score>& scores, const TopTenOptions& options) {
  EndAgainIfEnded();
  const Text base = Trim(Session.DoorFileBase);
  if (base.empty())
    RaiseError(kBadFileName, 0, "the door has no file base (DoorFileBase) for its Top Ten files");
  const Text listFile = base + ".TOP";
  ReplaceFile(listFile, JoinCrLf(ListLines(Best(scores, options.lowestFirst), options)));
  // Only the first line counts; the second keeps a short name's bulletin from being too short
  // to count (under 10 bytes).
  ReplaceFile(base + ".BUL", JoinCrLf({listFile, "The Top Ten list of " + Session.DoorName}));
}

void ShowTopTen(const std::vector<Score>& scores, const TopTenOptions& options) {
  WriteTopTen(scores, options);
  lintel::ShowTopTen(options.ask ? "Y" : "N");
}

}  // namespace lintel::door
