// The typed face's session: the door's start with its identity, its own directory, the caller
// as of now, the few changes a door may make to its session, and the session's end with a named
// farewell.
#include "face/face_values.h"
#include "lintel/door.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/status_line.h"

namespace lintel::door {

void Start(const DoorIdentity& identity) {
  EndAgainIfEnded();
  Session.DoorName = identity.name;
  Session.DoorVersion = identity.version.empty() ? Text() : " v" + identity.version;
  Session.DoorFileBase = identity.fileBase;
  Session.IdleLimit = CheckedInt16(identity.idleLimit.count());
  StartUp();
  CloseConfigFile();
}

// The command tail names the configuration file first. Its upper-cased form finds the file
// only through the case-insensitive resolver, and a path built from it for a file the door
// creates would not be where the door's files are: the command line as given keeps the case,
// where it is the tail (a door may have set the tail on its own).
Text DoorDirectory() {
  EndAgainIfEnded();
  const Text& tail = UpperCase(Session.CommandLine) == Session.CommandTail ? Session.CommandLine
                                                                           : Session.CommandTail;
  const Text config = Trim(tail.substr(0, tail.find(' ')));
  const std::size_t slash = config.find_last_of("/\\");
  if (slash == Text::npos) return ".";
  return config.substr(0, slash == 0 ? 1 : slash);
}

CallerInfo Caller() {
  EndAgainIfEnded();
  UpdateTimeAccounting();
  return {.userName = Session.UserName,
          .firstName = Session.FirstName,
          .lastName = Session.LastName,
          .alias = Session.Alias,
          .city = Session.City,
          .securityLevel = Session.SecurityLevel,
          .minutesLeft = Session.MinutesLeft,
          .ansi = Session.AnsiOn == kOn,
          .colour = Session.ColourOn == kOn,
          .node = Session.NodeNumber,
          .local = Session.LocalMode == 1,
          .sysop = Session.IsSysop == 1};
}

void SetAnsi(bool on) {
  EndAgainIfEnded();
  Session.AnsiOn = Switch(on);
}

void SetColour(bool on) {
  EndAgainIfEnded();
  Session.ColourOn = Switch(on);
}

void SetGameKeys(bool on) {
  EndAgainIfEnded();
  Session.GameKeys = Flag(on);
}

void SetHangUpEndsSession(bool ends) {
  EndAgainIfEnded();
  Session.HangupEndsSession = Flag(ends);
}

void SetWriteUserInfo(bool on) {
  EndAgainIfEnded();
  Session.WriteUserInfo = Flag(on);
}

void SetIdleLimit(std::chrono::seconds limit) {
  EndAgainIfEnded();
  Session.IdleLimit = CheckedInt16(limit.count());
}

void ChargeMinutes(int minutes) {
  EndAgainIfEnded();
  Session.MinutesUsedExtra = CheckedInt16(std::int64_t{Session.MinutesUsedExtra} + minutes);
}

void EndSession(Farewell farewell) {
  lintel::EndSession(farewell == Farewell::ThankYou ? "Y"
                     : farewell == Farewell::LogOff ? "G"
                                                    : "N");
}

}  // namespace lintel::door
