// Delimited items of a small text file, as a door's own settings files hold them ("sysop.cfg"):
// items are separated by commas or line ends, and an item may be quoted to hold commas.
#pragma once

#include <cstddef>
#include <string_view>

#include "lintel/files.h"
#include "lintel/session.h"

namespace lintel {

// Reads one item after another from a text file. Before an item, blanks and line ends are
// skipped. An item that starts with a double quote runs to the closing quote (or the end of the
// line), and whatever follows it up to the next comma is dropped; any other item ends at the next
// comma or the end of the line, with trailing blanks removed. So the line `C,WARN.ANS` and the
// two lines `C` and `WARN.ANS` both give the items C and WARN.ANS.
class ItemReader {
 public:
  // Opens the file; a missing file raises 53.
  explicit ItemReader(std::string_view dosPath);
  // The next item; reading past the last one raises 62 "Input Past End".
  Text Next();
  // Whether another item follows, for a file whose last items may be left out.
  bool HasNext();

 private:
  // Moves to the first character of the next item; false at the end of the file.
  bool SkipToItem();
  Text QuotedItem();
  Text PlainItem();

  Text path_;  // as the door named it, for the failure's detail
  LineReader lines_;
  Text line_;
  std::size_t pos_ = 0;
  bool haveLine_ = false;
};

}  // namespace lintel
