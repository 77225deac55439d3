// Placeholder: replaced by the serial link.
#include "lintel/serial_link.h"
namespace lintel {
void ComOpen(Int16, Int16, Int16, Int16, Int32, Int16) {}
void ComClose() {}
void ComSendString(std::string_view) {}
Int16 ComReadByte() { return 0; }
Int16 ComCharReady() { return 0; }
void ComFlush() {}
Int16 ComCarrierLost() { return 0; }
void ComSetDtr(Int16) {}
bool ComIsOpen() { return false; }
int ComPollFd() { return -1; }
void CarrierLostEvent(CarrierLostHandler) {}
void EnableCarrierLostEvent() {}
void DisableCarrierLostEvent() {}
void RaiseCarrierLost() {}
void ServiceCarrierLost() {}
void ResetSerialLink() {}
}  // namespace lintel
