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
// two lines `C` and `WARN.ANS` both give the items C and WARN.ANS. An item longer than a text
// can be is cut to kMaxLineLength bytes; the file is read a piece at a time, so a line of any
// length takes little memory.
class ItemReader {
 public:
  // Opens the file; a missing file raises 53.
  explicit ItemReader(std::string_view dosPath);
  // The next item; reading past the last one raises 62 "Input Past End".
  Text Next();
  // Whether another item follows, for a file whose last items may be left out.
  bool HasNext();

 private:
  // Whether the current line holds another byte, at the front of piece_.
  bool InLine();
  // Moves to the first character of the next item; false at the end of the file.
  bool SkipToItem();
  // Moves up to the first of `stops` on the line (true, left in place) or to the line's end
  // (false), keeping what it passed in `item` as far as a text reaches.
  bool PassUntil(std::string_view stops, Text* item);
  Text QuotedItem();
  Text PlainItem();

  Text path_;  // as the door named it, for the failure's detail
  LineReader lines_;
  std::string_view piece_;  // the rest of the piece being read
  bool lineEnds_ = true;    // the line ends after piece_
};

}  // namespace lintel
