// The fixtures of Lintel's own tests, read from the tests/fixtures directory that their build
// names.
#include <fstream>
#include <sstream>

#include "fakes.h"

namespace lintel::testing {

std::filesystem::path FixturePath(const std::string& relative) {
  return std::filesystem::path(LINTEL_FIXTURES) / relative;
}

std::string ReadFixture(const std::string& relative) {
  std::ifstream in(FixturePath(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace lintel::testing
