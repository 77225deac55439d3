// The clock behind every time value of the framework: the time of day and date, sleeping, and
// the small helpers SecondsOfDay, Delay and DosVersion. The door uses the system clock; tests
// install a virtual one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

struct DateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A wait for input that ends no earlier than the next second.
inline constexpr std::int64_t kNoEarlierEnd = INT64_MAX;

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time of day.
  virtual DateTime Now() = 0;
  // Milliseconds on a clock that never goes back.
  virtual std::int64_t MonotonicMs() = 0;
  // Sleeps, ending early while a carrier-lost notification is pending (CarrierLostPending); a
  // virtual clock advances by the same amount instead.
  virtual void SleepMs(std::int64_t ms) = 0;
  // The input routine's wait between passes: sleeps until one of `fds` (negative ones are left
  // out) has bytes to read, the next whole second of Now() begins, MonotonicMs() reaches
  // `untilMs` (kNoEarlierEnd: no such moment), or a carrier-lost notification is pending. A
  // virtual clock advances to the first of those moments instead, or to the moment a test
  // scheduled input before it.
  virtual void WaitForInput(std::span<const int> fds, std::int64_t untilMs) = 0;
};

Clock& TheClock();
// Installs a clock (nullptr puts the system clock back).
void UseClock(Clock* clock);

// The time of day as eight characters, "13:05:09".
Text TimeText();
// Today as ten characters, month-day-year, "12-20-1994".
Text DateText();
// Whether a text has the form DateText gives: two digits, "-", two digits, "-", four digits. The
// digits are not checked for a date of the calendar; a door reading back a file it stored dates in
// tells its own lines from others with it.
bool IsDateText(std::string_view text);
// Seconds since midnight, 0 to 86399.
Int32 SecondsOfDay();
// Minute of the day of a time text "HH:MM...": number of characters 1-2 x 60 + characters 4-5.
Int16 MinuteOfDay(const Text& timeText);
// Waits seconds x 18 ticks of the 18.2 Hz PC clock; nothing else of the door runs meanwhile. A
// hang-up signal ends the wait (see Clock::SleepMs).
void Delay(Int16 seconds);
// The operating system's version as DOS would report it (at least 3 on Linux).
void DosVersion(Int16& major, Int16& minor);
// Makes DosVersion report another version (tests of the old-system branch).
void SetReportedDosVersion(Int16 major, Int16 minor);

}  // namespace lintel
