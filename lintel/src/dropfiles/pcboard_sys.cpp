// PCBOARD.SYS, the 128-byte binary drop file, with the PCBoard files around it: the record's
// field codings, PCBOARD.DAT (where the user file and caller log are), the caller's 400-byte
// user-file record, and the log-off record and caller-log lines. USERS.SYS uses the same pieces.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "dropfiles/binary_record.h"
#include "dropfiles/drop_file_fields.h"
#include "dropfiles/pcboard_files.h"
#include "lintel/clock.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

// Loads the 128-byte record into Session.PcbSysRecord and copies its fields into the session
// record, each field's enum value being its offset. The reader then finds the user file through
// PCBOARD.DAT and takes the caller's record from it, so the user record number and the paths must
// be stored before that step. The writer changes fields in the same loaded buffer and stores it
// whole, which carries the untouched bytes back as read. A log-off takes another path: a fresh,
// mostly blank record and four lines added to the caller log.
constexpr std::size_t kUserRecordSize = 400;
constexpr std::size_t kPcboardDatLines = 119;
constexpr std::size_t kUsersFileLine = 29;
constexpr std::size_t kCallerLogLine = 30;
constexpr std::size_t kCallerLogText = 62;  // then CR LF: 64-byte records
constexpr std::size_t kUsersSysNameLength = 9;

// The four switches at offsets 0, 2, 4 and 6.
constexpr Int16 SessionRecord::*kSwitchFields[] = {
    &SessionRecord::ScreenOn, &SessionRecord::PrinterOn, &SessionRecord::PageBell,
    &SessionRecord::CallerAlarm};

std::size_t OffsetOf(PcbSysField field) {
  return static_cast<std::size_t>(field);
}
std::size_t OffsetOf(UserFileField field) {
  return static_cast<std::size_t>(field);
}

// A two-character flag of PCBOARD.SYS: "-1" on, " 0" off.
bool FlagOn(ConstByteSpan record, std::size_t offset) {
  // The match is exact, so any text other than "-1" reads as off.
  return GetText(record, offset, 2) == "-1";
}
Text FlagText(Int16 switchValue) {
  return switchValue == kOn ? "-1" : " 0";
}

// A file named `name` in the directory of USERS.SYS.
Text BesideUsersSys(const Text& name) {
  const Text& path = Session.DropFilePath;
  // Cuts nine characters, the length of "USERS.SYS", off the end without looking at them:
  // "C:\BBS\USERS.SYS" leaves "C:\BBS\". The std::min keeps the unsigned subtraction from wrapping
  // when the path is shorter, and then the name stands alone.
  return path.substr(0, path.size() - std::min(path.size(), kUsersSysNameLength)) + name;
}

