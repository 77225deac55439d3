// lintel-monitor: the sysop's node monitor. Alone it lists the running doors; with a node
// number it attaches to that node's door.
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "attach_view.h"
#include "node_list.h"
#include "platform/monitor_socket.h"

namespace {

int Usage() {
  std::cerr << "usage: lintel-monitor [NODE]\n"
               "  alone: lists the running doors; NODE: attaches to that node's door "
               "(Ctrl-] detaches)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Names are shown in the terminal's character set.
  std::setlocale(LC_CTYPE, "");
  // A door that goes away while a key is sent is reported, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 1) return lintel::monitor::ListNodes(std::cout, std::cerr);
  if (argc != 2) return Usage();
  std::string arg = argv[1];
  std::optional<int> node = lintel::monitor::NodeNumberOf(arg);
  if (!node) return Usage();
  return lintel::monitor::AttachToNode(*node, std::cout, std::cerr);
}
