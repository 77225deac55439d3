// TRIBBS.SYS, the 18-line text drop file. Unlike the other text formats its lines are kept as
// read, blanks and all; blanks are removed only from the Y/N lines and the sysop's name. The
// reader fills the session record, the writer puts the record back.
#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kTriBbsFile{kTriBbsSys, kTriBbsLocation, 18, 2, /*trim=*/false};

void StoreCallerLines(const NumberedLines& line) {
  SessionRecord& s = Session;
  s.UserRecord = TextToInt16(line[1]);
  s.IsSysop = s.UserRecord == 1 ? 1 : 0;
  s.UserName = line[2];
  Text first, rest;
  if (SplitAtFirstBlank(s.UserName, first, rest)) s.FirstName = first;
  s.Password = line[3];
  s.SecurityLevel = TextToInt32(line[4]);
  s.ExpertText = Trim(line[5]);
  s.AnsiOn = SwitchFromYesNo(line[6]);
  s.MinutesAllowed = TextToInt16(line[7]);
  s.HomePhone = line[8];
  s.City = line[9];
  s.BirthDate = line[10];
}

void StoreLinkAndBbsLines(const NumberedLines& line) {
  SessionRecord& s = Session;
  s.NodeNumber = TextToInt16(line[11]);
  s.ComPort = TextToInt16(line[12]);
  s.BaudRate = line[13] == "0" ? Text("LOCAL") : line[13];
  // An unlocked port ("0") runs at the connect speed; with no connect speed it stays "0".
  s.LockedRate = line[14] == "0" && !s.BaudRate.empty() ? s.BaudRate : line[14];
  s.TriBbsLine15 = line[15];
  s.ErrorCorrecting = SwitchFromYesNo(line[16]);
  s.DropBbsName = line[17];
  s.SysopName = Trim(line[18]);
  // A one-word name leaves the configured first and last names as they are.
  Text first, last;
  if (SplitAtFirstBlank(s.SysopName, first, last)) {
    s.SysopFirstName = first;
    s.SysopLastName = last;
  }
}

// "0" for a port of a local session; a locked rate the line spelt "LOCAL" while the connect
// speed is not local is written back as read, since "0" would read back as the connect speed.
Text LockedRateLine() {
  const SessionRecord& s = Session;
  return s.LockedRate == "LOCAL" && s.BaudRate == "LOCAL" ? Text("0") : s.LockedRate;
}

}  // namespace

void ReadTriBbs() {
  const NumberedLines line = OpenTextDropFile(kTriBbsFile);

  StoreCallerLines(line);
  StoreLinkAndBbsLines(line);
  SetFreshCallValues("01-01-80");
}

void WriteTriBbs() {
  const SessionRecord& s = Session;
  WriteDropFileLines({
      NumberText(s.UserRecord),
      s.UserName,
      s.Password,
      NumberText(s.SecurityLevel),
      s.ExpertText,
      YesNo(s.AnsiOn),
      NumberText(s.MinutesLeft),
      s.HomePhone,
      s.City,
      s.BirthDate,
      NumberText(s.NodeNumber),
      NumberText(s.ComPort),
      ZeroWhenLocal(s.BaudRate),
      LockedRateLine(),
      s.TriBbsLine15,
      YesNo(s.ErrorCorrecting),
      s.DropBbsName,
      s.SysopName,
  });
}

}  // namespace lintel