void StorePcbSysField(ConstByteSpan r, PcbSysField field) {
  SessionRecord& s = Session;
  std::size_t at = OffsetOf(field);
  switch (field) {
    case PcbSysField::kSwitches:
      // Each switch takes two characters, so the page bell, i = 2, is read at offset 4. The order
      // of kSwitchFields is therefore part of the file format.
      for (std::size_t i = 0; i < std::size(kSwitchFields); ++i)
        s.*kSwitchFields[i] = FlagOn(r, at + 2 * i) ? kOn : kOff;
      break;
    case PcbSysField::kSysopFlag:
      s.SysopFlag = Trim(GetText(r, at, 1));
      break;
    case PcbSysField::kErrorCorrecting:
      s.ErrorCorrecting = FlagOn(r, at) ? 1 : 0;
      break;
    case PcbSysField::kGraphics: {
      // Any character but a capital "Y" means no colour. GraphicsText is reduced to "Y" or "N"
      // here, and that is what PutPcbSysField writes back.
      bool colour = GetText(r, at, 1) == "Y";
      s.GraphicsText = colour ? "Y" : "N";
      s.ColourOn = colour ? kOn : kOff;
      break;
    }
    case PcbSysField::kNodeChat:
      s.NodeChatText = GetText(r, at, 1);
      break;
    case PcbSysField::kPortSpeed:
      s.LockedRate = GetPaddedText(r, at, 5);
      break;
    case PcbSysField::kConnectSpeed:
      // Upper case lets later comparisons with "LOCAL" match whatever the letter case in the file.
      s.BaudRate = UpperCase(GetPaddedText(r, at, 5));
      break;
    case PcbSysField::kUserRecord:
      s.UserRecord = GetInt16(r, at);
      s.IsSysop = s.UserRecord == 1 ? 1 : 0;
      break;
    case PcbSysField::kFirstName:
      s.FirstName = GetPaddedText(r, at, 15);
      break;
    case PcbSysField::kPassword:
      s.Password = GetPaddedText(r, at, 12);
      break;
    case PcbSysField::kLogonMinute:
      s.LogonMinute = GetInt16(r, at);
      break;
    case PcbSysField::kMinutesUsed:
      s.MinutesUsed = GetInt16(r, at);
      break;
    case PcbSysField::kLogonTime:
      s.LogonTimeText = GetText(r, at, 5);
      break;
    case PcbSysField::kTimeAllowed:
      s.TimeAllowed = GetInt16(r, at);
      break;
    case PcbSysField::kDownloadK:
      // Widened before the multiplication because the byte count soon passes the int16 range: 100
      // K is 102400 bytes.
      s.DownloadBytesAllowed = Int32{GetInt16(r, at)} * 1024;
      break;
    case PcbSysField::kConference:
      s.ConferenceText = GetText(r, at, 1);
      break;
    case PcbSysField::kLanguage:
      s.LanguageText = GetText(r, at, 4);
      break;
    case PcbSysField::kUserName:
      s.UserName = GetPaddedText(r, at, 25);
      break;
    case PcbSysField::kMinutesLeft:
      s.MinutesAllowed = GetInt16(r, at);
      break;
    case PcbSysField::kNodeNumber:
      s.NodeNumber = GetByte(r, at);
      break;
    case PcbSysField::kComPort: {
      std::uint8_t digit = GetByte(r, at);
      // The port is stored as a character, so '2' gives 2; a character that is no digit gives port
      // 0.
      s.ComPort = digit >= '0' && digit <= '9' ? digit - '0' : 0;
      break;
    }
  }
}

void PutPcbSysField(ByteSpan r, PcbSysField field) {
  const SessionRecord& s = Session;
  std::size_t at = OffsetOf(field);
  switch (field) {
    case PcbSysField::kSwitches:
      for (std::size_t i = 0; i < std::size(kSwitchFields); ++i)
        PutText(r, at + 2 * i, 2, FlagText(s.*kSwitchFields[i]));
      break;
    case PcbSysField::kSysopFlag:
      PutChar(r, at, s.SysopFlag);
      break;
    case PcbSysField::kGraphics:
      PutChar(r, at, s.GraphicsText);
      break;
    case PcbSysField::kNodeChat:
      PutChar(r, at, s.NodeChatText);
      break;
    case PcbSysField::kMinutesUsed:
      PutInt16(r, at, s.MinutesUsed);
      break;
    case PcbSysField::kDownloadK:
      // Back from bytes to whole K; the division drops a part of a K, so 2047 bytes are written as
      // 1.
      PutInt16(r, at, s.DownloadBytesAllowed / 1024);
      break;
    case PcbSysField::kLanguage:
      PutText(r, at, 4, Trim(s.LanguageText));
      break;
    case PcbSysField::kMinutesLeft:
      // The reader puts this field into MinutesAllowed, but the writer takes MinutesLeft, so the
      // file gets the time that remains and not the time the session began with.
      PutInt16(r, at, s.MinutesLeft);
      break;
    default:
      break;  // the writer leaves the other fields as they were read
  }
}

