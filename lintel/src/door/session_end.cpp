// Session end: the farewell lines, the drop file written back in the format it was read from,
// the log-off with its exit code and hang-up, the link released, the "RT " doors' files removed,
// and the program's end. Runs under its own error trap, so a writer's failure is reported.
#include <algorithm>

#include "door/drop_file_formats.h"
#include "door/error_trap.h"
#include "door/local_notices.h"
#include "lintel/clock.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"
#include "lintel/output.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

// The blanks that centre a line of `length` shown characters (at most 78 count) on 80 columns;
// a half rounds to the even neighbour.
Text CentringBlanks(std::size_t length) {
  int room = 80 - static_cast<int>(std::min<std::size_t>(length, 78));
  int blanks = room / 2;
  if (room % 2 == 1 && blanks % 2 == 1) ++blanks;
  return Text(static_cast<std::size_t>(blanks), ' ');
}

// A farewell line, `before` + `name` in its colour-code marks + `after`: centred by ShowText
// for an ANSI caller, by its own blanks otherwise (the marks are not shown, so not counted).
void ShowFarewellLine(const Text& before, const Text& name, char mark, const Text& after, Int16 fg,
                      Int16 newline) {
  Text text = before + mark + name + mark + after;
  if (Session.AnsiOn == kOn)
    ShowText(text, fg, 0, 0, 0, 0, 0, newline, 1, 0);
  else
    ShowText(CentringBlanks(before.size() + name.size() + after.size()) + text, fg, 0, 0, 0, 0, 0,
             newline, 0, 0);
}

void ShowFarewell() {
  NewLines(1);
  ShowFarewellLine("Thank you for using ", Session.DoorName, '^', "", 14, 1);
  NewLines(1);
  ShowFarewellLine("Please wait while ", Trim(Session.BbsName), '|', " reloads.", 11, 0);
  ShowText(" ", 15, 0, 0, 0, 0, 0, 1, 0, 0);
}

void WriteDropFileBack() {
  const DropFileFormat* format = FormatOfType(Session.DropFileType);
  if (!format) {
    ShowErrorNotice("Error writing System File!!");
    Delay(4);
    return;
  }
  if (format->write) format->write();
}

void HangUp() {
  DisableCarrierLostEvent();
  Delay(2);
  ComSetDtr(0);
  Delay(2);
  ComSetDtr(1);
  Delay(2);
  ComSendString("ATH1\r\n");
  Delay(2);
}

void LogOff() {
  bool lowCode = Session.DropFileType == kCallInfoBbs || Session.DropFileType == kUserInfoDat;
  SetExitCode(lowCode ? 1 : 62);
  NewLines(1);
  ShowText("Minutes Used:" + SignedNumberText(Session.MinutesUsed), 11, 0, 0, 0, 0, 0, 1, 0, 0);
  NewLines(1);
  ShowText("Thanks for calling, " + Session.FirstName + "!", 10, 0, 0, 0, 0, 0, 1, 0, 0);
  if (Session.LocalMode == 0) HangUp();
}

// Doors whose name begins with "RT " leave these files for the BBS's game system.
void DeleteGameFiles() {
  if (UpperCase(Session.DoorName.substr(0, 3)) != "RT ") return;
  DeleteFileIfExists("synch.dat");
  DeleteFileIfExists("GAME" + NumberText(Session.NodeNumber));
}

// Says goodbye and writes the drop file back, unless the door runs without a BBS.
void EndWithBbs(const Text& option) {
  if (option == "Y") ShowFarewell();
  if (option == "G") Session.LoggingOff = 1;
  WriteDropFileBack();
  if (Session.LoggingOff == 1) LogOff();
}

void EndSessionSteps(const Text& option) {
  CloseConfigFile();
  if (AsksForLocalSession(Session.CommandTail))
    ShowLocalLines({"Returning you to DOS"});
  else
    EndWithBbs(option);
  if (Session.LocalMode == 0) ComClose();
  DeleteGameFiles();
}

}  // namespace

void EndSession(const Text& option) {
  WithErrorTrap([&option] { EndSessionSteps(UpperCase(option)); });
  EndProgram();
}

}  // namespace lintel
