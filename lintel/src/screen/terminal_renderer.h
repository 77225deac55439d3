// The sysop's real terminal through ncursesw: a renderer that mirrors the local screen model on
// it (code page 437 glyphs as Unicode, PC colours and blink as curses colours and attributes)
// and a keyboard that decodes its keys with KeyDecoder. Both share one curses session, which
// ends when both are gone: the terminal is restored and the door's last screen stays on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lintel/console.h"

namespace lintel {

struct TerminalConsole {
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Keyboard> keyboard;
};

// Opens the terminal device at `device`, or standard input and output when it is empty, as a
// terminal of type `termType` (TERM when empty). Nothing when it is not a terminal or curses
// cannot drive it.
std::optional<TerminalConsole> OpenTerminalConsole(const std::string& device,
                                                   const std::string& termType = {});

}  // namespace lintel
