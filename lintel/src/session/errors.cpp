// Error codes, their messages, the mapping from system errors, the error-log line and the
// program's exit code.
#include "lintel/errors.h"

#include <cerrno>
#include <optional>

#include "lintel/numbers.h"

namespace lintel {

namespace {

std::optional<int> chosenExitCode;

// Each number of the log line: a blank (or the minus sign) in front, one blank after.
Text LogNumber(Int16 value) {
  return SignedNumberText(value) + " ";
}

}  // namespace

RuntimeError::RuntimeError(Int16 code, Int16 location, const std::string& detail)
    : std::runtime_error(detail.empty() ? ErrorMessage(code) : detail),
      code_(code),
      location_(location) {}

void RaiseError(Int16 code, Int16 location, const std::string& detail) {
  throw RuntimeError(code, location, detail);
}

Int16 ErrorCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EISDIR:
    case ELOOP:
      return kPathFileAccessError;
    case ENAMETOOLONG:
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    case EMFILE:
    case ENFILE:
      return kBadFileNumber;
    case ENODEV:
    case ENXIO:
    case EBUSY:
      return kDeviceUnavailable;
    case ETIMEDOUT:
      return kDeviceTimeout;
    default:
      return kDeviceIoError;
  }
}

const char* ErrorMessage(Int16 code) {
  switch (code) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
}

Text ErrorLogLine(Int16 code, Int16 location, const Text& date, const Text& time) {
  return "Lintel: ERROR # " + LogNumber(code) + " in Line" + LogNumber(location) + " ON " + date +
         " AT " + time;
}

void SetExitCode(int code) {
  chosenExitCode = code & 0xFF;
}

void ResetExitCode() {
  chosenExitCode.reset();
}

void EndProgram() {
  throw DoorExit{chosenExitCode.value_or(0)};
}

}  // namespace lintel
