// The sysop's console of the run: the one local screen model, the renderer that mirrors it and
// the local keyboard (with the keys of its companions, the node monitors, after it), and the choice
// of the sysop's terminal (LINTEL_CONSOLE, or standard input and output when they are a terminal
// that is not the caller's link).
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/errors.h"
#include "lintel/serial_link.h"
#include "lintel/transport.h"
#include "os/descriptor_io.h"
#include "screen/console_companion.h"
#include "screen/terminal_renderer.h"

namespace lintel {

namespace {

// A burst of bells beeps a few times, not once per bell.
constexpr int kMaxBeepsPerPresent = 3;

struct Console {
  LocalScreen screen;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Keyboard> keyboard;
  // The model's version the renderer shows; none when it has drawn nothing yet.
  std::optional<std::uint64_t> drawnVersion;
  int heardBells = 0;
  std::vector<ConsoleCompanion*> companions;
  // The companion the last local key came from; none when it came from the keyboard.
  ConsoleCompanion* lastKeyFrom = nullptr;
  // The renderer and keyboard are the sysop's terminal, opened by OpenSysopConsole.
  bool terminalOpen = false;
  // That terminal is the door's standard input and output.
  bool onOwnTerminal = false;

  // Puts the terminal back at program end, when nothing closed it before.
  ~Console() { Close(); }

  void Present() {
    int newBells = screen.BellCount() - heardBells;
    heardBells = screen.BellCount();
    for (ConsoleCompanion* companion : companions)
      companion->Presented(screen, std::min(newBells, kMaxBeepsPerPresent));
    if (!renderer) return;
    if (drawnVersion != screen.Version()) {
      renderer->Draw(screen);
      drawnVersion = screen.Version();
    }
    for (int i = 0; i < std::min(newBells, kMaxBeepsPerPresent); ++i) renderer->Beep();
  }

  void Install(std::unique_ptr<Renderer> newRenderer, std::unique_ptr<Keyboard> newKeyboard,
               bool terminal) {
    renderer.reset();
    keyboard.reset();
    renderer = std::move(newRenderer);
    keyboard = std::move(newKeyboard);
    drawnVersion.reset();
    heardBells = screen.BellCount();
    terminalOpen = terminal;
  }

  // The terminal shows the model as it is now, then is restored.
  void Close() {
    if (!terminalOpen) return;
    Present();
    Install(nullptr, nullptr, false);
    onOwnTerminal = false;
  }
};

Console& TheConsole() {
  static Console console;
  return console;
}

// The device of the sysop's terminal: LINTEL_CONSOLE's path, "" for standard input and
// output, or nothing for headless.
std::optional<std::string> ChosenTerminal() {
  const char* setting = std::getenv("LINTEL_CONSOLE");
  if (setting != nullptr && *setting != '\0') {
    if (std::string(setting) == "none") return std::nullopt;
    return std::string(setting);
  }
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !LinkUsesStdio()) return std::string();
  return std::nullopt;
}

// Whether two descriptors are open on the same thing: the same device for terminals, whatever
// path each was opened by, else the same file.
bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (a < 0 || b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return SameFile(a, b);
}

}  // namespace

LocalScreen& Screen() {
  return TheConsole().screen;
}

void PresentScreen() {
  TheConsole().Present();
}

// The keyboard first, then the monitor that sends keys: both are the sysop's.
std::optional<std::uint16_t> ReadLocalKey() {
  Console& console = TheConsole();
  std::optional<std::uint16_t> key;
  if (console.keyboard) key = console.keyboard->ReadKey();
  if (key) {
    console.lastKeyFrom = nullptr;
    return key;
  }
  for (ConsoleCompanion* companion : console.companions) {
    key = companion->ReadKey();
    if (key) {
      console.lastKeyFrom = companion;
      return key;
    }
  }
  return std::nullopt;
}

