// The sysop's keys as the xterm that the end-to-end tests give the door (and lintel-monitor)
// as its terminal sends them.
#pragma once

#include <string>

namespace lintel::testing::xterm {

inline const std::string kHome = "\x1bOH";
inline const std::string kUp = "\x1bOA";
inline const std::string kF5 = "\x1b[15~";
inline const std::string kF8 = "\x1b[19~";
inline const std::string kF10 = "\x1b[21~";
inline const std::string kEsc = "\x1b";

}  // namespace lintel::testing::xterm
