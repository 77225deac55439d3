// The drop-file builders: a text format's lines are put into a session record of their own and
// written by the framework's own writer of the format, so that the file is laid out exactly as the
// door writes it back; the PCBoard files are laid out field by field.
#include "drop_files.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "dropfiles/binary_record.h"
#include "dropfiles/pcboard_files.h"
#include "lintel/dropfiles.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSpeed = "38400";
constexpr const char* kLogonAt = "13:05";

using Fill = void (*)(const DropFileCaller&, SessionRecord&);

// Runs a writer of the framework on a record that holds only what `fill` puts there for the
// caller, with the drop file at `path`; the test's own record is put back afterwards, also when
// the writer fails. Returns the path.
fs::path WriteWithRecord(const fs::path& path, const DropFileCaller& caller, Fill fill,
                         void (*writer)()) {
  struct Restore {
    SessionRecord saved = Session;
    ~Restore() { Session = std::move(saved); }
  } restore;
  Session = SessionRecord{};
  fill(caller, Session);
  Session.DropFilePath = path.string();
  writer();
  return path;
}

Text FirstWord(const Text& name) {
  return name.substr(0, name.find(' '));
}
Text AfterFirstWord(const Text& name) {
  std::size_t blank = name.find(' ');
  return blank == Text::npos ? Text() : name.substr(blank + 1);
}

void FillDoorSys(const DropFileCaller& c, SessionRecord& s) {
  s.ComPortText = c.local ? "COM0:" : "COM1:";
  s.SpeedLineText = c.local ? "0" : kSpeed;
  s.DataBits = 8;
  s.NodeNumber = c.node;
  s.LockedRate = c.local ? "0" : kSpeed;
  s.ScreenOn = kOn;
  s.UserName = c.name;
  s.City = c.city;
  s.HomePhone = "555-0100";
  s.DataPhone = "555-0101";
  s.Password = "SECRET";
  s.SecurityLevel = c.securityLevel;
  s.TimesOn = 12;
  s.LastCallDate = "12-19-94";
  s.SecondsLeftText = NumberText(Int32{c.minutesLeft} * 60);
  s.MinutesLeft = c.minutesLeft;
  s.GraphicsText = c.colour ? "GR" : "NG";
  s.PageLength = 24;
  s.ExpertText = "N";
  s.ConferencesText = "1,2,3";
  s.ConferenceText = "1";
  s.ExpirationDate = "12-31-99";
  s.UserRecord = 2;  // record 1 is the sysop's
  s.ProtocolText = "Z";
  s.DownloadKbLimit = 1024;
  s.BirthDate = "01-01-70";
  s.MainDirPath = "C:\\BBS\\";
  s.GenDirPath = "C:\\BBS\\GEN\\";
  s.BbsSysopName = "Sam Sysop";
  s.Alias = FirstWord(c.name);
  s.EventTime = "02:00";
  s.AnsiCapableText = c.colour ? "Y" : "N";
  s.RecordLockingText = "Y";
  s.DefaultColour = 7;
  s.LastScanDate = "12-19-94";
  s.LogonTimeText = kLogonAt;
  s.LastCallTime = "20:15";
  s.FilesPerDay = 99;
  s.DoorsOpened = 1;
}

void FillDorInfo(const DropFileCaller& c, SessionRecord& s) {
  s.DropBbsName = "Test BBS";
  s.BbsSysopFirstName = "Sam";
  s.BbsSysopLastName = "Sysop";
  s.ComPortText = c.local ? "COM0" : "COM1";
  s.BaudLineText = Text(kSpeed) + " BAUD,N,8,1";
  s.DorInfoLine6 = "0";
  s.FirstName = FirstWord(c.name);
  s.LastName = AfterFirstWord(c.name);
  s.City = c.city;
  s.GraphicsText = c.colour ? "1" : "0";
  s.SecurityLevel = c.securityLevel;
  s.MinutesLeft = c.minutesLeft;
}

void FillCallInfo(const DropFileCaller& c, SessionRecord& s) {
  s.UserName = c.name;
  s.BaudRate = c.local ? "LOCAL" : kSpeed;
  s.City = c.city;
  s.SecurityLevel = c.securityLevel;
  s.MinutesLeft = c.minutesLeft;
  s.GraphicsText = c.colour ? "COLOR" : "MONO";
  s.Password = "SECRET";
  s.UserRecord = 2;
  s.CallInfoLine10 = "1";
  s.CallInfoLine11 = kLogonAt;
  s.ConferencesText = "1,2,3";
  s.DownloadKbLimit = 1024;
  s.HomePhone = "555-0100";
  s.CallInfoLine18 = "12/19/94";
  s.ExpertText = "NOVICE";
  s.ProtocolText = "ZMODEM";
  s.LastScanDate = "12/19/94";
  s.TimesOn = 12;
  s.PageLength = 24;
  s.CallInfoLine28 = c.local ? "LOCAL" : "REMOTE";
  s.ComPortText = c.local ? "COM0" : "COM1";
  s.BirthDate = "01/01/70";
  s.LockedRate = kSpeed;
  s.CallInfoLine32 = "NORMAL";
  s.NodeNumber = c.node;
}