void StoreUserFileField(ConstByteSpan r, UserFileField field) {
  SessionRecord& s = Session;
  std::size_t at = OffsetOf(field);
  switch (field) {
    case UserFileField::kCity:
      s.City = GetPaddedText(r, at, 24);
      break;
    case UserFileField::kDataPhone:
      s.DataPhone = GetPaddedText(r, at, 13);
      break;
    case UserFileField::kHomePhone:
      s.HomePhone = GetPaddedText(r, at, 13);
      break;
    case UserFileField::kLastCallDate: {
      Text yymmdd = GetPaddedText(r, at, 6);
      // Turns YYMMDD into MM-DD-YY: "941220" gives "12-20-94". CharsBetween and LeftChars stop at
      // the end of a short text, so an empty date becomes "--" and raises no error.
      s.LastCallDate = CharsBetween(yymmdd, 2, 4) + "-" + CharsBetween(yymmdd, 4, 6) + "-" +
                       LeftChars(yymmdd, 2);
      break;
    }
    case UserFileField::kExpert:
      s.ExpertText = GetText(r, at, 1);
      break;
    case UserFileField::kProtocol:
      s.ProtocolText = GetText(r, at, 1);
      break;
    case UserFileField::kLastScanDate:
      s.LastScanDate = GetText(r, at, 6);
      break;
    case UserFileField::kSecurityLevel:
      s.SecurityLevel = GetByte(r, at);
      break;
    case UserFileField::kTimesOn:
      s.TimesOn = GetInt16(r, at);
      break;
    case UserFileField::kPageLength:
      s.PageLength = GetByte(r, at);
      break;
    case UserFileField::kUploads:
      s.Uploads = GetInt16(r, at);
      break;
    case UserFileField::kDownloads:
      s.Downloads = GetInt16(r, at);
      break;
    case UserFileField::kComment:
      s.Comment = GetText(r, at, 30);
      break;
    case UserFileField::kElapsedMinutes:
      s.ElapsedMinutes = GetInt16(r, at);
      break;
    case UserFileField::kExpirationDate:
      s.ExpirationDate = GetText(r, at, 6);
      break;
  }
}

// The PCBDAT environment variable comes first when it is set and not empty. Otherwise the file is
// looked for beside USERS.SYS, or the last three characters of the drop file's path are replaced:
// "PCBOARD.SYS" gives "PCBOARD.DAT".
Text PcboardDatPath() {
  const SessionRecord& s = Session;
  const char* fromEnvironment = std::getenv("PCBDAT");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  if (s.DropFileType == kUsersSys) return BesideUsersSys("PCBOARD.DAT");
  Text path = Trim(s.DropFilePath);
  return path.substr(0, path.size() - std::min<std::size_t>(path.size(), 3)) + "DAT";
}

// The caller log of this node: the base path and the node number, or the base path alone.
Text CallerLogName() {
  const SessionRecord& s = Session;
  // With the base path "CALLER", node 3 logs to "CALLER3".
  return s.NodeNumber > 0 ? s.CallerLogPath + NumberText(s.NodeNumber) : s.CallerLogPath;
}

// A 64-byte caller-log record: the line cut or blank-padded to 62 characters, then CR LF.
// Control characters become blanks, so a name cannot forge lines of its own.
std::string CallerLogRecord(Text line) {
  // Must come before the CR LF is added, or the record's own line end would be blanked too.
  line = BlankControlCharacters(line);
  line.resize(kCallerLogText, ' ');
  return line + "\r\n";
}

}  // namespace

// DropFileType selects the path, so it must be set before this is called.
Text PcboardSysPath() {
  const Text& path = Session.DropFilePath;
  return Session.DropFileType == kUsersSys ? BesideUsersSys("PCBOARD.SYS") : path;
}

void StoreSpeedsOrEnd() {
  StorePcbSysFields({PcbSysField::kConnectSpeed, PcbSysField::kPortSpeed});
  if (!Session.BaudRate.empty()) return;
  EndProgram();
}

void StorePcbSysFields(std::initializer_list<PcbSysField> fields) {
  for (PcbSysField field : fields) StorePcbSysField(Session.PcbSysRecord, field);
}

// Changes only the buffer in memory; nothing reaches the disk until StorePcbSysRecord.
void PutPcbSysFields(std::initializer_list<PcbSysField> fields) {
  for (PcbSysField field : fields) PutPcbSysField(Session.PcbSysRecord, field);
}

void StorePcbSysRecord() {
  StoreFirstRecord(PcboardSysPath(), Session.PcbSysRecord);
}

void LocatePcboardDat() {
  Text path = PcboardDatPath();
  LineReader reader(path);
  Text line;
  for (std::size_t number = 1; number <= kPcboardDatLines; ++number) {
    if (!reader.Next(line))
      RaiseError(kInputPastEnd, kPcboardSysLocation, path + " ends before line 119");
    if (number == kUsersFileLine) Session.UsersFilePath = line;
    if (number == kCallerLogLine) Session.CallerLogPath = line;
  }
}

