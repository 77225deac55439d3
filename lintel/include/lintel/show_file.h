// Text files shown to the caller and on the local screen: a file with ANSI cursor movement is
// sent whole as one block, any other file line by line, 21 lines a page with the paging prompt;
// and the Top Ten list that a door names in its bulletin file.
#pragma once

#include "lintel/session.h"

namespace lintel {

// Shows a text file. pauseAtEnd 1 asks PressEnter after it; mode 1 clears the screen first,
// mode 2 sends each line through ShowText (colour-code markup converted), other modes send
// lines as they are. A missing file gives "File not found!".
void ShowFile(const Text& fileName, Int16 pauseAtEnd, Int16 mode);

// Shows the 14-line list named on the first line of DoorFileBase + ".BUL"; ask "Y" asks the
// caller first.
void ShowTopTen(const Text& ask);

}  // namespace lintel