void FillSfDoors(const DropFileCaller& c, SessionRecord& s) {
  s.UserRecord = 2;
  s.UserName = c.name;
  s.Password = "SECRET";
  s.FirstName = FirstWord(c.name);
  s.BaudRate = c.local ? "LOCAL" : kSpeed;
  s.ComPort = c.local ? 0 : 1;
  s.MinutesLeft = c.minutesLeft;
  s.SfDoorsLine10 = c.colour ? "TRUE" : "FALSE";
  s.SecurityLevel = c.securityLevel;
  s.TimeAllowed = c.minutesLeft;
  s.LogonSecond = 13 * 3600 + 5 * 60;
  s.SfDoorsLine17 = "FALSE";
  s.SfDoorsLine18 = "FALSE";
  s.SfDoorsLine19 = "FALSE";
  s.SfDoorsLine20 = "0";
  s.SfDoorsLine22 = "01-01-70";
  s.SfDoorsLine23 = "FALSE";
  s.NodeNumber = c.node;
  s.DownloadKbLimit = 1024;
  s.HomePhone = "555-0100";
  s.City = c.city;
}

void FillTriBbs(const DropFileCaller& c, SessionRecord& s) {
  s.UserRecord = 2;
  s.UserName = c.name;
  s.Password = "SECRET";
  s.SecurityLevel = c.securityLevel;
  s.ExpertText = "N";
  s.AnsiOn = c.colour ? kOn : kOff;
  s.MinutesLeft = c.minutesLeft;
  s.HomePhone = "555-0100";
  s.City = c.city;
  s.BirthDate = "01/01/70";
  s.NodeNumber = c.node;
  s.ComPort = c.local ? 0 : 1;
  s.BaudRate = c.local ? "LOCAL" : kSpeed;
  s.LockedRate = c.local ? "LOCAL" : kSpeed;
  s.TriBbsLine15 = "N";
  s.ErrorCorrecting = kOff;
  s.DropBbsName = "Test BBS";
  s.SysopName = "Sam Sysop";
}

