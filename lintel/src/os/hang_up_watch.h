// The caller's hang-up as the waits below the caller's link see it. The clock's sleeps and the
// descriptor waits end early on a hang-up, but the link that knows of one stands above them: it
// installs its answers here, and until it does no wait ends early.
#pragma once

#include <span>

namespace lintel {

struct HangUpWatch {
  // The signals that count as a hang-up, held back by the waits until they sleep.
  std::span<const int> signals;
  // A carrier-lost notification waits to be handled.
  bool (*pending)() = nullptr;
  // A lost carrier was recorded during the run.
  bool (*recorded)() = nullptr;
  // The descriptor on which the caller's hang-up shows; -1 for none.
  int (*fd)() = nullptr;
  // The link looks at that descriptor, raising the notification when the caller has gone.
  void (*look)() = nullptr;
};

void WatchForHangUp(const HangUpWatch& watch);

bool HangUpPending();
bool HangUpRecorded();
int HangUpFd();
void LookForHangUp();
std::span<const int> HangUpSignals();

}  // namespace lintel
