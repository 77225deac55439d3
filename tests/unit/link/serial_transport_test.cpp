// The serial-device transport on a pseudo-terminal (a device without modem lines): raw mode
// while open, the settings put back on close without a hang-up, the caller's hang-up as a lost
// carrier, and the errors of devices that cannot be used. The raw-mode settings have a table.
#include "link/serial_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "lintel/errors.h"
#include "timed_read.h"

namespace lintel {
namespace {

class SerialTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    device_ = name;
    // The settings a BBS might leave: cooked mode, hang-up on close, 19200 bit/s. (A
    // pseudo-terminal keeps 8 data bits without parity whatever it is told.)
    termios found{};
    ASSERT_EQ(tcgetattr(slave_, &found), 0);
    found.c_cflag |= HUPCL;
    cfsetspeed(&found, B19200);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &found), 0);
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
    ASSERT_NE(found_.c_cflag & HUPCL, 0u);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  termios Current() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }
  // Waits until the door's side has input (the terminal moves bytes over asynchronously).
  static void AwaitInput(const SerialTransport& door) {
    pollfd entry{door.PollFd(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  termios found_{};
};

TEST_F(SerialTransportTest, RawWhileOpenAndPutBackWithoutHangUpOnClose) {
  {
    SerialTransport door(device_);
    termios raw = Current();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
    constexpr tcflag_t kFormat = CSIZE | PARENB | PARODD | CSTOPB;
    EXPECT_EQ(raw.c_cflag & kFormat, found_.c_cflag & kFormat);
    EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B19200));
  }
  termios back = Current();
  EXPECT_EQ(back.c_iflag, found_.c_iflag);
  EXPECT_EQ(back.c_oflag, found_.c_oflag);
  EXPECT_EQ(back.c_lflag, found_.c_lflag);
  EXPECT_EQ(back.c_cflag, found_.c_cflag & ~HUPCL);
  EXPECT_EQ(back.c_cc[VMIN], found_.c_cc[VMIN]);
  EXPECT_EQ(cfgetispeed(&back), cfgetispeed(&found_));
}

TEST_F(SerialTransportTest, CarriesBytesUnchangedBothWays) {
  SerialTransport door(device_);
  EXPECT_FALSE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), -1);
  ASSERT_TRUE(door.Send("a\nb"));
  char got[8] = {};
  ASSERT_EQ(testing::ReadWithin(master_, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "a\nb");
  Write("\r\x03x");
  AwaitInput(door);
  EXPECT_TRUE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), '\r');
  EXPECT_EQ(door.ReadByte(), 3);
  EXPECT_EQ(door.ReadByte(), 'x');
  EXPECT_EQ(door.ReadByte(), -1);
  EXPECT_TRUE(door.CarrierPresent());
}

TEST_F(SerialTransportTest, FlushDiscardsReceivedBytes) {
  SerialTransport door(device_);
  Write("junk");
  AwaitInput(door);
  door.Flush();
  EXPECT_FALSE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), -1);
}

TEST_F(SerialTransportTest, TheOtherSideHangingUpIsALostCarrier) {
  SerialTransport door(device_);
  close(master_);
  master_ = -1;
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
  EXPECT_EQ(door.ReadByte(), -1);
}

// Nobody reads the other side: the terminal's buffer fills, and once no byte has gone out for
// the stall limit the send gives up and the carrier counts as gone.
TEST_F(SerialTransportTest, ASendNobodyReadsGivesUpAsALostCarrier) {
  SerialTransport door(device_, 50);
  EXPECT_FALSE(door.Send(std::string(1 << 20, 'x')));
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
}

TEST_F(SerialTransportTest, DroppingDtrWithoutModemLinesClosesTheDevice) {
  SerialTransport door(device_);
  door.SetDtr(false);
  EXPECT_EQ(door.PollFd(), -1);
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_FALSE(door.Send("x"));
  EXPECT_EQ(Current().c_lflag, found_.c_lflag);
  door.SetDtr(true);
  EXPECT_FALSE(door.CarrierPresent());
}

TEST(SerialTransportOpen, ADeviceThatCannotBeUsedRaisesItsError) {
  struct Case {
    const char* device;
    Int16 code;
  } cases[] = {
      {"/nonexistent/ttyS9", kFileNotFound}, {"/dev/null", kDeviceIoError},  // not a terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    try {
      SerialTransport door(c.device);
      ADD_FAILURE() << "opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_NE(std::string(error.what()).find(c.device), std::string::npos) << error.what();
    }
  }
}

// What raw mode keeps and changes, for a device with and without modem lines.
TEST(SerialTransportSettings, RawModeKeepsSpeedAndFormat) {
  struct Case {
    bool modemLines;
    tcflag_t clocalFound;
    tcflag_t clocalExpected;
  } cases[] = {
      {true, CLOCAL, 0},
      {true, 0, 0},
      {false, CLOCAL, CLOCAL},
      {false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "modem lines " << c.modemLines << ", clocal " << c.clocalFound);
    termios found{};
    found.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP;
    found.c_oflag = OPOST | ONLCR;
    found.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    found.c_cflag = CS7 | PARENB | PARODD | CSTOPB | HUPCL | c.clocalFound;
    cfsetspeed(&found, B2400);
    termios raw = RawSettings(found, c.modemLines);
    EXPECT_EQ(raw.c_iflag, 0u);
    EXPECT_EQ(raw.c_oflag, static_cast<tcflag_t>(ONLCR));  // inert without OPOST
    EXPECT_EQ(raw.c_lflag, 0u);
    EXPECT_EQ(
        raw.c_cflag & ~CBAUD,
        static_cast<tcflag_t>(CS7 | PARENB | PARODD | CSTOPB | CREAD | CRTSCTS) | c.clocalExpected);
    EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
}

}  // namespace
}  // namespace lintel
