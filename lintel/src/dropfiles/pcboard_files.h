// The PCBoard pieces that PCBOARD.SYS and USERS.SYS share: the fields of the 128-byte
// PCBOARD.SYS record, of the 400-byte user-file record and of the USERS.SYS record, the
// PCBOARD.DAT lookup and the two log-off steps.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "lintel/session.h"

namespace lintel {

// Fields of the PCBOARD.SYS record, named by their offsets.
enum class PcbSysField : std::size_t {
  kSwitches = 0,  // display, printer, page bell and caller alarm at 0, 2, 4 and 6
  kSysopFlag = 8,
  kErrorCorrecting = 9,
  kGraphics = 11,
  kNodeChat = 12,
  kPortSpeed = 13,
  kConnectSpeed = 18,
  kUserRecord = 23,
  kFirstName = 25,
  kPassword = 40,
  kLogonMinute = 52,
  kMinutesUsed = 54,
  kLogonTime = 56,
  kTimeAllowed = 61,
  kDownloadK = 63,
  kConference = 65,
  kLanguage = 80,
  kUserName = 84,
  kMinutesLeft = 109,
  kNodeNumber = 111,
  kComPort = 125,
};

// Fields of a caller's record in the PCBoard user file, named by their offsets.
enum class UserFileField : std::size_t {
  kCity = 25,
  kDataPhone = 61,
  kHomePhone = 74,
  kLastCallDate = 87,
  kExpert = 98,
  kProtocol = 99,
  kLastScanDate = 101,
  kSecurityLevel = 107,
  kTimesOn = 108,
  kPageLength = 110,
  kUploads = 111,
  kDownloads = 113,
  kComment = 123,
  kElapsedMinutes = 183,
  kExpirationDate = 185,
};

// Offsets of the USERS.SYS record: a 40-byte header, then the caller's fixed user record.
namespace users_sys {
inline constexpr std::size_t kUpdatedMarker = 39;
inline constexpr std::size_t kName = 40;
inline constexpr std::size_t kCity = 66;
inline constexpr std::size_t kPassword = 91;
inline constexpr std::size_t kDataPhone = 104;
inline constexpr std::size_t kHomePhone = 118;
inline constexpr std::size_t kLastCallDay = 132;
inline constexpr std::size_t kLastCallTime = 134;
inline constexpr std::size_t kExpert = 140;
inline constexpr std::size_t kProtocol = 141;
inline constexpr std::size_t kSecurityLevel = 145;
inline constexpr std::size_t kTimesOn = 147;
inline constexpr std::size_t kPageLength = 149;
inline constexpr std::size_t kUploads = 150;
inline constexpr std::size_t kDownloads = 152;
inline constexpr std::size_t kComment = 158;
inline constexpr std::size_t kMinutesUsedToday = 220;
inline constexpr std::size_t kMessagesLeft = 254;
}  // namespace users_sys

// The PCBOARD.SYS of the session: DropFilePath itself, or the one beside USERS.SYS.
Text PcboardSysPath();

// Stores the connect speed (offset 18) and port speed (13); an empty connect speed ends the
// door at once, silently, without writing a drop file.
void StoreSpeedsOrEnd();
// Stores fields of PcbSysRecord into the session record, in the order given.
void StorePcbSysFields(std::initializer_list<PcbSysField> fields);
// Puts session fields into PcbSysRecord, in the order given; the writer leaves fields it does
// not update as they were read.
void PutPcbSysFields(std::initializer_list<PcbSysField> fields);
// Writes PcbSysRecord back as record 1 of the session's PCBOARD.SYS.
void StorePcbSysRecord();

// Sets UsersFilePath and CallerLogPath from lines 29 and 30 of PCBOARD.DAT.
void LocatePcboardDat();
// Reads record UserRecord of the user file and stores the fields, in the order given.
void StoreUserFileFields(std::initializer_list<UserFileField> fields);

// Writes the log-off record as record 1 of the session's PCBOARD.SYS.
void WriteLogoffRecord();
// Adds the four log-off lines to the caller log.
void AppendLogoffLines();

}  // namespace lintel
