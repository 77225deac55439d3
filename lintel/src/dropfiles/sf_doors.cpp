// SFDOORS.DAT, the text drop file of up to 33 lines that gives the log-on time in seconds since
// midnight: its reader fills the session record, its writer puts the record back, ending the
// file after line 32 when line 33 is empty.
#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

// Maps each line by its number to a session field and writes the fields back in the same order, so
// StoreLines and the list in WriteSfDoors must change together. Lines the session has no named
// field for are kept under their line number and written back from there. The reader sets values
// for a fresh call first and lets the file's lines replace them.
constexpr TextDropFile kSfDoorsFile{kSfDoorsDat, kSfDoorsLocation, 33, 2};

bool IsTrue(const Text& line) {
  return UpperCase(line) == "TRUE";
}

// "H:M" without leading zeros: 32700 seconds give "9:5".
Text LogonTimeOfSeconds(Int32 seconds) {
  // The remainder is taken before the division by 60: 32700 % 3600 is 300, which gives minute 5.
  return NumberText(seconds / 3600) + ":" + NumberText(seconds % 3600 / 60);
}

// Lines the file lacks read as empty. A number above the 33 in kSfDoorsFile throws, so reading a
// further line means raising that count too.
void StoreLines(const NumberedLines& line) {
  SessionRecord& s = Session;
  s.UserRecord = TextToInt16(line[1]);
  s.UserName = line[2];
  s.Password = line[3];
  s.FirstName = line[4];
  // Speed "0" becomes "LOCAL" here, and ZeroWhenLocal turns it back when writing.
  s.BaudRate = TextToInt32(line[5]) == 0 ? Text("LOCAL") : line[5];
  s.ComPort = TextToInt16(line[6]);
  s.MinutesAllowed = TextToInt16(line[7]);
  s.SfDoorsLine8 = TextToInt32(line[8]);
  s.SfDoorsLine9 = line[9];
  s.SfDoorsLine10 = line[10];
  // Only switches colour on; another value leaves both switches as they were. The writer returns
  // the line's own text, not these switches.
  if (IsTrue(line[10])) s.AnsiOn = s.ColourOn = kOn;
  s.SecurityLevel = TextToInt32(line[11]);
  s.Uploads = TextToInt32(line[12]);
  s.Downloads = TextToInt32(line[13]);
  s.TimeAllowed = TextToInt16(line[14]);
  s.LogonSecond = TextToInt32(line[15]);
  s.LogonTimeText = LogonTimeOfSeconds(s.LogonSecond);
  s.SfDoorsLine16 = TextToInt32(line[16]);
  s.SfDoorsLine17 = line[17];
  s.SfDoorsLine18 = line[18];
  s.SfDoorsLine19 = line[19];
  s.SfDoorsLine20 = line[20];
  if (IsTrue(line[21])) s.ErrorCorrecting = 1;
  s.SfDoorsLine22 = line[22];
  s.SfDoorsLine23 = line[23];
  s.NodeNumber = TextToInt16(line[24]);
  s.SfDoorsLine25 = TextToInt32(line[25]);
  s.FilesToday = TextToInt32(line[26]);
  s.DownloadKbLimit = TextToInt32(line[27]);
  s.DownloadKbToday = TextToInt32(line[28]);
  s.UploadKb = TextToInt32(line[29]);
  s.DownloadKb = TextToInt32(line[30]);
  s.HomePhone = line[31];
  s.City = line[32];
  s.SfDoorsLine33 = line[33];
}

}  // namespace

void ReadSfDoors() {
  Session.DropFileType = kSfDoorsDat;
  // The file gives no previous call: it counts as today's, starting now.
  SetFreshCallValues(TodayShortDate());
  CheckDropFileExists(Session.DropFilePath, kSfDoorsLocation);
  StoreLines(ReadNumberedLines(kSfDoorsFile));
}

void WriteSfDoors() {
  const SessionRecord& s = Session;
  std::vector<Text> lines = {
      NumberText(s.UserRecord),
      s.UserName,
      s.Password,
      s.FirstName,
      ZeroWhenLocal(s.BaudRate),
      NumberText(s.ComPort),
      NumberText(s.MinutesLeft),
      NumberText(s.SfDoorsLine8),
      s.SfDoorsLine9,
      s.SfDoorsLine10,
      NumberText(s.SecurityLevel),
      NumberText(s.Uploads),
      NumberText(s.Downloads),
      NumberText(s.TimeAllowed),
      NumberText(s.LogonSecond),
      NumberText(s.SfDoorsLine16),
      s.SfDoorsLine17,
      s.SfDoorsLine18,
      s.SfDoorsLine19,
      s.SfDoorsLine20,
      s.ErrorCorrecting == 1 ? "TRUE" : "FALSE",
      s.SfDoorsLine22,
      s.SfDoorsLine23,
      NumberText(s.NodeNumber),
      NumberText(s.SfDoorsLine25),
      NumberText(s.FilesToday),
      NumberText(s.DownloadKbLimit),
      NumberText(s.DownloadKbToday),
      NumberText(s.UploadKb),
      NumberText(s.DownloadKb),
      s.HomePhone,
      s.City,
  };
  if (!s.SfDoorsLine33.empty()) lines.push_back(s.SfDoorsLine33);
  WriteDropFileLines(lines);
}

}  // namespace lintel
