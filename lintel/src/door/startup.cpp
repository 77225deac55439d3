// Start-up: the operating-system check, the session's starting values, the command tail, the
// local set-up or the door configuration file and the drop file's reader, and finally the
// cleared screen, the link and the armed carrier-lost notification, or the door's step for a
// caller the link cannot reach. The configuration file stays open until CloseConfigFile.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "door/drop_file_formats.h"
#include "door/local_notices.h"
#include "door/rlogin_session.h"
#include "files/standard_error.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/status_line.h"
#include "lintel/transport.h"
#include "monitor/node_monitor.h"

namespace lintel {

namespace {

std::unique_ptr<LineReader> configFile;
Text configPath;
DoorStep nextLinkFailureStep = nullptr;

Text EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void CheckDosVersion() {
  Int16 major = 0;
  Int16 minor = 0;
  DosVersion(major, minor);
  if (major >= 3) return;
  Screen().Bell();
  Screen().Clear();
  ShowLocalLines({"This program requires the use of DOS 3.x and above!!"});
  Screen().Bell();
  PresentScreen();
  Delay(3);
  EndSession("N");
}

void SetSessionStart() {
  Session.TimeAdjust = 0;
  Session.CrLf = "\r\n";
  Session.EscChar = "\x1b";
  Session.SpaceChar = " ";
  Session.DoorStartMinute = MinuteOfDay(TimeText());
  Session.LastActivity = SecondsOfDay();
  Session.GameKeys = 0;
  Session.WriteUserInfo = 0;
  Session.HangupEndsSession = 1;
  Session.CarrierGone = 0;
}

// "/" and a digit, or "/" and "%IRQ%" for the IRQ variable; "/" alone gives 0.
void TakeIrqNumber(const Text& tail) {
  std::size_t slash = tail.find('/');
  if (slash == Text::npos) return;
  Session.IrqNumber = Contains(tail, "%IRQ%") ? TextToInt16(EnvironmentValue("IRQ"))
                                              : TextToInt16(tail.substr(slash + 1, 1));
}

void SetUpLocalSession() {
  Session.UserName = "SysOp";
  Session.FirstName = "SysOp";
  Session.MinutesAllowed = 999;
  Session.TimesOn = 1;
  Session.BbsName = "Local";
  Session.ComPort = 1;
  Session.IsSysop = 1;
  Session.LocalMode = 1;
  Session.NodeNumber = 1;
  Session.ScreenOn = kOn;
  Session.LogonTimeText = TimeText().substr(0, 5);
  Session.LogonMinute = MinuteOfDay(Session.LogonTimeText);
  Text today = DateText();
  Session.LastCallDate = today.substr(0, 2) + today.substr(3, 2) + today.substr(8, 2);
  Session.BaudRate = "LOCAL";
  Session.LockedRate = "LOCAL";
  Session.AnsiOn = kOn;
  Session.ColourOn = kOn;
}

// A configuration error's stop: after the notice's pause, the sysop's terminal is given back and
// the error goes to standard error as well, where it outlasts the door's screen and where BBS
// software keeps it when there is no sysop's screen at all.
[[noreturn]] void StopWithConfigurationError(std::string_view text) {
  Delay(3);
  CloseSysopConsole();
  if (!ReachesTheCaller(STDERR_FILENO)) WriteStandardErrorLine(text);
  EndProgram();
}

[[noreturn]] void StopWithoutConfigPath() {
  constexpr std::string_view kNoConfigPath = "No Configuration file has been specified!";
  ShowErrorNotice(kNoConfigPath);
  StopWithConfigurationError(kNoConfigPath);
}

[[noreturn]] void StopWithUnknownDropFile(const Text& dropFilePath) {
  Screen().Bell();
  ShowLocalLines({"Configuration error!  You must specify the path to one of the following:",
                  "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                  "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS, or DOOR32.SYS."});
  CloseConfigFile();
  StopWithConfigurationError("Configuration error! " + configPath + " line 1 names " +
                             dropFilePath +
                             ", which is none of USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, "
                             "USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, "
                             "TRIBBS.SYS or DOOR32.SYS, or RLOGIN for a door server");
}

// The next configuration line, trimmed; false when the file has ended.
bool NextConfigLine(Text& line) {
  if (!configFile->Next(line)) return false;
  line = Trim(line);
  return true;
}

Text RequiredConfigLine() {
  Text line;
  if (!NextConfigLine(line))
    RaiseError(kInputPastEnd, 0, "Configuration file " + configPath + " has fewer than 4 lines");
  return line;
}

void ReplaceFirst(Text& text, std::string_view marker, const Text& value) {
  std::size_t at = text.find(marker);
  if (at != Text::npos) text.replace(at, marker.size(), value);
}

// A NUL cuts a path short for the system: the reader would open one file and session end fail
// to write back another.
void RefuseNulInDropFilePath() {
  if (Session.DropFilePath.find('\0') != Text::npos)
    RaiseError(kBadFileName, 0,
               "Line 1 of " + configPath + ", the drop file's path, holds a NUL byte");
}

void ReadConfigLines() {
  configFile = std::make_unique<LineReader>(configPath);
  Session.DropFilePath = UpperCase(RequiredConfigLine());
  RefuseNulInDropFilePath();
  Session.BbsName = RequiredConfigLine();
  Session.SysopFirstName = RequiredConfigLine();
  Session.SysopLastName = RequiredConfigLine();
  ReplaceFirst(Session.DropFilePath, "%PCBDRIVE%", EnvironmentValue("PCBDRIVE"));
  ReplaceFirst(Session.DropFilePath, "%PCBDIR%", EnvironmentValue("PCBDIR"));
  Session.SysopName = Session.SysopFirstName + " " + Session.SysopLastName;
}

// A door server's settings file is named on configuration line 5, or is the default one.
void ReadDoorServerSettingsPath() {
  Text line;
  UseDoorServerSettings(NextConfigLine(line) ? line : Text());
}

// GTUSER.BBS does not name the port and node: configuration lines 5 and 6 do, each at least 1.
void ReadGtUserPortAndNode() {
  Text line;
  if (NextConfigLine(line)) {
    Session.ComPortText = line;
    Session.ComPort = TextToInt16(line);
    if (NextConfigLine(line)) Session.NodeNumber = TextToInt16(line);
  }
  if (Session.ComPort < 1) Session.ComPort = 1;
  if (Session.NodeNumber < 1) Session.NodeNumber = 1;
}

void ReadConfigurationAndDropFile(const Text& path) {
  if (path.empty()) StopWithoutConfigPath();
  configPath = path;
  ReadConfigLines();
  const DropFileFormat* format = FormatForPath(Session.DropFilePath);
  if (!format) StopWithUnknownDropFile(Session.DropFilePath);
  if (format->type == kGtUserBbs) ReadGtUserPortAndNode();
  if (format->type == kRlogin) ReadDoorServerSettingsPath();
  // A reader that ends the program leaves no configuration file open behind it.
  try {
    ReadDropFile(*format);
  } catch (...) {
    CloseConfigFile();
    throw;
  }
  LeaveTheCallersTerminal();
}

// The first name is read as a drop-file line is, so that it reads back the same when a writer
// puts it on a line of its own.
void DeriveFirstNameAndMode() {
  std::size_t blank = Session.UserName.find(' ');
  if (Session.FirstName.empty() && blank != Text::npos)
    Session.FirstName = WithoutTrailingCtrlZ(Session.UserName.substr(0, blank));
  Session.LocalMode = Session.BaudRate == "LOCAL" ? 1 : 0;
}

// A serial port that only the drop file named and that shows no carrier has no caller on it.
// Mostly the BBS wrote COM1 for a caller who is on a socket or on standard I/O, which only
// LINTEL_LINK can name; nothing the door sent would reach anyone. A hang-up signal that came
// meanwhile is a hang-up, handled as one.
void RequireCarrierOnTheDropFilesPort() {
  if (CarrierLossRecorded() || ComCarrierLost() == 0) return;
  std::optional<std::string> device = DropFileSerialDevice(Session.ComPort);
  if (!device) return;
  RaiseError(kDeviceUnavailable, 0,
             "no carrier on " + *device + ": " + std::string(kDropFilePortAdvice) +
                 " (the COM port of " + Session.DropFilePath + ")");
}

// The door's step for a caller it cannot reach runs on a closed link. Its own failure is logged,
// so that the link's failure, which the sysop must act on, is still the one reported.
void RunForUnreachableCaller(DoorStep step) {
  ComClose();
  if (!step) return;
  try {
    step();
  } catch (const RuntimeError& failure) {
    LogFailure(failure);
  }
}

void OpenLinkForRemoteCaller(DoorStep linkFailureStep) {
  if (Session.LocalMode == 1) return;
  try {
    ComOpen(Session.ComPort, Session.IrqNumber, 8, 0, 0, kRtsCts);
    RequireCarrierOnTheDropFilesPort();
  } catch (const RuntimeError&) {
    RunForUnreachableCaller(linkFailureStep);
    throw;
  }
  CarrierLostEvent(HandleCarrierLoss);
  EnableCarrierLostEvent();
}

}  // namespace

void StartUp() {
  const DoorStep linkFailureStep = std::exchange(nextLinkFailureStep, nullptr);
  CheckDosVersion();
  SetSessionStart();
  const Text& tail = Session.CommandTail;
  TakeIrqNumber(tail);
  if (AsksForLocalSession(tail))
    SetUpLocalSession();
  else
    ReadConfigurationAndDropFile(Trim(tail.substr(0, tail.find(' '))));
  DeriveFirstNameAndMode();
  ClearScreen(0);
  if (Session.ScreenOn != kOn) UpdateStatusLine();
  OpenNodeMonitor();
  OpenLinkForRemoteCaller(linkFailureStep);
}

void OnLinkFailure(DoorStep step) {
  nextLinkFailureStep = step;
}

void CloseConfigFile() {
  configFile.reset();
}

}  // namespace lintel
