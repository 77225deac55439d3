// The serial-link operations on a fake line: opening and closing, sending and reading, DTR,
// and when the carrier-lost notification is raised and its handler run.
#include "lintel/serial_link.h"

#include <functional>
#include <vector>

#include "fakes.h"
#include "lintel/errors.h"

namespace lintel::testing {
namespace {

int handlerRuns = 0;

void CountingHandler() {
  ++handlerRuns;
}

// Raises and services a second notification from inside the first.
void ReenteringHandler() {
  ++handlerRuns;
  RaiseCarrierLost();
  ServiceCarrierLost();
}

void EndingHandler() {
  ++handlerRuns;
  throw DoorExit{0};
}

class SerialLinkTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    handlerRuns = 0;
  }
  void OpenCom(Int16 port = 1) { ComOpen(port, 0, 8, 0, 0, kRtsCts); }
  void Arm(CarrierLostHandler handler = CountingHandler) {
    CarrierLostEvent(handler);
    EnableCarrierLostEvent();
  }
};

TEST_F(SerialLinkTest, OpenAndCloseTheTransportOfThePort) {
  OpenCom(2);
  EXPECT_TRUE(ComIsOpen());
  EXPECT_EQ(line->opens, 1);
  EXPECT_EQ(line->lastPort, 2);
  ComClose();
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->closes, 1);
  ComClose();
  EXPECT_EQ(line->closes, 1);
}

TEST_F(SerialLinkTest, OpeningAnOpenLinkClosesItFirst) {
  OpenCom();
  OpenCom();
  EXPECT_EQ(line->opens, 2);
  EXPECT_EQ(line->closes, 1);
  EXPECT_TRUE(ComIsOpen());
}

TEST_F(SerialLinkTest, PortZeroLeavesTheLinkClosed) {
  OpenCom(0);
  line->incoming = {'x'};
  line->carrier = false;
  Arm();
  ComSendString("hello");
  ComSetDtr(0);
  ComFlush();
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->opens, 0);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->dtrChanges, "");
  EXPECT_EQ(ComCharReady(), 0);
  EXPECT_EQ(ComReadByte(), 0);
  EXPECT_EQ(ComCarrierLost(), 0);
  EXPECT_EQ(ComPollFd(), -1);
  EXPECT_EQ(line->incoming.size(), 1u);
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 0);
}

TEST_F(SerialLinkTest, AFailedOpenLeavesTheLinkClosed) {
  UseTransportFactory([](Int16) -> std::unique_ptr<Transport> { RaiseError(kDeviceUnavailable); });
  EXPECT_THROW(OpenCom(), RuntimeError);
  EXPECT_FALSE(ComIsOpen());
}

TEST_F(SerialLinkTest, SendsBytesInOrderAndReadsThemBack) {
  OpenCom();
  ComSendString("AT");
  ComSendString(std::string("\0\xff\r\n", 4));
  EXPECT_EQ(line->sent, std::string("AT\0\xff\r\n", 6));
  line->incoming = {'A', 0, 255};
  EXPECT_EQ(ComCharReady(), 1);
  EXPECT_EQ(ComReadByte(), 'A');
  EXPECT_EQ(ComReadByte(), 0);
  EXPECT_EQ(ComCharReady(), 1);
  EXPECT_EQ(ComReadByte(), 255);
  EXPECT_EQ(ComCharReady(), 0);
  EXPECT_EQ(ComReadByte(), 0);
}

TEST_F(SerialLinkTest, FlushEmptiesTheReceiveBuffer) {
  OpenCom();
  line->incoming = {'a', 'b'};
  ComFlush();
  EXPECT_EQ(ComCharReady(), 0);
  EXPECT_TRUE(line->incoming.empty());
}

// A drain goes to the transport only while there is a caller to take the bytes.
TEST_F(SerialLinkTest, DrainWaitsOnTheTransportWhileTheCarrierIsThere) {
  ComDrain();  // closed: nothing to wait for
  OpenCom();
  ComDrain();
  EXPECT_EQ(line->drains, 1);
  line->carrier = false;
  ComDrain();
  EXPECT_EQ(line->drains, 1);
}

