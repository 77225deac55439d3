// A door of the end-to-end tests that goes on without a caller who hung up
// (HangupEndsSession 0), as a door that keeps its own work going does: it asks for a line
// again and again, and appends a line to "inputs.log" for each input that returns while the
// caller is gone.
#include <fstream>

#include "lintel/door.h"
#include "lintel/input.h"
#include "lintel/session.h"

namespace {

void GoesOnMain() {
  using namespace lintel;
  Session.DoorName = "Goes on";
  Session.DoorVersion = " v1.00";
  Session.IdleLimit = 240;
  StartUp();
  CloseConfigFile();
  Session.HangupEndsSession = 0;
  std::ofstream log("inputs.log");
  for (;;) {
    GetInput(0, 0, 10, 0, 1, "Line? ", 0, 0, 1);
    if (Session.CarrierGone == 1) log << "caller gone\n" << std::flush;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, GoesOnMain);
}
