// DOOR.SYS, the 52-line text drop file: its reader fills the session record line by line, its
// writer puts the record back, ending the file early after line 32 when one of lines 33 to 37
// has nothing to say.
#include <algorithm>

#include "drop_file_fields.h"
#include "lintel/clock.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

constexpr TextDropFile kDoorSysFile{kDoorSys, kDoorSysLocation, 52, 10};

Text WithoutLeadingBlanks(const Text& text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// MM/DD/YY, MM-DD-YY, MM/DD/YYYY or MM-DD-YYYY.
bool IsDate(const Text& line) {
  if (line.size() != 8 && line.size() != 10) return false;
  const char separator = line[2];
  if ((separator != '/' && separator != '-') || line[5] != separator) return false;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (i != 2 && i != 5 && (line[i] < '0' || line[i] > '9')) return false;
  return true;
}

// "01/15/93" and "01-15-1993" both become "01-15-93", and an empty line "--". Any other text is
// kept as it stands: cut to a date's positions it would change on every rewrite.
Text LastCallDateOf(const Text& line) {
  if (!line.empty() && !IsDate(line)) return line;
  return LeftChars(line, 2) + "-" + CharsBetween(line, 3, 5) + "-" + RightChars(line, 2);
}

// The port of a caller on a line: "COM" and a number from 1 up, with or without the colon, in
// any letter case; 0 (a local session) for anything else. BBS software on Linux writes "COM1"
// without the colon, "COM4" for telnet callers or "COM5:" with a descriptor number, and taking
// only "COM1:" to "COM4:" would run those callers as local sessions that show them nothing.
Int16 CallerPort(const Text& line) {
  Text text = UpperCase(Trim(line));
  return text.starts_with("COM") ? std::max<Int16>(PortNumberOf(text), 0) : Int16{0};
}

}  // namespace

void ReadDoorSys() {
  SessionRecord& s = Session;
  const NumberedLines line = OpenTextDropFile(kDoorSysFile);

  s.ComPortText = line[1];
  s.SpeedLineText = line[2];
  s.ComPort = CallerPort(line[1]);
  s.BaudRate = s.ComPort >= 1 ? line[2] : "LOCAL";
  s.DataBits = TextToInt16(line[3]);
  s.NodeNumber = TextToInt16(line[4]);
  s.LockedRate = line[5];
  s.ScreenOn = SwitchFromYesNo(line[6]);
  s.PrinterOn = SwitchFromYesNo(line[7]);
  s.PageBell = SwitchFromYesNo(line[8]);
  s.CallerAlarm = SwitchFromYesNo(line[9]);
  s.UserName = line[10];
  s.City = line[11];
  s.HomePhone = line[12];
  s.DataPhone = line[13];
  s.Password = line[14];
  s.SecurityLevel = TextToInt32(line[15]);
  s.TimesOn = TextToInt16(line[16]);
  s.LastCallDate = LastCallDateOf(line[17]);
  s.SecondsLeftText = line[18];
  s.MinutesAllowed = TextToInt16(line[19]);
  s.GraphicsText = line[20];
  s.ColourOn = line[20] == "GR" ? kOn : kOff;
  s.PageLength = TextToInt16(line[21]);
  s.ExpertText = line[22];
  s.ConferencesText = line[23];
  s.ConferenceText = line[24];
  s.ExpirationDate = line[25];
  s.UserRecord = TextToInt16(line[26]);
  s.IsSysop = s.UserRecord == 1 ? 1 : 0;
  s.ProtocolText = line[27];
  s.Uploads = TextToInt32(line[28]);
  s.Downloads = TextToInt32(line[29]);
  s.DownloadKbToday = TextToInt32(line[30]);
  s.DownloadKbLimit = TextToInt32(line[31]);
  s.BirthDate = line[32];
  s.MainDirPath = line[33];
  s.GenDirPath = line[34];
  s.BbsSysopName = line[35];
  s.Alias = line[36];
  s.EventTime = line[37];
  s.ErrorCorrecting = line[38] == "Y" ? 1 : 0;
  s.AnsiCapableText = line[39];
  s.RecordLockingText = line[40];
  s.DefaultColour = TextToInt16(line[41]);
  s.CreditMinutes = TextToInt16(line[42]);
  s.LastScanDate = line[43];
  s.LogonTimeText = line[44];
  s.LastCallTime = line[45];
  s.FilesPerDay = TextToInt16(line[46]);
  s.FilesToday = TextToInt32(line[47]);
  s.UploadKb = TextToInt32(line[48]);
  s.DownloadKb = TextToInt32(line[49]);
  s.Comment = line[50];
  s.DoorsOpened = TextToInt16(line[51]);
  s.MessagesLeft = TextToInt16(line[52]);

  if (s.LogonTimeText.empty()) s.LogonTimeText = LeftChars(TimeText(), 5);
  s.LogonMinute = LogonMinuteOf(s.LogonTimeText);
}

void WriteDoorSys() {
  const SessionRecord& s = Session;
  std::vector<Text> lines = {
      s.ComPortText,
      s.SpeedLineText,
      NumberText(s.DataBits),
      NumberText(s.NodeNumber),
      s.LockedRate,
      YesNo(s.ScreenOn),
      YesNo(s.PrinterOn),
      YesNo(s.PageBell),
      YesNo(s.CallerAlarm),
      s.UserName,
      s.City,
      s.HomePhone,
      s.DataPhone,
      s.Password,
      NumberText(s.SecurityLevel),
      NumberText(s.TimesOn),
      s.LastCallDate,
      s.SecondsLeftText,
      NumberText(s.MinutesLeft),
      s.GraphicsText,
      NumberText(s.PageLength),
      s.ExpertText,
      s.ConferencesText,
      WithoutLeadingBlanks(s.ConferenceText),
      s.ExpirationDate,
      NumberText(s.UserRecord),
      s.ProtocolText,
      NumberText(s.Uploads),
      NumberText(s.Downloads),
      NumberText(s.DownloadKbToday),
      NumberText(s.DownloadKbLimit),
      s.BirthDate,
  };
  // The file ends before the first of lines 33 to 37 that is empty.
  for (const Text* field :
       {&s.MainDirPath, &s.GenDirPath, &s.BbsSysopName, &s.Alias, &s.EventTime}) {
    if (field->empty()) return WriteDropFileLines(lines);
    lines.push_back(*field);
  }
  lines.insert(lines.end(), {
                                s.ErrorCorrecting == 1 ? "Y" : "N",
                                s.AnsiCapableText,
                                s.RecordLockingText,
                                NumberText(s.DefaultColour),
                                NumberText(s.CreditMinutes),
                                s.LastScanDate,
                                s.LogonTimeText,
                                s.LastCallTime,
                                NumberText(s.FilesPerDay),
                                NumberText(s.FilesToday),
                                NumberText(s.UploadKb),
                                NumberText(s.DownloadKb),
                                s.Comment,
                                NumberText(s.DoorsOpened),
                                NumberText(s.MessagesLeft),
                            });
  WriteDropFileLines(lines);
}

}  // namespace lintel
