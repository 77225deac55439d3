// The system clock, the installed clock, and the clock helpers built on it.
#include "lintel/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "lintel/numbers.h"
#include "os/descriptor_io.h"
#include "os/hang_up_watch.h"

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
  std::int64_t MonotonicMs() override { return MonotonicNs() / 1000000; }
  // A pending carrier-lost notification ends the sleep: a hang-up signal, before or during it, or
  // a caller whose connection closes meanwhile (the link is watched for that, not for bytes).
  // Other signals are slept through, and so is a hang-up while the notification is switched off.
  void SleepMs(std::int64_t ms) override {
    const std::int64_t deadline = MonotonicNs() + ms * 1000000;
    bool watchLink = true;
    for (std::int64_t left = deadline - MonotonicNs(); left > 0 && !HangUpPending();
         left = deadline - MonotonicNs()) {
      timespec rest{static_cast<std::time_t>(left / 1000000000),
                    static_cast<long>(left % 1000000000)};
      int link = watchLink ? HangUpFd() : -1;
      pollfd hangUp{link, POLLRDHUP, 0};
      if (PollUnlessHangUp(&hangUp, link < 0 ? 0 : 1, rest) > 0 &&
          (hangUp.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The link's own test raises the notification; when it cannot, the link would only
        // wake the sleep again at once.
        LookForHangUp();
        watchLink = false;
      }
    }
  }
  // One poll() until input, the next whole second of the time of day or `untilMs`; a signal (a
  // hang-up) ends it early, and the caller's next pass looks at what happened.
  void WaitForInput(std::span<const int> fds, std::int64_t untilMs) override {
    std::vector<pollfd> watched;
    for (int fd : fds) {
      if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    std::int64_t ms = MsToNextSecond();
    if (untilMs != kNoEarlierEnd) ms = std::clamp<std::int64_t>(untilMs - MonotonicMs(), 0, ms);
    timespec limit{static_cast<std::time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    PollUnlessHangUp(watched.data(), watched.size(), limit);
  }

 private:
  static std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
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
