// The sysop's console: the local screen model, the renderer that mirrors it to the sysop's
// terminal (when there is one) and the local keyboard. Headless, the model is kept exactly the
// same and no key arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lintel/local_screen.h"

namespace lintel {

// Draws the model on a real terminal.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw(const LocalScreen& screen) = 0;
  virtual void Beep() = 0;
  // Runs `program` (the sysop's shell) on the terminal and waits for it: the terminal has the
  // modes it had before the door meanwhile, and shows the whole model again afterwards. 0 once
  // the program has run, else the errno that kept it from starting. A renderer that draws on no
  // terminal of its own has nothing to run it on: it runs nothing and gives 0.
  virtual int RunOnTerminal(const char* /*program*/) { return 0; }
};

// Keys of the local keyboard as 16-bit key codes: a character gives its code, an extended key
// its PC scan code x 256 (F1 0x3B00, Home 0x4700, ...).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, or nothing when none waits. Never blocks.
  virtual std::optional<std::uint16_t> ReadKey() = 0;
  // A descriptor to wait on with poll() for keys, or -1.
  virtual int PollFd() const { return -1; }
};

// The local screen model of the run.
LocalScreen& Screen();
// Mirrors what changed in the model to the sysop's terminal, and sounds new bells.
void PresentScreen();
// The next local key, if one waits.
std::optional<std::uint16_t> ReadLocalKey();
// Waits up to `ms` milliseconds for a local key, not at all while a carrier-lost notification is
// pending; true (the key is consumed) when one came.
bool WaitForLocalKey(std::int64_t ms);
// The keyboard's descriptor for poll(), or -1.
int LocalKeyboardFd();
// Every descriptor local keys may come from, for poll(): the keyboard's and the node monitor's.
std::vector<int> LocalInputFds();
// Runs the sysop's shell (SHELL, else /bin/sh) on the sysop's terminal in the current directory
// and waits for it; on a node monitor's terminal when the key that asked came from one.
// Headless there is no terminal and nothing runs. A shell that cannot be started is a run-time
// failure.
void RunSysopShell();

// Chooses the sysop's terminal (LINTEL_CONSOLE, or standard input and output when they are a
// terminal that is not the caller's link) and starts drawing on it; headless otherwise.
void OpenSysopConsole();
// Goes headless when the sysop's terminal is the door's standard input and output and the drop
// file has since named them as the caller's link.
void LeaveTheCallersTerminal();
// Whether a descriptor is open on the sysop's terminal (the same device, however it was opened),
// which is never the caller's link; the door's standard input, output and error are not counted
// when the sysop's terminal is theirs, since naming them gives it to the caller.
bool IsSysopTerminal(int fd);
// Restores the sysop's terminal, leaving the door's last screen visible on it, and closes the
// node monitor's socket.
void CloseSysopConsole();
// Installs a renderer and keyboard (either may be null: headless, no keys); tests use this.
void UseConsole(std::unique_ptr<Renderer> renderer, std::unique_ptr<Keyboard> keyboard);
// A fresh model, no renderer, no keyboard, no standing notice (program start, tests).
void ResetConsole();
// Whether the local screen is drawn on a terminal (the sysop's, or a test's renderer).
bool HasSysopTerminal();

}  // namespace lintel
