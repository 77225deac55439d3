// The press-Enter prompts: one key (or Enter) from the caller or the sysop continues. For an
// ANSI caller the prompt stands in colour on row 23 and leaves no trace; for a plain caller it
// is an indented line of its own.
#pragma once

namespace lintel {

// " Press <ENTER> to Continue "; InputText is empty after Enter, else the key typed.
void PressEnter();
// The paging prompt of ShowFile: "E" in InputText (either case) means stop.
void PressEnterOrExit();

}  // namespace lintel
