// DOOR32.SYS, the 11-line text drop file of socket-era BBS software: the caller's record and the
// caller's link. It is never written back. Its writers disagree on lines 1 and 2 (comm type 0
// beside a live socket, 2 beside the handle -1), so the descriptor itself is asked what it is; a
// remote caller without a usable one is left for the link's opening to report.
#include <cstdlib>
#include <optional>
#include <string>

#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"
#include "lintel/transport.h"

namespace lintel {

namespace {

constexpr TextDropFile kDoor32SysFile{kDoor32Sys, kDoor32SysLocation, 11, 7};

constexpr Int16 kLocalCommType = 0;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The emulation of line 10: 0 ASCII, 1 ANSI and up for the richer ones. Maximus NG writes the
// word "ANSI" (or "ASCII") in place of the number.
bool ShowsAnsi(const Text& line) {
  return TextToInt16(line) >= 1 || UpperCase(line) == "ANSI";
}

// "fd:N" for a handle that is an open socket or terminal, "telnet:N" when LINTEL_DOOR32_TELNET=1
// asks for telnet handling (most BBS software hands over a connection already stripped of
// telnet); empty for any other handle, with what it is in `refused`. The handles 0, 1 and 2 are
// the door's standard input, output and error, where BBS software that runs its doors on the
// caller's connection puts it; a terminal there beside comm type 0 is the sysop's own, since
// that is how a local log-on is written ("0" and "0"). The sysop's console, opened by the door
// itself, may carry the number the BBS wrote for a descriptor the door never got: never the
// caller's.
Text DescriptorLink(const NumberedLines& line, Text& refused) {
  const Int32 handle = TextToInt32(line[2]);
  switch (KindOfDescriptor(handle)) {
    case CallerDescriptor::kSysopTerminal:
      refused = "the sysop's console";
      return {};
    case CallerDescriptor::kNone:
      refused = "no open socket or terminal";
      return {};
    case CallerDescriptor::kTerminal:
      if (handle <= kLastStandardDescriptor && TextToInt16(line[1]) == kLocalCommType) return {};
      break;
    case CallerDescriptor::kSocket:
      break;
  }
  const char* telnet = std::getenv("LINTEL_DOOR32_TELNET");
  return (telnet && Text(telnet) == "1" ? "telnet:" : "fd:") + std::to_string(handle);
}

// The caller's link: LINTEL_LINK when set; else the descriptor on line 2; else, for comm type 0,
// a local session. Any other comm type without a usable descriptor is a remote caller the door
// cannot reach: opening the link fails, so that the door can still record the caller first.
void TakeLink(const NumberedLines& line) {
  SetDropFileLinkFailure(std::nullopt);
  if (!EnvironmentSet("LINTEL_LINK")) {
    Text refused;
    Session.DropFileLink = DescriptorLink(line, refused);
    if (Session.DropFileLink.empty()) {
      if (TextToInt16(line[1]) == kLocalCommType) {
        Session.BaudRate = "LOCAL";
        return;
      }
      // The advice comes first: the sysop's screen shows the detail's first 141 characters.
      SetDropFileLinkFailure(RuntimeError(
          kDeviceUnavailable, kDoor32SysLocation,
          "set LINTEL_LINK to the caller's link: " + Session.DropFilePath + " names comm type " +
              line[1] + " beside handle " + line[2] + ", " + refused));
    }
  }
  // The port only has to say that a link is opened: LINTEL_LINK or DropFileLink names it, or
  // opening it raises the failure set above.
  Session.ComPort = 1;
  Session.BaudRate = line[3];
}

}  // namespace

void ReadDoor32Sys() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kDoor32SysFile);

  s.UserRecord = TextToInt16(line[5]);
  s.IsSysop = s.UserRecord == 1 ? 1 : 0;
  s.UserName = line[6].empty() ? line[7] : line[6];
  s.Alias = line[7];
  s.SecurityLevel = TextToInt32(line[8]);
  s.MinutesAllowed = TextToInt16(line[9]);
  if (ShowsAnsi(line[10])) {
    s.AnsiOn = kOn;
    s.ColourOn = kOn;
  }
  s.NodeNumber = TextToInt16(line[11]);
  s.ScreenOn = kOn;
  TakeLink(line);
}

}  // namespace lintel
