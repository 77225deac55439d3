// The error reporter: the "ERROR!" notice on the sysop's screen, the release of the link, the
// failure's line on standard error and the one appended to "LINTEL.ERR", and the program's end.
// The caller sees nothing of it.
#include <unistd.h>

#include <string>

#include "files/standard_error.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/transport.h"

namespace lintel {

namespace {

constexpr Int16 kNoticeAttribute = 207;  // blinking bright white on red
constexpr int kDetailRow = 22;
constexpr int kNoticeCol = 20;
// The detail wraps once at most, so it stays above the status line.
constexpr std::size_t kMaxDetailLength = (80 - kNoticeCol + 1) + 80;
constexpr std::int64_t kNoticeWaitMs = 2000;

// The big notice, the message, and the detail when the failure carries more than the message.
void ShowNotice(const RuntimeError& failure) {
  const char* message = ErrorMessage(failure.code());
  ShowErrorBanner(kNoticeAttribute);
  LocalScreen& screen = Screen();
  screen.SetColour(28, 0);
  screen.Print(message);
  screen.SetColour(15, 0);
  screen.Print("  Aborting.......");
  screen.LineEnd();
  if (std::string(failure.what()) != message) {
    screen.SetColour(7, 0);
    screen.Locate(kDetailRow, kNoticeCol);
    screen.Print(std::string(failure.what()).substr(0, kMaxDetailLength));
  }
  PresentScreen();
}

// "Shunner: Device unavailable (ERROR # 68 in Line 0): LINTEL_LINK=fd:9: descriptor is not
// open": the door, the message with the numbers of the "LINTEL.ERR" line, and the detail when
// there is more than the message.
Text StandardErrorText(const RuntimeError& failure) {
  const char* message = ErrorMessage(failure.code());
  Text text = Text(message) + " (ERROR # " + std::to_string(failure.code()) + " in Line " +
              std::to_string(failure.location()) + ")";
  if (std::string(failure.what()) != message) text += ": " + Text(failure.what());
  return text;
}

// Both lines of a failure; the one on standard error not at all where standard error is the
// caller's link: the caller never sees an error text.
void WriteFailure(const RuntimeError& failure, const Text& logLine, bool toStandardError) {
  if (toStandardError) WriteStandardErrorLine(StandardErrorText(failure));
  try {
    AppendLine("LINTEL.ERR", logLine);
  } catch (const RuntimeError&) {
  }
}

}  // namespace

void ReportError(Int16 code, Int16 location) {
  ReportFailure(RuntimeError(code, location));
}

// The log line carries the time the failure was reported, not the end of the wait. A failure
// while showing the notice or writing the log must not keep the program from ending. The
// sysop's terminal is given back before the line goes to standard error, which is often the
// same terminal: written while the door's screen is up, the line would vanish with it.
void ReportFailure(const RuntimeError& failure) {
  Text logLine = ErrorLogLine(failure.code(), failure.location(), DateText(), TimeText());
  // Asked while the link is open: releasing it may put /dev/null in its descriptors' place.
  const bool toStandardError = !ReachesTheCaller(STDERR_FILENO);
  try {
    ShowNotice(failure);
  } catch (const RuntimeError&) {
  }
  WaitForLocalKey(kNoticeWaitMs);
  if (ComIsOpen()) ComClose();
  CloseSysopConsole();
  WriteFailure(failure, logLine, toStandardError);
  EndProgram();
}

void LogFailure(const RuntimeError& failure) {
  WriteFailure(failure, ErrorLogLine(failure.code(), failure.location(), DateText(), TimeText()),
               !ReachesTheCaller(STDERR_FILENO));
}

}  // namespace lintel
