// Notices that start-up and session end write on the sysop's screen only, through the
// program's own screen writer; the caller sees none of them.
#pragma once

#include <initializer_list>
#include <string_view>

namespace lintel {

// An empty line, then each line with its line end.
void ShowLocalLines(std::initializer_list<std::string_view> lines);

// The big blinking "ERROR!" on a cleared screen with the text under it at row 20, column 20.
void ShowErrorNotice(std::string_view text);

}  // namespace lintel
