// ShowTopTen: the fourteen-line Top Ten list whose file the door names on the first line of its
// bulletin file (DoorFileBase + ".BUL"), each line in its fixed colour, asked for first when the
// door wants.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/screen_control.h"
#include "lintel/show_file.h"

namespace lintel {

namespace {

constexpr std::uintmax_t kShortestBulletin = 10;  // bytes; a shorter bulletin file is no bulletin
constexpr Int16 kListColours[] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};

// Whether the caller wants the list; Enter alone and anything but N mean yes.
bool CallerWantsTheList() {
  ShowText("                Would you like to see the Top Ten List? [Y/n] > ", 14, 0, 0, 0, 11, 1,
           0, 0, 0);
  GetInput(1, 0, 10, 0, 1, "", 0, 0, 1);
  return UpperCase(Session.InputText) != "N";
}

// The list file's name from the bulletin file; none when there is no bulletin or it is too
// short, and a too-short one is deleted. A bulletin that cannot be read is a run-time error.
std::optional<Text> ListFileName(const Text& bulletin) {
  if (!PathExists(bulletin)) return std::nullopt;
  Text name;
  {
    LineReader reader(bulletin);
    std::error_code ignored;  // the open above has shown the file is there and readable
    if (std::filesystem::file_size(ResolvePath(bulletin), ignored) >= kShortestBulletin) {
      reader.Next(name);
      return Trim(name);
    }
  }
  DeleteFileIfExists(bulletin);
  return std::nullopt;
}

}  // namespace

void ShowTopTen(const Text& ask) {
  ClearScreen(0);
  if (UpperCase(ask) == "Y" && !CallerWantsTheList()) return;
  const std::optional<Text> list = ListFileName(Trim(Session.DoorFileBase) + ".BUL");
  if (!list) {
    NewLines(2);
    ShowText("Sorry, couldn't find the Top Ten List!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    PressEnter();
    return;
  }
  ClearScreen(0);
  {
    LineReader reader(*list);
    Text line;
    for (Int16 colour : kListColours) {
      if (!reader.Next(line)) break;  // a shorter list shows the lines it has
      ShowText(line, colour, 0, 0, 0, 0, 0, 1, 0, 0);
    }
  }
  PressEnter();
}

}  // namespace lintel