TEST_F(SerialLinkTest, DtrFollowsComSetDtr) {
  OpenCom();
  ComSetDtr(0);
  EXPECT_FALSE(line->dtr);
  ComSetDtr(1);
  EXPECT_TRUE(line->dtr);
  EXPECT_EQ(line->dtrChanges, "01");
}

TEST_F(SerialLinkTest, CarrierLostFollowsTheLineWhileOpen) {
  OpenCom();
  EXPECT_EQ(ComCarrierLost(), 0);
  line->carrier = false;
  EXPECT_EQ(ComCarrierLost(), 1);
  line->carrier = true;
  EXPECT_EQ(ComCarrierLost(), 0);
  line->carrier = false;
  ComClose();
  EXPECT_EQ(ComCarrierLost(), 0);
}

// Each way the link finds the carrier gone raises the notification; the handler runs only at
// the framework's next step, once.
TEST_F(SerialLinkTest, LostCarrierRaisesTheNotificationForTheNextStep) {
  struct Case {
    const char* name;
    std::function<void()> finding;
  };
  std::vector<Case> cases = {
      {"send", [] { ComSendString("hello"); }},
      {"char ready", [] { EXPECT_EQ(ComCharReady(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSerialLink();
    handlerRuns = 0;
    *line = FakeLine{};
    OpenCom();
    Arm();
    line->carrier = false;
    line->incoming = {'x'};
    c.finding();
    EXPECT_EQ(line->sent, "");
    EXPECT_EQ(handlerRuns, 0);
    ServiceCarrierLost();
    EXPECT_EQ(handlerRuns, 1);
    ServiceCarrierLost();
    EXPECT_EQ(handlerRuns, 1);
  }
}

TEST_F(SerialLinkTest, ServicingWithoutALossRunsNothing) {
  OpenCom();
  Arm();
  ComSendString("fine");
  EXPECT_EQ(ComCharReady(), 0);
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 0);
  EXPECT_EQ(line->sent, "fine");
}

TEST_F(SerialLinkTest, TheHandlerNeverRunsInsideItself) {
  Arm(ReenteringHandler);
  RaiseCarrierLost();
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 1);
  // A loss raised while the handler ran belonged to it; a new one runs the handler again.
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 1);
  RaiseCarrierLost();
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 2);
}

TEST_F(SerialLinkTest, AHandlerThatEndsTheProgramLeavesTheNotificationWorking) {
  Arm(EndingHandler);
  RaiseCarrierLost();
  EXPECT_EQ(ExitCodeOf([] { ServiceCarrierLost(); }), 0);
  RaiseCarrierLost();
  EXPECT_THROW(ServiceCarrierLost(), DoorExit);
  EXPECT_EQ(handlerRuns, 2);
}

TEST_F(SerialLinkTest, ANotificationRaisedWhileDisabledIsDropped) {
  OpenCom();
  CarrierLostEvent(CountingHandler);
  line->carrier = false;
  ComSendString("ATH1\r\n");
  EnableCarrierLostEvent();
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 0);

  ComSendString("again");
  DisableCarrierLostEvent();
  ServiceCarrierLost();
  EnableCarrierLostEvent();
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 0);
}

TEST_F(SerialLinkTest, ARecordedLossCountsAsGoneUntilReset) {
  OpenCom();
  Arm();
  RaiseCarrierLost();
  EXPECT_EQ(ComCarrierLost(), 1);
  ComSendString("bye");
  EXPECT_EQ(line->sent, "");
  OpenCom();
  EXPECT_EQ(ComCarrierLost(), 1);
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 1);
  ResetSerialLink();
  EXPECT_FALSE(ComIsOpen());
  OpenCom();
  EXPECT_EQ(ComCarrierLost(), 0);
  EnableCarrierLostEvent();
  RaiseCarrierLost();
  ServiceCarrierLost();
  EXPECT_EQ(handlerRuns, 1);  // the handler was forgotten
}

}  // namespace
}  // namespace lintel::testing
