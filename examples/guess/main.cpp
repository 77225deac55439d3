// The guessing game: the program's entry point hands the run to the framework.
#include "guess.h"
#include "lintel/door_face.h"

int main(int argc, char** argv) {
  return lintel::door::RunDoor(argc, argv, guess::GuessMain);
}
