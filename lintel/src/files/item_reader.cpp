// The delimited-item reader: splits the lines of a text file into comma-separated items, with
// double quotes around an item that holds commas or leading blanks, reading the lines a piece at
// a time.
#include "lintel/item_reader.h"

#include <algorithm>

#include "lintel/errors.h"

namespace lintel {

ItemReader::ItemReader(std::string_view dosPath) : path_(dosPath), lines_(dosPath) {}

Text ItemReader::Next() {
  if (!SkipToItem()) RaiseError(kInputPastEnd, 0, path_ + " has no item left to read");
  return piece_.front() == '"' ? QuotedItem() : PlainItem();
}

bool ItemReader::HasNext() {
  return SkipToItem();
}

bool ItemReader::InLine() {
  while (piece_.empty() && !lineEnds_) lines_.NextPiece(piece_, lineEnds_);
  return !piece_.empty();
}

bool ItemReader::SkipToItem() {
  for (;;) {
    while (InLine()) {
      std::size_t text = piece_.find_first_not_of(' ');
      if (text != std::string_view::npos) {
        piece_.remove_prefix(text);
        return true;
      }
      piece_ = {};
    }
    if (!lines_.NextPiece(piece_, lineEnds_)) return false;
  }
}

bool ItemReader::PassUntil(std::string_view stops, Text* item) {
  while (InLine()) {
    std::size_t stop = piece_.find_first_of(stops);
    std::string_view passed = piece_.substr(0, stop);
    if (item)
      item->append(passed.substr(0, kMaxLineLength - std::min(item->size(), kMaxLineLength)));
    piece_.remove_prefix(passed.size());
    if (stop != std::string_view::npos) return true;
  }
  return false;
}

Text ItemReader::QuotedItem() {
  piece_.remove_prefix(1);
  Text item;
  if (PassUntil("\"", &item)) {
    piece_.remove_prefix(1);
    if (PassUntil(",", nullptr)) piece_.remove_prefix(1);
  }
  return item;
}

Text ItemReader::PlainItem() {
  Text item;
  if (PassUntil(",", &item)) piece_.remove_prefix(1);
  item.erase(item.find_last_not_of(' ') + 1);
  return item;
}

}  // namespace lintel
