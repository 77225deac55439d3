// The hello door's program: the framework runs its procedure.
#include <lintel/door.h>

#include "hello_door.h"

int main(int argc, char** argv) {
  return lintel::RunDoor(argc, argv, HelloMain);
}