void FillUserInfo(const DropFileCaller& c, SessionRecord& s) {
  s.UserName = c.name;
  s.BaudRate = c.local ? "LOCAL" : kSpeed;
  s.AnsiCapableText = c.colour ? "Y" : "N";
  s.UserInfoLine6 = kLogonAt;
  s.MinutesLeft = c.minutesLeft;
  s.Alias = FirstWord(c.name);
  s.UserInfoLine16 = "N";
  s.LastScanDate = "12-19-94";
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string_view AsBytes(std::span<const std::uint8_t> record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

std::size_t At(PcbSysField field) {
  return static_cast<std::size_t>(field);
}
std::size_t At(UserFileField field) {
  return static_cast<std::size_t>(field);
}

std::array<std::uint8_t, kPcbSysRecordSize> PcbSysRecordOf(const DropFileCaller& c) {
  std::array<std::uint8_t, kPcbSysRecordSize> r;
  r.fill(' ');
  using enum PcbSysField;
  PutText(r, At(kSwitches), 8, "-1 0 0 0");  // display on; printer, page bell, alarm off
  PutText(r, At(kErrorCorrecting), 2, " 0");
  PutChar(r, At(kGraphics), c.colour ? "Y" : "N");
  PutChar(r, At(kNodeChat), "A");
  PutText(r, At(kPortSpeed), 5, kSpeed);
  PutText(r, At(kConnectSpeed), 5, c.local ? "Local" : kSpeed);
  PutInt16(r, At(kUserRecord), 2);
  PutText(r, At(kFirstName), 15, FirstWord(c.name));
  PutText(r, At(kPassword), 12, "SECRET");
  PutInt16(r, At(kLogonMinute), 13 * 60 + 5);
  PutInt16(r, At(kMinutesUsed), 0);
  PutText(r, At(kLogonTime), 5, kLogonAt);
  PutInt16(r, At(kTimeAllowed), c.minutesLeft);
  PutInt16(r, At(kDownloadK), 1024);
  PutChar(r, At(kConference), "0");
  PutText(r, At(kUserName), 25, c.name);
  PutInt16(r, At(kMinutesLeft), c.minutesLeft);
  PutByte(r, At(kNodeNumber), c.node);
  PutChar(r, At(kComPort), c.local ? "0" : "1");
  return r;
}

// Record 1 of the user file is the sysop's; record 2 the caller's.
std::string UserFileOf(const DropFileCaller& c) {
  std::array<std::uint8_t, 400> r;
  r.fill(' ');
  using enum UserFileField;
  PutText(r, At(kCity), 24, c.city);
  PutText(r, At(kDataPhone), 13, "555-0101");
  PutText(r, At(kHomePhone), 13, "555-0100");
  PutText(r, At(kLastCallDate), 6, "941219");
  PutChar(r, At(kExpert), "N");
  PutChar(r, At(kProtocol), "Z");
  PutText(r, At(kLastScanDate), 6, "941219");
  PutByte(r, At(kSecurityLevel), c.securityLevel);
  PutInt16(r, At(kTimesOn), 12);
  PutByte(r, At(kPageLength), 24);
  PutInt16(r, At(kUploads), 0);
  PutInt16(r, At(kDownloads), 0);
  PutInt16(r, At(kElapsedMinutes), 0);
  PutText(r, At(kExpirationDate), 6, "991231");
  return std::string(400, ' ') + std::string(AsBytes(r));
}

// The caller's USERS.SYS: the 40-byte header (nothing but the updated marker, which the door
// sets) and the fixed user record.
std::array<std::uint8_t, kUsersSysRecordSize> UsersSysRecordOf(const DropFileCaller& c) {
  std::array<std::uint8_t, kUsersSysRecordSize> r{};
  using namespace users_sys;
  PutText(r, kName, 26, c.name, '\0');
  PutText(r, kCity, 25, c.city, '\0');
  PutText(r, kPassword, 13, "SECRET", '\0');
  PutText(r, kDataPhone, 14, "555-0101", '\0');
  PutText(r, kHomePhone, 14, "555-0100", '\0');
  PutText(r, kLastCallTime, 6, "20:15", '\0');
  PutChar(r, kProtocol, "Z");
  PutInt16(r, kSecurityLevel, c.securityLevel);
  PutInt16(r, kTimesOn, 12);
  PutByte(r, kPageLength, 24);
  return r;
}

// PCBOARD.SYS, PCBOARD.DAT and the user file; returns the path of PCBOARD.SYS.
fs::path WritePcboardFiles(const fs::path& dir, const DropFileCaller& c) {
  std::string pcboardDat;
  for (int line = 1; line <= 119; ++line)
    pcboardDat += (line == 29   ? (dir / "USERS").string()
                   : line == 30 ? (dir / "CALLER").string()
                                : "line " + std::to_string(line)) +
                  "\r\n";
  WriteBytes(dir / "PCBOARD.DAT", pcboardDat);
  WriteBytes(dir / "USERS", UserFileOf(c));
  fs::path path = dir / "PCBOARD.SYS";
  WriteBytes(path, AsBytes(PcbSysRecordOf(c)));
  return path;
}

}  // namespace

fs::path DoorSys::Write(const fs::path& dir) const {
  return WriteWithRecord(dir / "DOOR.SYS", caller(), FillDoorSys, WriteDoorSys);
}

fs::path DorInfoDef::Write(const fs::path& dir) const {
  if (caller().node < 1 || caller().node > 9)
    throw std::invalid_argument("DORINFOx.DEF names nodes 1 to 9 only, not " +
                                std::to_string(caller().node));
  return WriteWithRecord(dir / ("DORINFO" + std::to_string(caller().node) + ".DEF"), caller(),
                         FillDorInfo, WriteDorInfo);
}

fs::path CallInfoBbs::Write(const fs::path& dir) const {
  return WriteWithRecord(dir / "CALLINFO.BBS", caller(), FillCallInfo, WriteCallInfo);
}

fs::path SfDoorsDat::Write(const fs::path& dir) const {
  return WriteWithRecord(dir / "SFDOORS.DAT", caller(), FillSfDoors, WriteSfDoors);
}

fs::path TriBbsSys::Write(const fs::path& dir) const {
  return WriteWithRecord(dir / "TRIBBS.SYS", caller(), FillTriBbs, WriteTriBbs);
}

fs::path UserInfoDat::Write(const fs::path& dir) const {
  WriteWithRecord(dir / "DOOR.SYS", caller(), FillDoorSys, WriteDoorSys);
  return WriteWithRecord(dir / "USERINFO.DAT", caller(), FillUserInfo, WriteUserInfoDat);
}

fs::path PcboardSys::Write(const fs::path& dir) const {
  return WritePcboardFiles(dir, caller());
}

fs::path UsersSys::Write(const fs::path& dir) const {
  WritePcboardFiles(dir, caller());
  fs::path path = dir / "USERS.SYS";
  WriteBytes(path, AsBytes(UsersSysRecordOf(caller())));
  return path;
}

fs::path WriteDoorConfig(const fs::path& dir, const fs::path& dropFile, const std::string& name) {
  fs::path path = dir / name;
  WriteBytes(path, JoinCrLf({dropFile.string(), "Test BBS", "Sam", "Sysop"}));
  return path;
}

}  // namespace lintel::testing
