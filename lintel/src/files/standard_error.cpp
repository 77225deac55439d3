// The sysop's line on standard error.
#include "files/standard_error.h"

#include <unistd.h>

#include "lintel/files.h"
#include "lintel/session.h"

namespace lintel {

void WriteStandardErrorLine(std::string_view text) {
  Text line = Session.DoorName.empty() ? Text("Lintel") : Session.DoorName;
  line += ":";
  if (!text.starts_with(' ')) line += ' ';
  line += BlankControlCharacters(text) + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace lintel
