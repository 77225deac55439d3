// Shunner, the lock-out door: the program's entry point hands the run to the framework.
#include "lintel/door.h"
#include "lockout.h"

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, shunner::ShunnerMain);
}
