// The system clock, the installed clock, and the clock helpers built on it.
#include "lintel/clock.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "lintel/numbers.h"
#include "lintel/serial_link.h"

namespace lintel {

namespace {

class SystemClock final : public Clock {
 public:
  DateTime Now() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }
  std::int64_t MonotonicMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  // A pending carrier-lost notification (a hang-up signal, before or during the sleep) ends the
  // sleep: the door must not wait it out. Other signals are slept through.
  void SleepMs(std::int64_t ms) override {
    if (ms <= 0) return;
    timespec left{static_cast<std::time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    while (!CarrierLostPending() && nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  // One poll() until input or the next whole second of the time of day; a signal (a hang-up)
  // ends it early, and the caller's next pass looks at what happened.
  void WaitForInput(std::span<const int> fds) override {
    if (CarrierLostPending()) return;
    std::vector<pollfd> watched;
    for (int fd : fds) {
      if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    poll(watched.data(), watched.size(), static_cast<int>(MsToNextSecond()));
  }

 private:
  // Time() and the wall clock agree on when a second begins; one millisecond more makes sure
  // the wait ends inside the new second.
  static std::int64_t MsToNextSecond() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return 1000 - ts.tv_nsec / 1000000 + 1;
  }
};

SystemClock systemClock;
Clock* installed = &systemClock;
Int16 reportedMajor = 5;
Int16 reportedMinor = 0;

}  // namespace

Clock& TheClock() {
  return *installed;
}

void UseClock(Clock* clock) {
  installed = clock ? clock : &systemClock;
}

Text TimeText() {
  DateTime now = TheClock().Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  return text;
}

Text DateText() {
  DateTime now = TheClock().Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month % 100, now.day % 100,
                now.year % 10000);
  return text;
}

Int32 SecondsOfDay() {
  DateTime now = TheClock().Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

Int16 MinuteOfDay(const Text& timeText) {
  Int16 hours = TextToInt16(timeText.substr(0, 2));
  Int16 minutes = TextToInt16(timeText.size() > 3 ? timeText.substr(3, 2) : Text());
  return CheckedInt16(std::int64_t{hours} * 60 + minutes);
}

void Delay(Int16 seconds) {
  // 18 ticks of the 18.2 Hz PC clock per unit.
  if (seconds > 0) TheClock().SleepMs(std::int64_t{seconds} * 18 * 10000 / 182);
}

void DosVersion(Int16& major, Int16& minor) {
  major = reportedMajor == 0 ? 1 : reportedMajor;
  minor = reportedMajor == 0 ? 0 : reportedMinor;
}

void SetReportedDosVersion(Int16 major, Int16 minor) {
  reportedMajor = major;
  reportedMinor = minor;
}

}  // namespace lintel
