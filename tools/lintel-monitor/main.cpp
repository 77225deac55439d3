// lintel-monitor: the sysop's node monitor. Alone it lists the running doors; with a node
// number it attaches to that node's door; --help and --version say what it is.
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "attach_view.h"
#include "monitor/monitor_socket.h"
#include "node_list.h"
#include "program_version.h"

namespace {

constexpr const char* kUsage =
    "usage: lintel-monitor [NODE]\n"
    "  alone: lists the running doors; NODE: attaches to that node's door "
    "(Ctrl-] detaches)\n"
    "  -h, --help: this text; --version: the version\n";

// A command line it cannot take: what is wrong, and the usage, on standard error.
int Usage(const std::string& what) {
  std::cerr << "lintel-monitor: " << what << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Names are shown in the terminal's character set.
  std::setlocale(LC_CTYPE, "");
  // A door that goes away while a key is sent is reported, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 1) return lintel::monitor::ListNodes(std::cout, std::cerr);
  if (argc > 2)
    return Usage("one node number at most, not " + std::to_string(argc - 1) + " arguments");
  std::string arg = argv[1];
  if (lintel::AnsweredHelpOrVersion(arg, "lintel-monitor", kUsage)) return 0;
  std::optional<int> node = lintel::monitor::NodeNumberOf(arg);
  if (!node) return Usage("not a node number: " + arg);
  return lintel::monitor::AttachToNode(*node, std::cout, std::cerr);
}
