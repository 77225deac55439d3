// DORINFOx.DEF, the 13-line text drop file whose name carries the node as its eighth character:
// its reader fills the session record, its writer puts the record back, ending the file after
// line 12 when the FOSSIL line 13 is empty.
#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kDorInfoFile{kDorInfoDef, kDorInfoLocation, 13, 7};

// Line 4: "COM0" is a local session; "COM1" to "COM4" name the port, also written with a colon
// or in lower case ("COM2:"); anything else counts as port 1.
void ApplyComPortLine(const Text& line) {
  SessionRecord& s = Session;
  Int16 port = PortNumberOf(line);
  if (port == 0 && UpperCase(line).starts_with("COM")) {
    s.ComPort = 1;
    s.IsSysop = 1;
    s.BaudRate = "LOCAL";
  } else {
    s.ComPort = port >= 1 && port <= 4 ? port : 1;
  }
}

// The node is the eighth character of the file name (the last twelve characters of the path):
// DORINFO3.DEF is node 3; a letter or a missing digit gives node 1.
Int16 NodeOfPath(const Text& path) {
  Text name = RightChars(path, 12);
  Int16 node = TextToInt16(CharsBetween(name, 7, 8));
  return node < 1 ? 1 : node;
}

}  // namespace

void ReadDorInfo() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kDorInfoFile);

  s.DropBbsName = line[1];
  s.BbsSysopFirstName = line[2];
  s.BbsSysopLastName = line[3];
  s.ComPortText = line[4];
  s.BaudLineText = line[5];
  Text speed, rest;
  if (SplitAtFirstBlank(line[5], speed, rest)) s.BaudRate = speed;
  ApplyComPortLine(line[4]);
  s.DorInfoLine6 = line[6];
  s.FirstName = line[7];
  s.LastName = line[8];
  // BBS software that puts the whole name on line 7 leaves line 8 empty; the name then gets no
  // trailing blank, which would keep it from matching the same name elsewhere.
  s.UserName = s.LastName.empty() ? s.FirstName : s.FirstName + " " + s.LastName;
  s.City = line[9];
  s.GraphicsText = line[10];
  s.ColourOn = line[10] == "0" ? kOff : kOn;
  s.SecurityLevel = TextToInt32(line[11]);
  s.MinutesAllowed = TextToInt16(line[12]);
  s.DorInfoLine13 = line[13];

  s.NodeNumber = NodeOfPath(s.DropFilePath);
  s.LockedRate = s.BaudRate;
  SetFreshCallValues("01-01-80");
}

void WriteDorInfo() {
  const SessionRecord& s = Session;
  std::vector<Text> lines = {
      Trim(s.DropBbsName),
      s.BbsSysopFirstName,
      s.BbsSysopLastName,
      s.LocalMode == 1 ? Text("COM0") : s.ComPortText,
      s.BaudLineText,
      s.DorInfoLine6,
      s.FirstName,
      s.LastName,
      s.City,
      s.GraphicsText,
      SignedNumberText(s.SecurityLevel),
      SignedNumberText(s.MinutesLeft),
  };
  if (!s.DorInfoLine13.empty()) lines.push_back(s.DorInfoLine13);
  WriteDropFileLines(lines);
}

}  // namespace lintel
