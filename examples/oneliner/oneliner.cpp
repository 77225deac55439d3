// The one-liner door: the wall shown in colour, the question, the caller's own line read with
// GetInput (so the sysop's keys, the status line and the watch over the caller's time keep going
// while the caller types) and added to the wall, and the way back to the BBS.
#include "oneliner.h"

#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/session.h"
#include "wall.h"

namespace oneliner {

namespace {

using lintel::Session;

constexpr std::size_t kShownLines = 15;
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kDateWidth = 5;  // "12-20" of "12-20-1994"
constexpr lintel::Int16 kNameCol = 1;
constexpr lintel::Int16 kDateCol = kNameCol + kNameWidth + 1;
constexpr lintel::Int16 kTextCol = kDateCol + kDateWidth + 1;

// Cut or padded with blanks to `width` characters, so that the columns line up for every caller.
Text Fitted(const Text& text, std::size_t width) {
  Text fitted = text.substr(0, width);
  fitted.resize(width, ' ');
  return fitted;
}

// Text a caller typed goes out as it is: RawText keeps markup characters in it from being taken
// as colour codes. Each field is placed at its own column: the framework tracks the cursor by the
// text without its markup, which for raw text holding "*@" or "%{" is shorter than what was shown.
void ShowCallersText(const Text& text, lintel::Int16 fg, lintel::Int16 col, lintel::Int16 newline) {
  Session.RawText = 1;
  lintel::ShowText(text, fg, 0, 0, 0, 0, col, newline, 0, 0);
}

// One row: the name in yellow, the date in dim cyan (the markup "*@...@"), the text in white.
void ShowOneLiner(const OneLiner& entry) {
  ShowCallersText(Fitted(entry.name, kNameWidth) + " ", 14, kNameCol, 0);
  lintel::ShowText("*@" + entry.date.substr(0, kDateWidth) + "@ ", 7, 0, 0, 0, 0, kDateCol, 0, 0,
                   0);
  ShowCallersText(entry.text.substr(0, kMaxTextLength), 15, kTextCol, 1);
}

void ShowWall(const std::vector<OneLiner>& entries) {
  lintel::ShowText("~-=~ {The One-Liner Wall{ ~=-~", 7, 0, 0, 0, 1, 1, 1, 1, 0);
  lintel::NewLines(1);
  if (entries.empty())
    lintel::ShowText("The wall is empty: be the first to write on it!", 7, 0, 0, 0, 0, 0, 1, 0, 0);
  for (const OneLiner& entry : entries) ShowOneLiner(entry);
  lintel::NewLines(1);
}

// One key: Y adds a line; anything else, Enter included, does not.
bool CallerWantsToAdd() {
  lintel::GetInput(1, 0, 7, 0, 1, "Add a one-liner to the wall (@Y@/@N@)? ", 0, 0, 1);
  return lintel::UpperCase(Session.InputText) == "Y";
}

// What the caller typed, up to 60 characters; GetInput has already left out control characters
// and bytes above 127. A line of nothing but blanks adds nothing.
void AddCallersLine(const Text& wallPath) {
  lintel::GetInput(kMaxTextLength, 0, 15, 0, 0, "`Your one-liner:` ", 0, 0, 1);
  if (lintel::Trim(Session.InputText).empty()) return;
  Add(wallPath, {lintel::DateText(), Session.UserName, Session.InputText});
  lintel::ShowText("Your one-liner is on the wall.", 10, 0, 0, 0, 0, 0, 1, 0, 0);
}

}  // namespace

void OnelinerMain() {
  Session.DoorName = "One-Liners";
  Session.DoorVersion = " v1.00";
  Session.IdleLimit = 240;
  lintel::StartUp();
  lintel::CloseConfigFile();
  // DOOR.SYS says whether the caller takes colour (line 20, "GR"), not whether the terminal
  // takes ANSI; a terminal that shows colour does.
  if (Session.ColourOn == lintel::kOn) Session.AnsiOn = lintel::kOn;
  const Text wallPath = WallPath(Session.CommandTail);
  lintel::ClearScreen(0);
  ShowWall(ReadRecent(wallPath, kShownLines));
  if (CallerWantsToAdd()) AddCallersLine(wallPath);
  lintel::EndSession("Y");
}

}  // namespace oneliner
