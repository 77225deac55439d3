// The door session record: the one global set of named values that every part of the framework
// and the door share. Drop-file readers fill it at start-up, the output, input, status-line and
// sysop-key procedures update it, and the writer of the drop file turns it back into the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lintel {

using Int16 = std::int16_t;
using Int32 = std::int32_t;
// A byte string of code page 437 characters.
using Text = std::string;

// Field codings (see docs/framework.md): a switch is -1 on and 0 off and counts as on only at -1;
// a mode flag is 1 yes and 0 no. Both are held as Int16.
constexpr Int16 kOn = -1;
constexpr Int16 kOff = 0;

// DropFileType values.
enum DropFormat : Int16 {
  kNoDropFile = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallInfoBbs = 4,
  kChainTxt = 5,
  kDorInfoDef = 6,
  kSfDoorsDat = 7,
  kUserInfoDat = 8,
  kGtUserBbs = 9,
  kTriBbsSys = 10,
  kDoor32Sys = 11,
  // No drop file: a door server's RLogin connection gave the session (never written back).
  kRlogin = 12,
};

constexpr std::size_t kPcbSysRecordSize = 128;
constexpr std::size_t kUsersSysRecordSize = 258;

struct SessionRecord {
  // Drop-file selection.
  Text DropFilePath;
  Text SavedDropFilePath;
  Int16 DropFileType = kNoDropFile;

  // Caller identity.
  Text UserName;
  Text FirstName;
  Text LastName;
  Text Alias;
  Text City;
  Text HomePhone;
  Text DataPhone;
  Text Password;
  Text BirthDate;
  Int16 UserRecord = 0;
  Int16 IsSysop = 0;
  Int32 SecurityLevel = 0;
  Int16 PageLength = 0;
  Text ExpertText;
  Text ProtocolText;
  Text Comment;
  // The tag of the system the caller came from, for a door server's RLogin caller; else empty.
  Text CallingSystem;

  // Connection.
  Int16 ComPort = 0;
  Text ComPortText;
  Text BaudRate;
  Text LockedRate;
  Text SpeedLineText;
  Text BaudLineText;
  Int16 DataBits = 0;
  Int16 ErrorCorrecting = 0;
  Int16 NodeNumber = 0;
  Int16 LocalMode = 0;
  // The caller's link a drop file names (DOOR32.SYS: "fd:N" or "telnet:N"), taken when
  // LINTEL_LINK is not set; empty when the drop file names none. A door server's RLogin
  // connection is "rlogin:N", which stands whatever LINTEL_LINK says.
  Text DropFileLink;
  Int16 IrqNumber = 0;

  // Terminal and console switches.
  Int16 ScreenOn = 0;
  Int16 AnsiOn = 0;
  Int16 ColourOn = 0;
  Text GraphicsText;
  Int16 PrinterOn = 0;
  Int16 PageBell = 0;
  Int16 CallerAlarm = 0;
  Text SysopFlag;
  Text NodeChatText;

  // Time accounting, in whole minutes unless named otherwise.
  Int16 MinutesAllowed = 0;
  Int16 MinutesLeft = 0;
  Int16 MinutesUsed = 0;
  Int16 TimeAdjust = 0;
  Int16 MinutesUsedExtra = 0;
  Text LogonTimeText;
  Int16 LogonMinute = 0;
  Int32 LogonSecond = 0;
  Int16 DoorStartMinute = 0;
  Int16 NowMinute = 0;
  Int16 DoorMinutes = 0;
  Int16 TimeAllowed = 0;
  Int16 ElapsedMinutes = 0;
  Text SecondsLeftText;
  Int16 CreditMinutes = 0;
  Text EventTime;
  Int32 LastActivity = 0;
  Int16 IdleLimit = 0;

  // Caller statistics.
  Int16 TimesOn = 0;
  Text LastCallDate;
  Text LastCallTime;
  Int32 Uploads = 0;
  Int32 Downloads = 0;
  Int32 UploadKb = 0;
  Int32 DownloadKb = 0;
  Int32 DownloadKbToday = 0;
  Int32 DownloadKbLimit = 0;
  Int32 DownloadBytesAllowed = 0;
  Int32 FilesToday = 0;
  Int16 FilesPerDay = 0;
  Int16 DoorsOpened = 0;
  Int16 MessagesLeft = 0;
  Text LastScanDate;
  Text ExpirationDate;

  // BBS and system information.
  Text BbsName;
  Text DropBbsName;
  Text SysopFirstName;
  Text SysopLastName;
  Text SysopName;
  Text BbsSysopName;
  Text BbsSysopFirstName;
  Text BbsSysopLastName;
  Text MainDirPath;
  Text GenDirPath;
  Text ConferencesText;
  Text ConferenceText;
  Int16 DefaultColour = 0;
  Text AnsiCapableText;
  Text RecordLockingText;
  Text LanguageText;
  Text UsersFilePath;
  Text CallerLogPath;

  // Application identity, set by the door before StartUp.
  Text DoorName;
  Text DoorVersion;
  Text DoorFileBase;

  // Run-time control.
  Int16 HangupEndsSession = 0;
  Int16 CarrierGone = 0;
  Int16 WriteUserInfo = 0;
  Int16 LoggingOff = 0;
  Int16 CursorRow = 0;
  Int16 CursorCol = 0;
  Int16 RawText = 0;
  Text InputText;
  Int16 LastKeyCode = 0;
  Int16 SkipInputNewline = 0;
  Int16 AllowHighAscii = 0;
  Int16 GameKeys = 0;
  Int16 ChatActive = 0;
  Int16 KeyHelpShown = 0;
  Int16 StatusLineOff = 0;
  Text CrLf;
  Text EscChar;
  Text SpaceChar;
  // The door's arguments joined by blanks, leading blanks removed, upper-cased (set by StartUp).
  Text CommandTail;

  // Lines of each format that the framework does not interpret, carried back by its writer.
  Text CallInfoLine10;
  Text CallInfoLine11;
  Int32 CallInfoLine16 = 0;
  Text CallInfoLine18;
  Text CallInfoLine24;
  Text CallInfoLine27;
  Text CallInfoLine28;
  Text CallInfoLine32;
  Text CallInfoLine33;
  Text CallInfoLine34;
  Text CallInfoLine36;
  Int32 SfDoorsLine8 = 0;
  Text SfDoorsLine9;
  Text SfDoorsLine10;
  Int32 SfDoorsLine16 = 0;
  Text SfDoorsLine17;
  Text SfDoorsLine18;
  Text SfDoorsLine19;
  Text SfDoorsLine20;
  Text SfDoorsLine22;
  Text SfDoorsLine23;
  Int32 SfDoorsLine25 = 0;
  Text SfDoorsLine33;
  Text UserInfoLine3;
  Text UserInfoLine6;
  Text UserInfoLine7;
  Text UserInfoLine9;
  Int16 UserInfoLine10 = 0;
  Int16 UserInfoLine11 = 0;
  Text UserInfoLine12;
  Int16 UserInfoLine13 = 0;
  Text UserInfoLine14;
  Text UserInfoLine16;
  Int32 UserInfoLine17 = 0;
  Int32 UserInfoLine18 = 0;
  Text DorInfoLine6;
  Text DorInfoLine13;
  Text TriBbsLine15;
  std::array<std::uint8_t, kPcbSysRecordSize> PcbSysRecord{};
  std::array<std::uint8_t, kUsersSysRecordSize> UsersSysRecord{};
};

// The one session record of the run.
extern SessionRecord Session;

// Puts every field back to its program-start value.
void ResetSession();

}  // namespace lintel
