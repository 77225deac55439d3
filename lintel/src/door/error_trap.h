// The framework's error trap: runs a procedure and hands any run-time failure to the error
// reporter, which ends the program. RunDoor and EndSession run under it.
#pragma once

#include <new>
#include <stdexcept>

#include "lintel/errors.h"

namespace lintel {

template <typename Procedure>
void WithErrorTrap(Procedure&& procedure) {
  try {
    procedure();
  } catch (const RuntimeError& failure) {
    ReportFailure(failure);
  } catch (const std::bad_alloc&) {
    ReportError(kOutOfMemory, 0);
  } catch (const std::out_of_range& failure) {
    ReportFailure(RuntimeError(kSubscriptOutOfRange, 0, failure.what()));
  } catch (const std::exception& failure) {
    // A failure of the library that has no code of its own still ends the door the same way.
    ReportFailure(RuntimeError(kIllegalFunctionCall, 0, failure.what()));
  }
}

}  // namespace lintel
