// The list of the running doors: each socket of the run directory asked for its status, in node
// order, the names shown as their code page 437 glyphs in the terminal's character set.
#include "node_list.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "monitor/monitor_socket.h"
#include "monitor_client.h"
#include "session/cp437.h"

namespace lintel::monitor {

namespace {

// Widths that hold every value: node -32768, minutes left -32768, idle 1439:59.
constexpr int kNodeWidth = 6;
constexpr int kDoorWidth = 20;
constexpr int kCallerWidth = 25;
constexpr int kLeftWidth = 6;
constexpr int kIdleWidth = 7;

std::string Minutes(int seconds) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// A name as a column: cut or filled with blanks to `width` characters in the code page, then in
// the terminal's character set, where one character may take several bytes.
std::string NameColumn(std::string name, int width) {
  name.resize(static_cast<std::size_t>(width), ' ');
  return Cp437TextInLocale(name);
}

std::string Row(const std::string& node, const std::string& door, const std::string& caller,
                const std::string& left, const std::string& idle, const std::string& monitor) {
  char text[64];
  std::snprintf(text, sizeof(text), "%*s  ", kNodeWidth, node.c_str());
  std::string row = text + NameColumn(door, kDoorWidth) + "  " + NameColumn(caller, kCallerWidth);
  std::snprintf(text, sizeof(text), "  %*s  %*s  ", kLeftWidth, left.c_str(), kIdleWidth,
                idle.c_str());
  return row + text + monitor;
}

}  // namespace

int ListNodes(std::ostream& out, std::ostream& err) {
  std::string directory = RunDirectory();
  if (std::string refusal = RunDirectoryRefusal(directory); !refusal.empty()) {
    err << "lintel-monitor: " << refusal << "\n";
    return 1;
  }
  std::error_code failure;
  std::map<int, NodeStatus> running;
  std::map<int, std::string> problems;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::optional<int> node = NodeOfSocketName(entry.path().filename().string());
    if (!node) continue;
    MonitorConnection connection(*node);
    std::string error = connection.error();
    if (connection.Connected()) {
      if (std::optional<NodeStatus> status = ReadStatus(connection, *node, error)) {
        running[*node] = *status;
        continue;
      }
    } else if (connection.NoDoor()) {
      continue;  // a dead door's socket
    }
    problems[*node] = error;
  }
  if (failure && failure != std::errc::no_such_file_or_directory) {
    err << "lintel-monitor: " << directory << ": " << failure.message() << "\n";
    return 1;
  }
  if (running.empty() && problems.empty()) {
    out << "No doors are running (" << directory << ").\n";
    return 0;
  }
  if (!running.empty()) out << Row("Node", "Door", "Caller", "Left", "Idle", "Monitor") << "\n";
  for (const auto& [node, status] : running)
    out << Row(std::to_string(node), status.door, status.caller, std::to_string(status.minutesLeft),
               Minutes(status.idleSeconds), status.attached > 0 ? "attached" : "-")
        << "\n";
  for (const auto& [node, error] : problems) err << "lintel-monitor: " << error << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace lintel::monitor
