// A door server's session source: a door whose configuration names RLOGIN in place of a drop
// file takes its caller from the RLogin connection that a connection manager (systemd with
// Accept=yes, inetd) hands it, checks the calling system against the door server's settings,
// claims a node and fills the session record; a connection it refuses ends the program before
// any session starts, with its own exit code.
#pragma once

#include <string_view>

#include "lintel/session.h"

namespace lintel {

// What line 1 of the door's configuration file says for a door server.
inline constexpr std::string_view kRloginSource = "RLOGIN";
// Where the door server's settings are when line 5 of the configuration file names none.
inline constexpr std::string_view kDefaultDoorServerSettings = "doorserver.cfg";
// How long the client has for its whole handshake.
inline constexpr int kRloginHandshakeLimitMs = 5000;
// The speed a handshake without one stands for.
inline constexpr std::string_view kRloginDefaultSpeed = "38400";

// The exit code of each refusal.
enum RloginRefusal : int {
  kRefusedMalformed = 10,      // not a handshake, too long, or closed before its end
  kRefusedTimeout = 11,        // not complete within kRloginHandshakeLimitMs
  kRefusedUnknownSystem = 12,  // no tag, or one the settings do not list
  kRefusedWrongSecret = 13,
  kRefusedAddress = 14,      // the system may not call from this address
  kRefusedSystemLimit = 15,  // the system has as many callers on as it may
  kRefusedTotalLimit = 16,   // every node of the machine is taken
  kRefusedNoSettings = 17,   // the settings file cannot be used (also a run-time failure)
};

// Names the door server's settings file for the next ReadRloginSession.
void UseDoorServerSettings(std::string_view dosPath);

// The reader of the RLOGIN row of the drop-file table: the connection (the descriptor that
// LISTEN_FDS passes, else LINTEL_LINK's fd:N, else standard input), the settings, the handshake,
// the checks and the node; then the session record, and DropFileLink "rlogin:N" for the link.
void ReadRloginSession();

// "[TAG]name" split into the calling system's tag and the caller's name, each trimmed; no tag
// when the name does not begin with "[" or has no "]".
struct TaggedName {
  Text tag;
  Text name;
};
TaggedName SplitTaggedName(std::string_view serverUser);

// Whether the terminal type the client named shows ANSI: "ansi" in it, or one of the common
// terminals that do (xterm, vt100 and its kin, linux, screen, ...).
bool TerminalShowsAnsi(std::string_view terminalType);

}  // namespace lintel
