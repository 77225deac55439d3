// The steps every text drop file shares: the existence check with its notice on the sysop's
// screen, reading the first lines of the file (trimmed), writing the lines back with CR LF, and
// the Y/N switch lines.
#include <algorithm>

#include "lintel/console.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"

namespace lintel {

void CheckDropFileExists(const Text& path, Int16 location) {
  if (FileExists(path)) return;
  // A FIFO or a device is never opened: reading one could block the door for ever.
  if (PathExists(path))
    RaiseError(kPathFileAccessError, location, ResolvePath(path) + " is not a regular file");
  LocalScreen& screen = Screen();
  screen.Clear();
  screen.Bell();
  screen.SetColour(12, 0);
  screen.Locate(19, 20);
  screen.Print("Error reading System File!!");
  PresentScreen();
  WaitForLocalKey(3000);
  ReportFailure(
      RuntimeError(kFileNotFound, location, "drop file " + ResolvePath(path) + " not found"));
}

Text WithoutTrailingCtrlZ(Text text) {
  std::size_t last = text.find_last_not_of(" \x1A");
  std::size_t tail = last == Text::npos ? 0 : last + 1;
  if (text.find('\x1A', tail) != Text::npos) text.erase(tail);
  return text;
}

std::vector<Text> ReadDropFileLines(std::size_t count, bool trim) {
  std::vector<Text> lines = ReadLines(Session.DropFilePath, count, trim);
  std::transform(lines.begin(), lines.end(), lines.begin(), WithoutTrailingCtrlZ);
  return lines;
}

void WriteDropFileLines(const std::vector<Text>& lines) {
  ReplaceFile(Session.DropFilePath, JoinCrLf(lines));
}

Text YesNo(Int16 switchValue) {
  return switchValue == kOn ? "Y" : "N";
}

Int16 SwitchFromYesNo(const Text& line) {
  return Trim(line) == "Y" ? kOn : kOff;
}

}  // namespace lintel
