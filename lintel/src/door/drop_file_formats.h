// The eleven drop-file formats, and the RLogin connection that stands for one, in one table, shared
// by start-up (which recognises the format by the end of DropFilePath and calls its reader, whose
// failures carry the format's location) and session end (which calls the writer of DropFileType),
// so recognition and write-back cannot drift apart.
#pragma once

#include <string_view>

#include "lintel/session.h"

namespace lintel {

struct DropFileFormat {
  Int16 type;
  // The name DropFilePath ends with; for DORINFOx.DEF the text its last 12 characters contain;
  // for a door server the whole of DropFilePath.
  std::string_view name;
  enum class Match { kEnd, kInLast12, kWhole } match;
  // Where failures of the reader are reported.
  Int16 location;
  void (*read)();
  // nullptr for the formats that are only read (CHAIN.TXT, GTUSER.BBS, DOOR32.SYS, RLOGIN).
  void (*write)();
};

// The first format of the recognition order whose name ends the path; nullptr when none does.
const DropFileFormat* FormatForPath(std::string_view path);

// The format of a DropFileType value; nullptr outside the table (0: no drop file was read).
const DropFileFormat* FormatOfType(Int16 type);

// Runs the format's reader; a run-time failure it raises without a location of its own (a file
// that cannot be read, a number out of range) is reported at the format's location.
void ReadDropFile(const DropFileFormat& format);

}  // namespace lintel
