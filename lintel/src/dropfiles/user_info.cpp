// USERINFO.DAT, the 19-line text drop file that comes with a DOOR.SYS beside it. Start-up reads
// that DOOR.SYS first and this file second, so its values replace the DOOR.SYS ones; session
// end rewrites this file only when the door asks for it. This file holds the USERINFO.DAT
// reader and writer alone; the pairing with DOOR.SYS belongs to start-up and session end.
#include "drop_file_fields.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kUserInfoFile{kUserInfoDat, kUserInfoLocation, 19, 1};

}  // namespace

void ReadUserInfo() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kUserInfoFile);

  s.UserName = line[1];
  s.BaudRate = line[2];
  s.UserInfoLine3 = line[3];
  s.AnsiCapableText = line[4];
  s.ErrorCorrecting = SwitchFromYesNo(line[5]) == kOn ? 1 : 0;
  s.UserInfoLine6 = line[6];
  SetLogonTimeFromLine(line[6]);
  s.UserInfoLine7 = line[7];
  s.MinutesAllowed = TextToInt16(line[8]);
  s.UserInfoLine9 = line[9];
  s.UserInfoLine10 = TextToInt16(line[10]);
  s.UserInfoLine11 = TextToInt16(line[11]);
  s.UserInfoLine12 = line[12];
  s.UserInfoLine13 = TextToInt16(line[13]);
  s.UserInfoLine14 = line[14];
  s.Alias = line[15];
  s.UserInfoLine16 = line[16];
  s.UserInfoLine17 = TextToInt32(line[17]);
  s.UserInfoLine18 = TextToInt32(line[18]);
  s.LastScanDate = line[19];
}

void WriteUserInfoDat() {
  const SessionRecord& s = Session;
  std::vector<Text> lines = {
      s.UserName,
      s.BaudRate,
      s.UserInfoLine3,
      s.AnsiCapableText,
      s.ErrorCorrecting == 1 ? "Y" : "N",
      s.UserInfoLine6,
      s.UserInfoLine7,
      NumberText(s.MinutesLeft),
      s.UserInfoLine9,
      NumberText(s.UserInfoLine10),
      NumberText(s.UserInfoLine11),
      s.UserInfoLine12,
      NumberText(s.UserInfoLine13),
      s.UserInfoLine14,
      s.Alias,
      s.UserInfoLine16,
      NumberText(s.UserInfoLine17),
      NumberText(s.UserInfoLine18),
  };
  Text scanDate = Trim(s.LastScanDate);
  if (!scanDate.empty()) lines.push_back(scanDate);
  WriteDropFileLines(lines);
}

}  // namespace lintel
