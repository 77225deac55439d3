// Placeholder: replaced by the transports.
#include "lintel/transport.h"
#include "lintel/errors.h"
namespace lintel {
std::unique_ptr<Transport> OpenTransport(Int16) { RaiseError(kDeviceUnavailable); }
void UseTransportFactory(TransportFactory) {}
bool LinkUsesStdio() { return false; }
}  // namespace lintel
