// Local-only notices of start-up and session end.
#include "door/local_notices.h"

#include "lintel/console.h"
#include "lintel/screen_control.h"

namespace lintel {

void ShowLocalLines(std::initializer_list<std::string_view> lines) {
  LocalScreen& screen = Screen();
  screen.LineEnd();
  for (std::string_view line : lines) {
    screen.Print(line);
    screen.LineEnd();
  }
  PresentScreen();
}

void ShowErrorNotice(std::string_view text) {
  ShowErrorBanner(PackAttribute(31, 4));
  Screen().Print(text);
  PresentScreen();
}

}  // namespace lintel
