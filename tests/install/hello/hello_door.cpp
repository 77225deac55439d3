// The hello door: it greets the caller by first name and goes back to the BBS.
#include "hello_door.h"

#include <lintel/door.h>
#include <lintel/output.h>
#include <lintel/screen_control.h>
#include <lintel/session.h>

void HelloMain() {
  lintel::Session.DoorName = "Hello";
  lintel::Session.DoorVersion = " v1.00";
  lintel::Session.IdleLimit = 240;
  lintel::StartUp();
  lintel::CloseConfigFile();
  lintel::ClearScreen(0);
  lintel::ShowText("Hello, " + lintel::Session.FirstName + "!", 14, 0, 0, 0, 12, 1, 1, 1, 0);
  lintel::EndSession("N");
}
