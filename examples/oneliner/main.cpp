// The one-liner door: the program's entry point hands the run to the framework.
#include "lintel/door.h"
#include "oneliner.h"

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, oneliner::OnelinerMain);
}
