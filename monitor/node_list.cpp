// The list of the running doors: each socket of the run directory asked for its status, in node
// order.
#include "node_list.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "monitor_client.h"
#include "platform/monitor_socket.h"

namespace lintel::monitor {

namespace {

// The seconds are padded to two digits: 125 gives "2:05", and 3600 gives "60:00", as there is no
// hours part.
std::string Minutes(int seconds) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// The heading and the rows share this format, which keeps the columns aligned. Door and caller are
// both padded and cut, to 20 and 25 characters; the other columns are only padded, so a longer
// value pushes the rest of its line to the right.
std::string Row(const std::string& node, const std::string& door, const std::string& caller,
                const std::string& left, const std::string& idle, const std::string& monitor) {
  char text[160];
  std::snprintf(text, sizeof(text), "%4s  %-20.20s  %-25.25s  %5s  %6s  %s", node.c_str(),
                door.c_str(), caller.c_str(), left.c_str(), idle.c_str(), monitor.c_str());
  return text;
}

}  // namespace

int ListNodes(std::ostream& out, std::ostream& err) {
  std::string directory = RunDirectory();
  std::error_code failure;
  // Directory entries come in no particular order; the maps sort them by node number.
  std::map<int, NodeStatus> running;
  std::map<int, std::string> problems;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::optional<int> node = NodeOfSocketName(entry.path().filename().string());
    if (!node) continue;
    // Each pass closes its connection before the next one opens. The doors are asked one after
    // another, so a silent one holds up the list for the whole status wait.
    MonitorConnection connection(*node);
    if (!connection.Connected()) continue;  // a dead door's socket
    std::string error;
    if (std::optional<NodeStatus> status = ReadStatus(connection, *node, error))
      running[*node] = *status;
    else
      problems[*node] = error;
  }
  // A run directory that does not exist yet counts as no doors running, not as a failure.
  if (failure && failure != std::errc::no_such_file_or_directory) {
    err << "lintel-monitor: " << directory << ": " << failure.message() << "\n";
    return 1;
  }
  if (running.empty() && problems.empty()) {
    out << "No doors are running (" << directory << ").\n";
    return 0;
  }
  out << Row("Node", "Door", "Caller", "Left", "Idle", "Monitor") << "\n";
  for (const auto& [node, status] : running)
    out << Row(std::to_string(node), status.door, status.caller, std::to_string(status.minutesLeft),
               Minutes(status.idleSeconds), status.attached > 0 ? "attached" : "-")
        << "\n";
  // Doors that gave no usable status go to `err` after the table, and the exit status stays 0.
  for (const auto& [node, error] : problems) err << "lintel-monitor: " << error << "\n";
  return 0;
}

}  // namespace lintel::monitor
