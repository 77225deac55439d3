// Shunner, the lock-out door: the program's entry point hands the run to the framework; --help
// or --version, when it is the only argument, is answered instead.
#include <string_view>

#include "lintel/door.h"
#include "lockout.h"
#include "program_version.h"

namespace {

constexpr std::string_view kUsage = R"(usage: shunner CONFIG-FILE [/N]
       shunner LOCAL
Shunner, the lock-out door. BBS software starts it for a caller with the door configuration
file as its argument (line 1: the drop file's path; line 2: the BBS's name; lines 3 and 4: the
sysop's first and last name); /N, an IRQ number, is ignored. LOCAL is the sysop's test run
without a drop file or a caller. See shunner(1).
)";

}  // namespace

int main(int argc, char** argv) {
  // A door's arguments are the BBS's; only a lone --help, -h or --version is the program's own.
  if (argc == 2 && lintel::AnsweredHelpOrVersion(argv[1], "shunner", kUsage)) return 0;
  return lintel::RunDoor(argc, argv, shunner::ShunnerMain);
}
