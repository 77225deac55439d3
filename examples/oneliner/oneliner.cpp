// The one-liner door, on the typed face: the wall shown in colour, the question, the caller's own
// line read with Ask (so the sysop's keys, the status line and the watch over the caller's time
// keep going while the caller types) and added to the wall, and the way back to the BBS.
#include "oneliner.h"

#include "lintel/clock.h"
#include "lintel/door_face.h"
#include "lintel/files.h"
#include "wall.h"

namespace oneliner {

namespace {

namespace door = lintel::door;
using door::Colour;

constexpr std::size_t kShownLines = 15;
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kDateWidth = 5;  // "12-20" of "12-20-1994"
constexpr int kNameCol = 1;
constexpr int kDateCol = kNameCol + kNameWidth + 1;
constexpr int kTextCol = kDateCol + kDateWidth + 1;

// Cut or padded with blanks to `width` characters, so that the columns line up for every caller.
Text Fitted(const Text& text, std::size_t width) {
  Text fitted = text.substr(0, width);
  fitted.resize(width, ' ');
  return fitted;
}

// One row: the name in yellow, the date in dim cyan (the markup "*@...@"), the text in white.
// What a caller typed goes out with ShowRaw, its markup characters as typed. Each field is placed
// at its own column: the framework tracks the cursor by the text without its markup, which for
// raw text holding "*@" or "%{" is shorter than what was shown.
void ShowOneLiner(const OneLiner& entry) {
  door::ShowRaw(Fitted(entry.name, kNameWidth) + " ", {.fg = Colour::Yellow, .col = kNameCol});
  door::Show("*@" + entry.date.substr(0, kDateWidth) + "@ ", {.col = kDateCol});
  door::ShowRaw(entry.text.substr(0, kMaxTextLength),
                {.fg = Colour::BrightWhite, .newline = true, .col = kTextCol});
}

void ShowWall(const std::vector<OneLiner>& entries) {
  door::Show("~-=~ {The One-Liner Wall{ ~=-~",
             {.centre = true, .newline = true, .row = 1, .col = 1});
  door::NewLines();
  if (entries.empty())
    door::Show("The wall is empty: be the first to write on it!", {.newline = true});
  for (const OneLiner& entry : entries) ShowOneLiner(entry);
  door::NewLines();
}

// One key: Y adds a line; anything else, Enter included, does not.
bool CallerWantsToAdd() {
  door::Answer answer =
      door::Ask("Add a one-liner to the wall (@Y@/@N@)? ", {.maxLength = 1, .autoReturn = true});
  return lintel::UpperCase(answer.text) == "Y";
}

// What the caller typed, up to 60 characters; Ask has already left out control characters and
// bytes above 127. A line of nothing but blanks adds nothing.
void AddCallersLine(const Text& wallPath) {
  door::Answer answer =
      door::Ask("`Your one-liner:` ", {.maxLength = kMaxTextLength, .fg = Colour::BrightWhite});
  if (lintel::Trim(answer.text).empty()) return;
  Add(wallPath, {lintel::DateText(), door::Caller().userName, answer.text});
  door::Show("Your one-liner is on the wall.", {.fg = Colour::LightGreen, .newline = true});
}

}  // namespace

void OnelinerMain() {
  door::Start({.name = "One-Liners", .version = "1.00"});
  // A drop file says whether the caller takes colour, mostly not whether the terminal takes
  // ANSI; a terminal that shows colour does.
  if (door::Caller().colour) door::SetAnsi(true);
  const Text wallPath = WallPath(door::DoorDirectory());
  door::ClearScreen();
  ShowWall(ReadRecent(wallPath, kShownLines));
  if (CallerWantsToAdd()) AddCallersLine(wallPath);
  door::EndSession(door::Farewell::ThankYou);
}

}  // namespace oneliner