// Needs UsersFilePath from LocatePcboardDat and UserRecord from the PCBOARD.SYS record. Records
// count from 1, so caller 3 starts at byte 800 of the user file.
void StoreUserFileFields(std::initializer_list<UserFileField> fields) {
  std::array<std::uint8_t, kUserRecordSize> record{};
  LoadRecord(Session.UsersFilePath, Session.UserRecord, record, kPcboardSysLocation);
  for (UserFileField field : fields) StoreUserFileField(record, field);
}

void WriteLogoffRecord() {
  std::array<std::uint8_t, kPcbSysRecordSize> record;
  // Only bytes 0 to 8 get values, the four switches and the sysop flag; the rest stay blank. The
  // record is a local one, so Session.PcbSysRecord keeps its contents.
  record.fill(' ');
  PutPcbSysField(record, PcbSysField::kSwitches);
  PutPcbSysField(record, PcbSysField::kSysopFlag);
  StoreFirstRecord(PcboardSysPath(), record);
}

void AppendLogoffLines() {
  const SessionRecord& s = Session;
  const Text indent(6, ' ');
  // Characters 0-5 and 8-9 are joined to shorten the year: "12-20-1994" is logged as "12-20-94".
  Text date = DateText();  // MM-DD-YYYY
  const Text lines[] = {
      indent + "Logged off from (" + s.DoorName + ")",
      indent + "Minutes Used:" + SignedNumberText(s.MinutesUsed),
      date.substr(0, 6) + date.substr(8, 2) + " (" + TimeText().substr(0, 5) + ") (" +
          NumberText(s.NodeNumber) + ") " + Trim(s.UserName) + " Off Normally",
      Text(kCallerLogText, '*'),
  };
  // Each line becomes one record of its own; the row of asterisks fills its 62 characters exactly,
  // the others are padded or cut.
  for (const Text& line : lines)
    AddRecord(CallerLogName(), CallerLogRecord(line), kPcboardSysLocation);
}

void ReadPcboardSys() {
  SessionRecord& s = Session;
  // Set first because the path functions choose by it.
  s.DropFileType = kPcboardSys;
  CheckDropFileExists(s.DropFilePath, kPcboardSysLocation);
  LoadRecord(s.DropFilePath, 1, s.PcbSysRecord, kPcboardSysLocation);
  // Comes before the other fields so that a record without a connect speed ends the door before
  // PCBOARD.DAT or the user file is opened.
  StoreSpeedsOrEnd();
  using enum PcbSysField;
  // kUserRecord must be in this list, ahead of StoreUserFileFields, which uses it to find the
  // caller's record.
  StorePcbSysFields({kSwitches, kSysopFlag, kErrorCorrecting, kGraphics, kNodeChat, kUserRecord,
                     kFirstName, kPassword, kLogonMinute, kMinutesUsed, kLogonTime, kTimeAllowed,
                     kDownloadK, kConference, kUserName, kMinutesLeft, kNodeNumber, kComPort,
                     kLanguage});
  LocatePcboardDat();
  using enum UserFileField;
  StoreUserFileFields({kCity, kDataPhone, kHomePhone, kExpert, kProtocol, kLastScanDate,
                       kSecurityLevel, kTimesOn, kPageLength, kUploads, kDownloads, kComment,
                       kElapsedMinutes, kExpirationDate, kLastCallDate});
}

void WritePcboardSys() {
  // A log-off does not write the loaded record, and an ordinary write adds nothing to the caller
  // log.
  if (Session.LoggingOff == 1) {
    WriteLogoffRecord();
    AppendLogoffLines();
    return;
  }
  using enum PcbSysField;
  // Fields missing from this list, such as the names and the speeds, go back as they were read. A
  // new field here also needs a case in PutPcbSysField, whose default does nothing.
  PutPcbSysFields({kSwitches, kMinutesLeft, kDownloadK, kMinutesUsed, kGraphics, kSysopFlag,
                   kNodeChat, kLanguage});
  StorePcbSysRecord();
}

}  // namespace lintel
