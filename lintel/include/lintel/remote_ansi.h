// Whether the caller's terminal understands ANSI: it is asked for its cursor position, and an
// answer within two seconds turns AnsiOn on.
#pragma once

namespace lintel {

// Sets AnsiOn to -1 when the caller's terminal answers the cursor-position request (always in a
// local session); leaves it as it was otherwise.
void DetectAnsi();

}  // namespace lintel
