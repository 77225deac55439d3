// The error reporter: the "ERROR!" notice on the sysop's screen, the release of the link, the
// line appended to "LINTEL.ERR" and the program's end. The caller sees nothing of it.
#include <string>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"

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

}  // namespace

void ReportError(Int16 code, Int16 location) {
  ReportFailure(RuntimeError(code, location));
}

// The log line carries the time the failure was reported, not the end of the wait. A failure
// while showing the notice or writing the log must not keep the program from ending.
void ReportFailure(const RuntimeError& failure) {
  Text logLine = ErrorLogLine(failure.code(), failure.location(), DateText(), TimeText());
  try {
    ShowNotice(failure);
  } catch (const RuntimeError&) {
  }
  WaitForLocalKey(kNoticeWaitMs);
  if (ComIsOpen()) ComClose();
  try {
    AppendLine("LINTEL.ERR", logLine);
  } catch (const RuntimeError&) {
  }
  EndProgram();
}

}  // namespace lintel
