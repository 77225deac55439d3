// The door's side of the node monitor: the node's socket in the run directory, the monitors
// connected to it, the local screen sent to those attached and the keys of the newest one. It
// runs only inside the input routine's passes and the console's presents, on descriptors the
// input routine waits on anyway: no thread, and nothing to do while nobody is connected.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lintel/local_screen.h"

namespace lintel {

// Whether start-up offers the socket: the door's entry function allows it for the door's run;
// framework calls outside it (tests) open none.
void AllowNodeMonitor(bool allowed);
// Listens on the node's socket, once the node is known. A run directory or socket that cannot
// be used leaves the door without one, which a status notice says once.
void OpenNodeMonitor();
// Closes every connection and removes the socket.
void CloseNodeMonitor();
// The descriptors whose input the monitor waits for: the listening socket and the connections.
void AddNodeMonitorFds(std::vector<int>& fds);
// Takes what the monitors sent and sends what waits for them; the next key of the monitor that
// sends keys, if one came.
std::optional<std::uint16_t> ReadMonitorKey();
// Takes what the monitors sent, as ReadMonitorKey does, and sends the attached ones what changed
// on `screen` since, and `bells` new bells. Every present of the screen comes here, so monitors
// are accepted and kept up to date during long output too.
void PublishToMonitors(const LocalScreen& screen, int bells);
// Runs the sysop's shell on the terminal of the monitor whose key was the last local key, and
// waits until it reports the shell's end or goes away, or a hang-up comes (the caller's, or
// SIGHUP, SIGTERM or SIGINT); false when the last key was not a monitor's.
bool RunShellOnMonitor();

}  // namespace lintel
