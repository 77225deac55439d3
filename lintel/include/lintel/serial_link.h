// The serial-link operations through which every byte to and from the caller goes, and the
// carrier-lost notification. The link only records a lost carrier; the framework runs the
// handler at its next step (ServiceCarrierLost), never inside these operations.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

constexpr Int16 kRtsCts = 2;

// Opens the link to the caller on `port` (1-4 are COM1-COM4; 0 leaves the link closed).
// Speed 0 leaves speed and line settings as the BBS set them; DTR and RTS are raised.
void ComOpen(Int16 port, Int16 irq, Int16 dataBits, Int16 parity, Int32 speed, Int16 flowControl);
// Puts back what ComOpen changed, DTR as last set, so the call stays up. No-op when closed.
void ComClose();
// Sends the bytes in order; stops and raises the notification when the carrier is gone.
void ComSendString(std::string_view text);
// The next received byte, or 0 when none waits.
Int16 ComReadByte();
// The next received byte, a NUL among them, or nothing when none waits (ComReadByte gives 0 for
// both).
std::optional<std::uint8_t> ComTakeByte();
// 1 when a received byte waits, else 0; raises the notification when the carrier is gone.
Int16 ComCharReady();
// Gives a byte taken with ComTakeByte back: the next read takes it first. One byte at most.
void ComPutBack(std::uint8_t byte);
// Empties the receive buffer.
void ComFlush();
// Waits until the caller's side has taken every byte sent, a few seconds at most; at once when
// the link is closed or the carrier gone.
void ComDrain();
// 1 when the link is open and the carrier is gone, else 0.
Int16 ComCarrierLost();
// Raises (1) or drops (0) DTR.
void ComSetDtr(Int16 on);
// Whether the link is open.
bool ComIsOpen();
// The descriptor to poll for received bytes, or -1.
int ComPollFd();
// When the caller last sent a byte, as SecondsOfDay gives it; before the first byte, when the
// link was first opened (a reset's reopening does not count); nothing while it never was.
std::optional<Int32> ComLastReceived();

// The signals that count as a carrier loss: a hang-up, a request to stop, an interrupt.
inline constexpr int kHangUpSignals[] = {SIGHUP, SIGTERM, SIGINT};

// The carrier-lost notification.
using CarrierLostHandler = void (*)();
void CarrierLostEvent(CarrierLostHandler handler);
void EnableCarrierLostEvent();
void DisableCarrierLostEvent();
// Records a lost carrier (the link, and SIGHUP, SIGTERM or SIGINT, call this).
void RaiseCarrierLost();
// Whether a lost carrier was recorded; a send waiting for the caller to take bytes gives up on
// it, so that a hang-up signal is never stuck behind a caller who does not read.
bool CarrierLossRecorded();
// Whether a notification waits for the framework's next step: the door's waits (Delay, the
// local-key wait) end at once while one does, so that no wait outlasts a hang-up signal.
bool CarrierLostPending();
// The framework's next step: runs the handler once when the notification was raised while
// enabled. No second notification is handled while the handler runs.
void ServiceCarrierLost();
// ComSendString, then the framework's next step: the way the output routines send, so that a
// caller who hung up during the send is handled at once.
void SendToCaller(std::string_view bytes);

// The reset of a long pause: ComClose, `pauseSeconds` of Delay, then ComOpen with the same
// arguments. A link on a descriptor the BBS handed down (stdio, fd:N, telnet:N) is paused and
// resumed as it was instead, never closed.
void ComReset(Int16 port, Int16 irq, Int16 dataBits, Int16 parity, Int32 speed, Int16 flowControl,
              Int16 pauseSeconds);

// Closes the link and forgets the notification state (program start, tests).
void ResetSerialLink();

}  // namespace lintel
