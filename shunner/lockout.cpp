// The lock-out procedure: the door's identity, its settings ("sysop.cfg"), the list check
// against "shunner.lst", the visit log "shunner.log", the flag file "bad.bad" and the two ways of
// turning a listed caller away (the fake modem error, or the sysop's text file). The list check
// and the log are done for a caller the link cannot reach as well.
#include "lockout.h"

#include <limits>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/item_reader.h"
#include "lintel/numbers.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/show_file.h"

namespace shunner {

namespace {

using lintel::Session;
using lintel::Text;

constexpr const char* kSettingsFile = "sysop.cfg";
constexpr const char* kListFile = "shunner.lst";
constexpr const char* kLogFile = "shunner.log";
constexpr const char* kFlagFile = "bad.bad";
constexpr lintel::Int16 kPauseSeconds = 5;
// How long the fake error stays up before the caller goes back, unless sysop.cfg says otherwise:
// BBS software redraws its own screen the moment a door ends.
constexpr lintel::Int16 kDefaultHoldSeconds = 3;

struct Settings {
  bool showFile = false;  // mode "C": show the sysop's file; any other mode: the fake error
  Text filePath;
  lintel::Int16 holdSeconds = kDefaultHoldSeconds;  // the fake error's time on the screen
};

// The hold of the fake-error mode: a whole number of seconds, 0 for none. Anything else (a file
// name left from mode C, a typo) keeps the default, so that the door still turns the caller away.
lintel::Int16 HoldSecondsIn(const Text& item) {
  std::optional<std::int64_t> seconds = lintel::WholeNumber(item);
  return seconds && *seconds <= std::numeric_limits<lintel::Int16>::max()
             ? static_cast<lintel::Int16>(*seconds)
             : kDefaultHoldSeconds;
}

// "C,<file>" shows the file; any other mode gives the fake error, held for the optional second
// item's seconds.
Settings ReadSettings() {
  lintel::ItemReader items(kSettingsFile);
  Settings settings;
  settings.showFile = lintel::UpperCase(items.Next()) == "C";
  if (settings.showFile) {
    settings.filePath = items.Next();
  } else if (items.HasNext()) {
    settings.holdSeconds = HoldSecondsIn(items.Next());
  }
  return settings;
}

// Whether a line of the list equals the caller's name apart from letter case; lines are
// compared whole, blanks included.
bool CallerIsListed() {
  return lintel::HasLineIgnoringCase(kListFile, Session.UserName);
}

// Both lines in one append, so that nodes sharing the log never interleave them.
void LogGoodUser() {
  lintel::AppendLines(kLogFile, {Session.UserName + " entered the door on " + lintel::DateText() +
                                     " at " + lintel::TimeText() + ".",
                                 "He's a good user!"});
}

void LogLockOut() {
  lintel::AppendLine(kLogFile, Session.UserName + " was locked out!");
  lintel::ReplaceFile(kFlagFile, lintel::DateText() + "\r\n");
}

// The list checked and the visit logged, the flag file written for a listed caller: what the
// door does for every caller, whether it can reach them or not. True for a listed caller.
bool RecordVisit() {
  const bool listed = CallerIsListed();
  if (listed)
    LogLockOut();
  else
    LogGoodUser();
  return listed;
}

// A line on the sysop's screen only, through the program's own screen writer.
void SysopLine(const Text& text) {
  lintel::Screen().Print(text);
  lintel::Screen().LineEnd();
  lintel::PresentScreen();
}

// The error stays on the caller's screen for `holdSeconds` once the caller's side has taken it
// all; a hang-up ends the hold at once.
[[noreturn]] void ShowFakeError(lintel::Int16 holdSeconds) {
  SysopLine("SysOp -- your user cannot see this. We are pausing the door here");
  SysopLine("for 5 seconds to make it look like something has happened.");
  lintel::Delay(kPauseSeconds);
  SysopLine("Now we're telling the user there is a problem....");
  lintel::ShowText("COM Port Error: Returning to BBS!", 12, 0, 1, 1, 14, 1, 0, 1, 0);
  lintel::ComDrain();
  lintel::Delay(holdSeconds);
  lintel::EndSession("N");
}

// The sysop's text file from the top of the screen, with no pause of its own: the press-Enter
// prompt follows it, and the caller goes back to the BBS.
[[noreturn]] void ShowSysopFile(const Text& path) {
  lintel::ShowFile(path, 0, 0);
  lintel::PressEnter();
  lintel::EndSession("N");
}

}  // namespace

void ShunnerMain() {
  Session.DoorName = "Shunner";
  Session.DoorVersion = " v2.20";
  Session.DoorFileBase = "SHUNNER";
  Session.IdleLimit = 240;
  // A caller the link cannot reach is recorded all the same, before the link's failure ends the
  // door.
  lintel::OnLinkFailure([] { RecordVisit(); });
  lintel::StartUp();
  lintel::CloseConfigFile();
  Session.ColourOn = lintel::kOn;
  Session.AnsiOn = lintel::kOn;
  const Settings settings = ReadSettings();
  lintel::AppendToFile(kLogFile, "");  // the log must take appends before anything is shown
  lintel::ClearScreen(0);
  if (!RecordVisit()) lintel::EndSession("N");
  if (!settings.showFile) ShowFakeError(settings.holdSeconds);
  lintel::ClearScreen(0);
  ShowSysopFile(settings.filePath);
}

}  // namespace shunner
