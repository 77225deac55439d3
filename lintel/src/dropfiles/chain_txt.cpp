// CHAIN.TXT, a text drop file of which the first 29 lines are read into the session record. It
// is never written back.
#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kChainTxtFile{kChainTxt, kChainTxtLocation, 29, 3};

// Lines 16 and 25 count seconds; the record keeps whole minutes, the remainder dropped.
Int16 WholeMinutes(const Text& seconds) {
  return HeldInt16(TextToInt32(seconds) / 60);
}

}  // namespace

void ReadChainTxt() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kChainTxtFile);

  s.UserRecord = TextToInt16(line[1]);
  s.Alias = line[2];
  s.UserName = line[3];
  s.LastCallDate = line[8];
  s.PageLength = TextToInt16(line[10]);
  s.SecurityLevel = TextToInt32(line[11]);
  s.IsSysop = TextToInt16(line[13]);
  if (Contains(line[14], "1")) s.ColourOn = kOn;
  s.MinutesAllowed = WholeMinutes(line[16]);
  s.BaudLineText = line[20];
  s.BaudRate = Contains(line[20], "KB") ? Text("LOCAL") : line[20];
  s.ComPort = TextToInt16(line[21]);
  s.DropBbsName = line[22];
  s.LogonSecond = TextToInt32(line[24]);
  s.MinutesUsed = WholeMinutes(line[25]);
  s.UploadKb = TextToInt32(line[26]);
  s.Uploads = TextToInt32(line[27]);
  s.DownloadKb = TextToInt32(line[28]);
  s.Downloads = TextToInt32(line[29]);

  s.ScreenOn = kOn;
  s.NodeNumber = 1;
}

}  // namespace lintel
