// One line for the sysop on the door's standard error, which BBS software keeps in its log: the
// door's name in front, control characters blanked (a text may hold bytes of a drop file), and
// the whole line in one write, so that the lines of doors sharing a log stay whole. The caller
// asks ReachesTheCaller first: where standard error is the caller's link, nothing is written.
#pragma once

#include <string_view>

namespace lintel {

void WriteStandardErrorLine(std::string_view text);

}  // namespace lintel
