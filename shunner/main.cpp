// Shunner, the lock-out door (placeholder until the door's procedure lands).
#include "lintel/door.h"

int main() { return 0; }
