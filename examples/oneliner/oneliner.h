// The one-liner door's procedure, run on top of the Lintel framework.
#pragma once

namespace oneliner {

// Names the door, starts the session, shows the caller the last 15 one-liners of the wall, asks
// whether to add one, adds what the caller typed and returns the caller to the BBS. Never
// returns.
[[noreturn]] void OnelinerMain();

}  // namespace oneliner
