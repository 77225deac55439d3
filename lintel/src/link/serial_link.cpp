// The serial-link operations over the open transport, the escape-sequence filter on its received
// bytes that lives as long as it, and the carrier-lost notification. The notification's flags are
// sig_atomic_t because SIGHUP and SIGTERM raise it from a signal handler; the handler itself only
// ever runs from ServiceCarrierLost, on the door's own thread.
#include "lintel/serial_link.h"

#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "link/caller_keys.h"
#include "lintel/clock.h"
#include "lintel/transport.h"
#include "os/hang_up_watch.h"

namespace lintel {

namespace {

std::unique_ptr<Transport> linkTransport;
CallerKeyFilter linkKeys;
std::optional<std::uint8_t> putBack;  // read, and to be read again first

CarrierLostHandler handler = nullptr;
volatile std::sig_atomic_t enabled = 0;
volatile std::sig_atomic_t raised = 0;
volatile std::sig_atomic_t handlerRunning = 0;
// Set by RaiseCarrierLost: from then on the carrier counts as gone whatever the line says.
volatile std::sig_atomic_t lossRecorded = 0;
// The time of day of the caller's last byte, or of the link's first opening before one came.
std::optional<Int32> lastReceived;

// Records the notification; dropped while disabled or while the handler already runs.
void NoteCarrierLost() {
  if (enabled && !handlerRunning) raised = 1;
}

bool CarrierGone() {
  return CarrierLossRecorded() || !linkTransport->CarrierPresent();
}

// The clock's sleeps and the descriptor waits end on the caller's hang-up through these answers,
// installed before the program's first instruction.
[[maybe_unused]] const bool hangUpWatched =
    (WatchForHangUp({kHangUpSignals, CarrierLostPending, CarrierLossRecorded, ComPollFd,
                     [] { ComCharReady(); }}),
     true);

}  // namespace

void ComOpen(Int16 port, Int16 /*irq*/, Int16 /*dataBits*/, Int16 /*parity*/, Int32 /*speed*/,
             Int16 /*flowControl*/) {
  // Opening the transport raises DTR and RTS, keeps the line settings as found and uses RTS/CTS
  // flow control.
  ComClose();
  if (port == 0) return;
  linkTransport = OpenTransport(port);
  if (!lastReceived) lastReceived = SecondsOfDay();
}

void ComClose() {
  linkTransport.reset();
  linkKeys = CallerKeyFilter{};
  putBack.reset();
}

void ComReset(Int16 port, Int16 irq, Int16 dataBits, Int16 parity, Int32 speed, Int16 flowControl,
              Int16 pauseSeconds) {
  std::unique_ptr<Transport> paused;
  if (linkTransport && !linkTransport->ReopensOnReset()) paused = std::move(linkTransport);
  ComClose();
  Delay(pauseSeconds);
  if (paused)
    linkTransport = std::move(paused);
  else
    ComOpen(port, irq, dataBits, parity, speed, flowControl);
}

void ComSendString(std::string_view text) {
  if (!linkTransport) return;
  if (CarrierGone() || !linkTransport->Send(text)) NoteCarrierLost();
}

Int16 ComReadByte() {
  return ComTakeByte().value_or(0);
}

std::optional<std::uint8_t> ComTakeByte() {
  if (!linkTransport) return std::nullopt;
  if (putBack) return std::exchange(putBack, std::nullopt);
  int byte = linkTransport->ReadByte();
  if (byte < 0) return std::nullopt;
  lastReceived = SecondsOfDay();
  return static_cast<std::uint8_t>(byte);
}

Int16 ComCharReady() {
  if (!linkTransport) return 0;
  if (CarrierGone()) {
    NoteCarrierLost();
    return 0;
  }
  return putBack || linkTransport->ByteWaiting() ? 1 : 0;
}

void ComPutBack(std::uint8_t byte) {
  if (linkTransport) putBack = byte;
}

void ComFlush() {
  putBack.reset();
  if (linkTransport) linkTransport->Flush();
}

void ComDrain() {
  if (linkTransport && !CarrierGone()) linkTransport->Drain();
}

Int16 ComCarrierLost() {
  return linkTransport && CarrierGone() ? 1 : 0;
}

void ComSetDtr(Int16 on) {
  if (linkTransport) linkTransport->SetDtr(on != 0);
}

bool ComIsOpen() {
  return linkTransport != nullptr;
}

int ComPollFd() {
  return linkTransport ? linkTransport->PollFd() : -1;
}

CallerKeyFilter& LinkKeys() {
  return linkKeys;
}

void CarrierLostEvent(CarrierLostHandler newHandler) {
  handler = newHandler;
}

void EnableCarrierLostEvent() {
  enabled = 1;
}

// A notification raised before the disable is dropped with it.
void DisableCarrierLostEvent() {
  enabled = 0;
  raised = 0;
}

void RaiseCarrierLost() {
  lossRecorded = 1;
  NoteCarrierLost();
}

bool CarrierLossRecorded() {
  return lossRecorded != 0;
}

bool CarrierLostPending() {
  return raised && enabled && !handlerRunning;
}

void ServiceCarrierLost() {
  if (!raised || !enabled || handlerRunning || !handler) return;
  raised = 0;
  struct Running {
    Running() { handlerRunning = 1; }
    ~Running() { handlerRunning = 0; }
  } running;
  handler();
}

void SendToCaller(std::string_view bytes) {
  ComSendString(bytes);
  ServiceCarrierLost();
}

void ResetSerialLink() {
  ComClose();
  handler = nullptr;
  enabled = 0;
  raised = 0;
  handlerRunning = 0;
  lossRecorded = 0;
  lastReceived.reset();
}

std::optional<Int32> ComLastReceived() {
  return lastReceived;
}

}  // namespace lintel