// Sleeps in poll() on the keyboard until a key, the deadline or a pending carrier-lost
// notification (a hang-up signal ends the poll); with no keyboard to wait on, sleeps on the clock
// (a virtual clock in tests simply advances).
bool WaitForLocalKey(std::int64_t ms) {
  PresentScreen();
  Clock& clock = TheClock();
  std::int64_t deadline = clock.MonotonicMs() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    if (ReadLocalKey()) return true;
    std::int64_t left = deadline - clock.MonotonicMs();
    if (left <= 0 || CarrierLostPending()) return false;
    std::vector<pollfd> fds;
    for (int fd : LocalInputFds()) fds.push_back({fd, POLLIN, 0});
    if (fds.empty()) {
      clock.SleepMs(left);
      continue;
    }
    int ready =
        poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
    // A poll that ran out waited the whole time, whatever the installed clock says.
    if (ready == 0) return ReadLocalKey().has_value();
    if (ready < 0 && errno != EINTR) {
      clock.SleepMs(left);
      return ReadLocalKey().has_value();
    }
  }
}

int LocalKeyboardFd() {
  Console& console = TheConsole();
  return console.keyboard ? console.keyboard->PollFd() : -1;
}

std::vector<int> LocalInputFds() {
  std::vector<int> fds;
  if (int keyboard = LocalKeyboardFd(); keyboard >= 0) fds.push_back(keyboard);
  for (ConsoleCompanion* companion : TheConsole().companions) companion->AddInputFds(fds);
  return fds;
}

// The terminal shows the model as it is before it goes to the shell, so that a terminal without
// an alternate screen starts the shell on the screen the door left (the cleared one).
// A monitor's F5 runs the shell on the monitor's terminal, through its companion.
void RunSysopShell() {
  Console& console = TheConsole();
  console.Present();
  if (console.lastKeyFrom && console.lastKeyFrom->RunShell()) return;
  if (!console.renderer) return;
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  int err = console.renderer->RunOnTerminal(shell);
  if (err != 0)
    RaiseError(
        kIllegalFunctionCall, 0,
        std::string("The sysop's shell ") + shell + " could not be started: " + std::strerror(err));
}

// Headless installs nothing: the model is kept and whatever renderer and keyboard were
// installed (none at program start; fakes in tests) stay.
void OpenSysopConsole() {
  Console& console = TheConsole();
  console.Close();
  std::optional<std::string> device = ChosenTerminal();
  if (!device) return;
  std::optional<TerminalConsole> terminal = OpenTerminalConsole(*device);
  if (!terminal) return;
  console.Install(std::move(terminal->renderer), std::move(terminal->keyboard), true);
  console.onOwnTerminal = device->empty();
  console.Present();
}

// The console opens before the drop file is read, and a DOOR32.SYS may name standard input or
// output as the caller's link: then the terminal is the caller's, and nothing meant for the sysop
// may be drawn on it, nor the caller's keys be taken for the sysop's.
void LeaveTheCallersTerminal() {
  Console& console = TheConsole();
  if (console.onOwnTerminal && LinkUsesStdio()) console.Close();
}

// The console's keyboard reads the terminal it draws on. When that terminal is the door's own
// standard input and output, those descriptors are left out: a drop file naming them as the
// caller's link makes the terminal the caller's (LeaveTheCallersTerminal).
bool IsSysopTerminal(int fd) {
  const Console& console = TheConsole();
  if (!console.keyboard || (console.onOwnTerminal && fd >= 0 && fd <= STDERR_FILENO)) return false;
  return SameDevice(fd, console.keyboard->PollFd());
}

// The monitors are sent the last screen as well, as far as their sockets take it at once.
void CloseSysopConsole() {
  TheConsole().Present();
  for (ConsoleCompanion* companion : TheConsole().companions) companion->Closing();
  TheConsole().Close();
}

void UseConsole(std::unique_ptr<Renderer> renderer, std::unique_ptr<Keyboard> keyboard) {
  TheConsole().Install(std::move(renderer), std::move(keyboard), false);
}

void ResetConsole() {
  Console& console = TheConsole();
  console.Install(nullptr, nullptr, false);
  console.screen = LocalScreen();
  console.heardBells = 0;
  console.lastKeyFrom = nullptr;
  for (ConsoleCompanion* companion : console.companions) companion->Reset();
}

void JoinConsole(ConsoleCompanion& companion) {
  std::vector<ConsoleCompanion*>& companions = TheConsole().companions;
  if (std::find(companions.begin(), companions.end(), &companion) == companions.end())
    companions.push_back(&companion);
}

bool HasSysopTerminal() {
  return TheConsole().renderer != nullptr;
}

}  // namespace lintel
