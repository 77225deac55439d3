// The one session record of the run.
#include "lintel/session.h"

namespace lintel {

SessionRecord Session;

void ResetSession() {
  Session = SessionRecord{};
}

}  // namespace lintel
