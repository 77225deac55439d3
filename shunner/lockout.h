// Shunner's one procedure: the lock-out check run on top of the Lintel framework.
#pragma once

namespace shunner {

// Names the door, starts the session, checks the caller against "shunner.lst", logs the visit
// and either returns a good caller to the BBS or turns a listed one away. Never returns.
[[noreturn]] void ShunnerMain();

}  // namespace shunner
