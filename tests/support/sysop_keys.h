// The sysop's keys for door tests, each two ways: the key code a scripted local keyboard hands
// the door (FrameworkTest's `keys`), and the bytes an xterm sends for it, which a DoorProcess
// step types on the sysop's terminal (`sysopTypes`) or a test types into lintel-monitor.
#pragma once

#include <cstdint>

namespace lintel::testing {

struct SysopKey {
  const char* name;
  std::uint16_t code;  // the framework's key code: a character, or a PC scan code x 256
  const char* xterm;   // what an xterm in its keypad mode (as curses sets it) sends
};

namespace sysop {

inline constexpr SysopKey kUp{"Up", 0x4800, "\x1bOA"};        // five minutes more
inline constexpr SysopKey kDown{"Down", 0x5000, "\x1bOB"};    // five minutes less
inline constexpr SysopKey kRight{"Right", 0x4D00, "\x1bOC"};  // security level up
inline constexpr SysopKey kLeft{"Left", 0x4B00, "\x1bOD"};    // security level down
inline constexpr SysopKey kPageUp{"PgUp", 0x4900, "\x1b[5~"};
inline constexpr SysopKey kPageDown{"PgDn", 0x5100, "\x1b[6~"};
inline constexpr SysopKey kInsert{"Ins", 0x5200, "\x1b[2~"};
inline constexpr SysopKey kDelete{"Del", 0x5300, "\x1b[3~"};
inline constexpr SysopKey kHome{"Home", 0x4700, "\x1bOH"};  // the key legend
inline constexpr SysopKey kF3{"F3", 0x3D00, "\x1bOR"};
inline constexpr SysopKey kF4{"F4", 0x3E00, "\x1bOS"};
inline constexpr SysopKey kF5{"F5", 0x3F00, "\x1b[15~"};  // the sysop's shell
inline constexpr SysopKey kF7{"F7", 0x4100, "\x1b[18~"};
inline constexpr SysopKey kF8{"F8", 0x4200, "\x1b[19~"};    // ends the call
inline constexpr SysopKey kF9{"F9", 0x4300, "\x1b[20~"};    // the local display on and off
inline constexpr SysopKey kF10{"F10", 0x4400, "\x1b[21~"};  // chat
inline constexpr SysopKey kAltX{"Alt-X", 0x2D00, "\x1bx"};
inline constexpr SysopKey kAltN{"Alt-N", 0x3100, "\x1bn"};
inline constexpr SysopKey kEsc{"Esc", 27, "\x1b"};  // ends chat

// Every key above, for tables of cases.
inline constexpr SysopKey kAll[] = {kUp,     kDown, kRight, kLeft, kPageUp, kPageDown, kInsert,
                                    kDelete, kHome, kF3,    kF4,   kF5,     kF7,       kF8,
                                    kF9,     kF10,  kAltX,  kAltN, kEsc};

}  // namespace sysop
}  // namespace lintel::testing
