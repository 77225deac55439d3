// A door of the end-to-end tests that catches everything, as a careless door does: it asks for
// guesses in a loop whose catch (...) swallows whatever an input throws, the session's end
// included, and appends a line to "door.log" for each input that ended so and once it carries
// on past the loop.
#include <fstream>

#include "lintel/door_face.h"

namespace {

void SwallowingMain() {
  using namespace lintel::door;
  Start({.name = "Swallower", .version = "1.00", .fileBase = "SWALLOW"});
  std::ofstream log("door.log");
  for (int guess = 0; guess < 1000; ++guess) {
    try {
      Ask("Your guess? ", {.maxLength = 3});
    } catch (...) {
      log << "swallowed\n" << std::flush;
    }
  }
  log << "carried on\n" << std::flush;
  Show("Still there?", {.newline = true});
  log << "talked to nobody\n" << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, SwallowingMain);
}
