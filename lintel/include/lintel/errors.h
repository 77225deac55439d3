// Run-time failures and program end. A failure is a RuntimeError carrying an error code and a
// location; the error trap (RunDoor, EndSession) hands it to ReportError. Every way the program
// ends is a DoorExit, caught only by the door's entry function.
#pragma once

#include <stdexcept>
#include <string>

#include "lintel/session.h"

namespace lintel {

enum ErrorCode : Int16 {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDeviceTimeout = 24,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(Int16 code, Int16 location, const std::string& detail = {});
  Int16 code() const { return code_; }
  Int16 location() const { return location_; }

 private:
  Int16 code_;
  Int16 location_;
};

// Raises a run-time failure; the error trap reports it and ends the door.
[[noreturn]] void RaiseError(Int16 code, Int16 location = 0, const std::string& detail = {});

// The error code for a failed system call's errno (ENOENT is 53, ENOSPC 61, EACCES 70, ...).
Int16 ErrorCodeForErrno(int err);

// The message shown for an error code ("File not found"; "Undefined error" for unknown codes).
const char* ErrorMessage(Int16 code);

// Thrown to end the program; carries the process exit status.
struct DoorExit {
  int code;
};

// From this call on the program ends with `code`, whatever its ordinary end would give.
void SetExitCode(int code);

// Ends the program with exit code 0, or with the one SetExitCode chose.
[[noreturn]] void EndProgram();

// Whether the program has ended: EndProgram ran (the session's end, a reported failure).
bool ProgramHasEnded();
// Once the program has ended, ends it again at once with the same exit code: every framework
// call that talks to the caller begins with this, so that a door whose catch (...) swallowed
// the end (a hang-up, the caller's time, the sysop's F8) cannot go on talking to nobody.
void EndAgainIfEnded();

// Forgets an exit code chosen by SetExitCode and the program's end (program start).
void ResetExitCode();

// Shows the failure on the local screen, releases the link and the sysop's terminal, logs it
// (LogFailure) and ends the program. Never returns.
[[noreturn]] void ReportError(Int16 code, Int16 location);
// ReportError for a caught failure; its detail text (the file it names, say) is also shown on
// the local screen and written to standard error.
[[noreturn]] void ReportFailure(const RuntimeError& failure);
// Logs a failure without ending the program: one line with its message and detail text on
// standard error, which BBS software logs, and the ErrorLogLine appended to "LINTEL.ERR".
void LogFailure(const RuntimeError& failure);

// The line ReportError appends to "LINTEL.ERR", without its line end.
Text ErrorLogLine(Int16 code, Int16 location, const Text& date, const Text& time);

}  // namespace lintel
