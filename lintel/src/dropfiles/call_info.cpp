// CALLINFO.BBS, the text drop file of up to 36 lines whose line 2 is a speed code: its reader
// fills the session record, its writer puts the record back with the speed turned into its code.
#include <array>
#include <string_view>

#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kCallInfoFile{kCallInfoBbs, kCallInfoLocation, 36, 1};

struct SpeedCode {
  std::string_view code;
  std::string_view rate;
};

constexpr std::array<SpeedCode, 6> kSpeedCodes = {{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

// A code outside the table is kept as it stands, both ways.
Text RateOfCode(const Text& code) {
  for (const SpeedCode& entry : kSpeedCodes)
    if (entry.code == code) return Text(entry.rate);
  return code;
}

Text CodeOfRate(const Text& rate) {
  for (const SpeedCode& entry : kSpeedCodes)
    if (entry.rate == rate) return Text(entry.code);
  return rate;
}

// Line 29: "COM1" to "COM4", with or without the colon, name the port; so does the bare number
// that some BBS software writes. Anything else (COM0, an empty line) is a local session.
void ApplyComPortLine(const Text& line) {
  Int16 port = PortNumberOf(line);
  Session.ComPort = port >= 1 ? port : 0;
  if (port < 1) Session.BaudRate = "LOCAL";
}

void StoreLines1To28(const NumberedLines& line) {
  SessionRecord& s = Session;
  s.UserName = line[1];
  s.BaudRate = RateOfCode(line[2]);
  s.City = line[3];
  s.SecurityLevel = TextToInt32(line[4]);
  s.MinutesAllowed = TextToInt16(line[5]);
  s.GraphicsText = line[6];
  s.ColourOn = line[6] == "COLOR" ? kOn : kOff;
  s.Password = line[7];
  s.UserRecord = TextToInt16(line[8]);
  s.IsSysop = s.UserRecord == 1 ? 1 : 0;
  s.MinutesUsed = TextToInt16(line[9]);
  s.CallInfoLine10 = line[10];
  s.CallInfoLine11 = line[11];
  SetLogonTimeFromLine(line[11]);
  s.ConferencesText = line[12];
  s.FilesToday = TextToInt32(line[13]);
  s.DownloadKbLimit = TextToInt32(line[14]);
  s.DownloadKbToday = TextToInt32(line[15]);
  s.CallInfoLine16 = TextToInt32(line[16]);
  s.HomePhone = line[17];
  s.CallInfoLine18 = line[18];
  s.LastCallDate = DashedDate(line[18]);
  s.ExpertText = line[19];
  s.ProtocolText = line[20];
  s.LastScanDate = line[21];
  s.TimesOn = TextToInt16(line[22]);
  s.PageLength = TextToInt16(line[23]);
  s.CallInfoLine24 = line[24];
  s.Uploads = TextToInt32(line[25]);
  s.Downloads = TextToInt32(line[26]);
  s.CallInfoLine27 = line[27];
  s.CallInfoLine28 = line[28];
  if (UpperCase(Trim(line[28])) == "LOCAL") s.BaudRate = "LOCAL";
}

// Lines 31 to 36 are missing from older files; each counts only when it is not empty.
void StoreOptionalLines(const NumberedLines& line) {
  SessionRecord& s = Session;
  s.NodeNumber = 1;
  if (!line[31].empty()) s.LockedRate = line[31];
  if (!line[32].empty()) s.CallInfoLine32 = line[32];
  if (!line[33].empty()) {
    s.CallInfoLine33 = line[33];
    if (Contains(line[33], "MNP")) s.ErrorCorrecting = kOn;
  }
  if (!line[34].empty()) s.CallInfoLine34 = line[34];
  if (!line[35].empty()) {
    Int16 node = TextToInt16(line[35]);
    s.NodeNumber = node < 1 ? 1 : node;
  }
  if (!line[36].empty()) s.CallInfoLine36 = line[36];
}

}  // namespace

void ReadCallInfo() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kCallInfoFile);

  StoreLines1To28(line);
  s.ComPortText = line[29];
  ApplyComPortLine(line[29]);
  s.BirthDate = line[30];
  StoreOptionalLines(line);
  s.ScreenOn = kOn;
}

void WriteCallInfo() {
  const SessionRecord& s = Session;
  WriteDropFileLines({
      s.UserName,
      CodeOfRate(s.BaudRate),
      s.City,
      NumberText(s.SecurityLevel),
      NumberText(s.MinutesLeft),
      s.GraphicsText,
      s.Password,
      NumberText(s.UserRecord),
      NumberText(s.MinutesUsed),
      s.CallInfoLine10,
      s.CallInfoLine11,
      s.ConferencesText,
      NumberText(s.FilesToday),
      NumberText(s.DownloadKbLimit),
      NumberText(s.DownloadKbToday),
      NumberText(s.CallInfoLine16),
      s.HomePhone,
      s.CallInfoLine18,
      s.ExpertText,
      s.ProtocolText,
      s.LastScanDate,
      NumberText(s.TimesOn),
      NumberText(s.PageLength),
      s.CallInfoLine24,
      NumberText(s.Uploads),
      NumberText(s.Downloads),
      s.CallInfoLine27,
      s.CallInfoLine28,
      s.ComPortText,
      s.BirthDate,
      s.LockedRate,
      s.CallInfoLine32,
      s.CallInfoLine33,
      s.CallInfoLine34,
      NumberText(s.NodeNumber),
      s.CallInfoLine36,
  });
}

}  // namespace lintel
