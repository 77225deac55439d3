// USERS.SYS, the binary drop file that comes with a PCBOARD.SYS beside it. The reader takes the
// file's first 258 bytes (a 40-byte header and the caller's fixed user record), the PCBOARD.SYS
// beside it and three fields of the PCBoard user file; the writer updates the PCBOARD.SYS (or
// stores the log-off record and caller-log lines) and the 258-byte record.
#include <cstdint>

#include "dropfiles/binary_record.h"
#include "dropfiles/pcboard_files.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

// Offsets of the USERS.SYS record.
constexpr std::size_t kUpdatedMarker = 39;
constexpr std::size_t kName = 40;
constexpr std::size_t kCity = 66;
constexpr std::size_t kPassword = 91;
constexpr std::size_t kDataPhone = 104;
constexpr std::size_t kHomePhone = 118;
constexpr std::size_t kLastCallDay = 132;
constexpr std::size_t kLastCallTime = 134;
constexpr std::size_t kExpert = 140;
constexpr std::size_t kProtocol = 141;
constexpr std::size_t kSecurityLevel = 145;
constexpr std::size_t kTimesOn = 147;
constexpr std::size_t kPageLength = 149;
constexpr std::size_t kUploads = 150;
constexpr std::size_t kDownloads = 152;
constexpr std::size_t kComment = 158;
constexpr std::size_t kMinutesUsedToday = 220;
constexpr std::size_t kMessagesLeft = 254;

constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

Int16 LowBits(Int32 value) {
  return static_cast<Int16>(static_cast<std::uint16_t>(value));
}

// The day number USERS.SYS dates a call with: 1 January 1900 is day 1, and leap days are
// counted through the 365.25-day year only.
std::int64_t DayNumber(const DateTime& date) {
  std::int64_t days = (std::int64_t{date.year} * 36525 - 69397500) / 100;
  return days + date.day + kDaysBeforeMonth[date.month - 1];
}

// Minutes the caller has used today, with this call's minutes when the caller logs off.
Int16 MinutesUsedToday() {
  const SessionRecord& s = Session;
  std::int64_t minutes = std::int64_t{s.TimeAdjust} + s.ElapsedMinutes + s.MinutesUsedExtra;
  if (s.LoggingOff == 1) minutes += s.MinutesUsed;
  return CheckedInt16(minutes);
}

[[noreturn]] void EndForShortPcboardSys() {
  LocalScreen& screen = Screen();
  screen.Bell();
  screen.Print("Error reading PCBOARD.SYS");
  screen.LineEnd();
  PresentScreen();
  WaitForLocalKey(4000);
  EndProgram();
}

void StoreUsersSysFields() {
  SessionRecord& s = Session;
  ConstByteSpan r = s.UsersSysRecord;
  s.UserName = GetPaddedText(r, kName, 26);
  s.City = GetPaddedText(r, kCity, 25);
  s.Password = GetPaddedText(r, kPassword, 13);
  s.DataPhone = GetPaddedText(r, kDataPhone, 14);
  s.HomePhone = GetPaddedText(r, kHomePhone, 14);
  s.ExpertText = Text(1, GetByte(r, kExpert) == 1 ? 'Y' : 'N');
  s.ProtocolText = GetText(r, kProtocol, 1);
  s.SecurityLevel = GetInt16(r, kSecurityLevel);
  s.TimesOn = GetInt16(r, kTimesOn);
  s.PageLength = GetByte(r, kPageLength);
  s.Uploads = GetInt16(r, kUploads);
  s.Downloads = GetInt16(r, kDownloads);
  s.Comment = GetPaddedText(r, kComment, 31);
  s.ElapsedMinutes = GetInt16(r, kMinutesUsedToday);
  s.MessagesLeft = LowBits(GetInt32(r, kMessagesLeft));
}

void PutUsersSysFields() {
  const SessionRecord& s = Session;
  ByteSpan r = Session.UsersSysRecord;
  PutByte(r, kUpdatedMarker, 1);
  if (s.LoggingOff == 1) PutUint16(r, kLastCallDay, DayNumber(TheClock().Now()));
  PutText(r, kLastCallTime, 6, TimeText().substr(0, 5));
  PutChar(r, kProtocol, s.ProtocolText);
  PutInt16(r, kSecurityLevel, s.SecurityLevel);
  PutByte(r, kPageLength, s.PageLength);
  PutInt16(r, kUploads, s.Uploads);
  PutInt16(r, kDownloads, s.Downloads);
  PutInt16(r, kMinutesUsedToday, MinutesUsedToday());
  // The counter is 32 bits wide: its bytes stay as read unless the door changed the count.
  if (s.MessagesLeft != LowBits(GetInt32(r, kMessagesLeft)))
    PutInt32(r, kMessagesLeft, s.MessagesLeft);
}

}  // namespace

void ReadUsersSys() {
  SessionRecord& s = Session;
  s.DropFileType = kUsersSys;
  if (!ReadRecord(PcboardSysPath(), 1, s.PcbSysRecord, kPcboardSysLocation))
    EndForShortPcboardSys();
  StoreSpeedsOrEnd();
  using enum PcbSysField;
  StorePcbSysFields({kSwitches, kSysopFlag, kErrorCorrecting, kGraphics, kNodeChat, kUserRecord,
                     kDownloadK, kFirstName, kLogonMinute, kLogonTime, kTimeAllowed, kMinutesLeft,
                     kNodeNumber, kComPort, kConference});
  LocatePcboardDat();
  StoreUserFileFields(
      {UserFileField::kLastScanDate, UserFileField::kExpirationDate, UserFileField::kLastCallDate});
  LoadRecord(s.DropFilePath, 1, s.UsersSysRecord, kUsersSysLocation);
  StoreUsersSysFields();
}

void WriteUsersSys() {
  const SessionRecord& s = Session;
  PutUsersSysFields();  // first, so that an overflow leaves both files as they were
  if (s.LoggingOff == 1) {
    WriteLogoffRecord();
    if (s.LocalMode == 0) AppendLogoffLines();
  } else {
    using enum PcbSysField;
    PutPcbSysFields(
        {kSwitches, kSysopFlag, kGraphics, kNodeChat, kDownloadK, kMinutesUsed, kMinutesLeft});
    StorePcbSysRecord();
  }
  StoreFirstRecord(s.DropFilePath, s.UsersSysRecord);
}

}  // namespace lintel
