// The delimited-item reader: splits the lines of a text file into comma-separated items, with
// double quotes around an item that holds commas or leading blanks.
#include "lintel/item_reader.h"

#include "lintel/errors.h"

namespace lintel {

namespace {

// Where the next item starts after one that ended at `end`: past its comma, else at the line's end.
std::size_t AfterDelimiter(const Text& line, std::size_t end) {
  std::size_t comma = line.find(',', end);
  return comma == Text::npos ? line.size() : comma + 1;
}

}  // namespace

ItemReader::ItemReader(std::string_view dosPath) : path_(dosPath), lines_(dosPath) {}

Text ItemReader::Next() {
  if (!SkipToItem()) RaiseError(kInputPastEnd, 0, path_ + " has no item left to read");
  return line_[pos_] == '"' ? QuotedItem() : PlainItem();
}

bool ItemReader::HasNext() {
  return SkipToItem();
}

bool ItemReader::SkipToItem() {
  for (;;) {
    if (haveLine_) {
      pos_ = line_.find_first_not_of(' ', pos_);
      if (pos_ != Text::npos) return true;
    }
    if (!lines_.Next(line_)) return false;
    haveLine_ = true;
    pos_ = 0;
  }
}

Text ItemReader::QuotedItem() {
  std::size_t close = line_.find('"', pos_ + 1);
  std::size_t end = close == Text::npos ? line_.size() : close;
  Text item = line_.substr(pos_ + 1, end - pos_ - 1);
  pos_ = close == Text::npos ? line_.size() : AfterDelimiter(line_, close + 1);
  return item;
}

Text ItemReader::PlainItem() {
  std::size_t comma = line_.find(',', pos_);
  std::size_t end = comma == Text::npos ? line_.size() : comma;
  Text item = line_.substr(pos_, end - pos_);
  item.erase(item.find_last_not_of(' ') + 1);
  pos_ = AfterDelimiter(line_, end);
  return item;
}

}  // namespace lintel
