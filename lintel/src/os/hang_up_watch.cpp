// The installed answers of the caller's link about a hang-up, with the answers of no link before.
#include "os/hang_up_watch.h"

namespace lintel {

namespace {

constinit HangUpWatch installed;

}  // namespace

void WatchForHangUp(const HangUpWatch& watch) {
  installed = watch;
}

bool HangUpPending() {
  return installed.pending && installed.pending();
}

bool HangUpRecorded() {
  return installed.recorded && installed.recorded();
}

int HangUpFd() {
  return installed.fd ? installed.fd() : -1;
}

std::span<const int> HangUpSignals() {
  return installed.signals;
}

void LookForHangUp() {
  if (installed.look) installed.look();
}

}  // namespace lintel
