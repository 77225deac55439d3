// The fatal-signal rescue of the terminals the door changed: a few slots that the signal handler
// reads with async-signal-safe calls only, and the signal actions installed while any slot is
// held.
#include "os/terminal_rescue.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

namespace lintel {

namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGSEGV,
                            SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

// The caller's terminal (one or two descriptors) and the sysop's, with room to spare.
constexpr std::size_t kSlots = 4;

// A slot is in use while `fd` is not -1; `fd` is set last and cleared first, so the handler
// never sees a slot half written.
struct Slot {
  volatile std::sig_atomic_t fd = -1;
  termios modes{};
  char bytes[256]{};
  volatile std::sig_atomic_t length = 0;
};

std::array<Slot, kSlots> slots;
int holds = 0;
std::array<struct sigaction, std::size(kSignals)> previous{};
std::array<bool, std::size(kSignals)> installed{};

void OnFatalSignal(int signal) {
  for (Slot& slot : slots) {
    int fd = slot.fd;
    if (fd < 0) continue;
    tcsetattr(fd, TCSANOW, &slot.modes);
    ssize_t ignored = write(fd, slot.bytes, static_cast<std::size_t>(slot.length));
    (void)ignored;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void InstallRescue() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    installed[i] = previous[i].sa_handler == SIG_DFL;
    if (installed[i]) sigaction(kSignals[i], &action, nullptr);
  }
}

// A handler installed by someone else meanwhile stays.
void RemoveRescue() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    if (installed[i] && current.sa_handler == OnFatalSignal)
      sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
}

}  // namespace

TerminalRescue::TerminalRescue(int fd, const termios& modes) : slot_(-1) {
  auto free = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return s.fd < 0; });
  if (free == slots.end()) return;
  slot_ = static_cast<int>(free - slots.begin());
  free->modes = modes;
  free->length = 0;
  free->fd = fd;
  if (holds++ == 0) InstallRescue();
}

TerminalRescue::~TerminalRescue() {
  if (slot_ < 0) return;
  slots[slot_].fd = -1;
  if (--holds == 0) RemoveRescue();
}

void TerminalRescue::SetRestoreBytes(std::string_view bytes) {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  slot.length = 0;
  std::size_t length = std::min(bytes.size(), sizeof slot.bytes);
  std::memcpy(slot.bytes, bytes.data(), length);
  slot.length = static_cast<std::sig_atomic_t>(length);
}

}  // namespace lintel
