// The UTF-8 encoder and decoder by tables of bytes both ways, malformed input among them; the
// UTF-8 layer over a socket pair with sequences split between reads; LINTEL_CHARSET choosing it
// outside the telnet layer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fakes.h"
#include "link/fd_transport.h"
#include "link/telnet_codec.h"
#include "link/utf8_codec.h"
#include "link/utf8_transport.h"
#include "lintel/errors.h"
#include "lintel/transport.h"
#include "scoped_env.h"
#include "timed_read.h"

namespace lintel {
namespace {

using namespace std::string_literals;
using testing::ScopedEnv;

std::string Decode(std::string_view received) {
  Utf8Decoder decoder;
  std::string data;
  for (char c : received) {
    if (auto byte = decoder.Feed(static_cast<unsigned char>(c))) data += static_cast<char>(*byte);
  }
  return data;
}

// Every byte 0-255 in order.
std::string AllBytes() {
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  return all;
}

TEST(Utf8Codec, EncodesTheHighHalfAsTheCharactersTheCodePageShows) {
  struct Case {
    std::string text;
    std::string sent;
  } cases[] = {
      {"", ""},
      // control codes and ASCII as they are, not their glyphs: escape sequences, line ends, bell
      {"plain\r\n\x1b[1;31mred\x07\x08\x7f", "plain\r\n\x1b[1;31mred\x07\x08\x7f"},
      {"\0\x01\x1a\x1f"s, "\0\x01\x1a\x1f"s},
      // box drawing, blocks, accented letters, Greek, the last code (no-break space)
      {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},
      {"\xb3\xc4\xda\xd9", "\u2502\u2500\u250c\u2518"},
      {"\xb0\xb1\xb2\xdb\xdf", "\u2591\u2592\u2593\u2588\u2580"},
      {"\x80\x81\x82\xa5", "\u00c7\u00fc\u00e9\u00d1"},
      {"\xe0\xe1\xe3\xf8", "\u03b1\u00df\u03c0\u00b0"},
      {"\x9e\xff", "\u20a7\u00a0"},
      {"a\xc4z", "a\u2500z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Encode(c.text), c.sent) << ::testing::PrintToString(c.text);
  }
}

TEST(Utf8Codec, DecodesWhatTheCallerTypesToCodePageBytes) {
  struct Case {
    std::string received;
    std::string data;
  } cases[] = {
      {"", ""},
      {"abc\r\x1b[A\x7f\0"s, "abc\r\x1b[A\x7f\0"s},
      {"\u00c7\u00e9\u00d1", "\x80\x82\xa5"},
      {"\u2554\u2550\u2557\u2588", "\xc9\xcd\xbb\xdb"},
      {"\u00df\u03c0\u00a0", "\xe1\xe3\xff"},
      // characters the code page lacks are dropped: euro sign, a smiley outside the BMP, a
      // character outside Latin-1, the glyphs of control codes and of 127
      {"a\u20acb", "ab"},
      {"\U0001F600x", "x"},
      {"\u0151", ""},
      {"\u263a\u2022\u266a\u2302", ""},
      // malformed: a sequence cut short by another byte drops the sequence, not the byte
      {"\xc3"
       "A",
       "A"},
      {"\xe2\x95"
       "A",
       "A"},
      {"\xf0\x9f\x98"
       "A",
       "A"},
      {"\xc3\xc3\x87", "\x80"},
      {"\xe2\x95\xc3\x87", "\x80"},
      {"\xc3\r", "\r"},
      // lone continuation bytes
      {"\x80", ""},
      {"a\x80\xbf"
       "b",
       "ab"},
      // overlong forms of '/', of U+00C7 and of U+FFFF
      {"\xc0\xaf\xc1\xbf", ""},
      {"\xe0\x83\x87"
       "z",
       "z"},
      {"\xf0\x8f\xbf\xbf", ""},
      // surrogates, and beyond U+10FFFF
      {"\xed\xa0\x80\xed\xbf\xbf"
       "x",
       "x"},
      {"\xf4\x90\x80\x80\xf5\x80\x80\x80", ""},
      // bytes never in UTF-8
      {"\xfe\xff"
       "q",
       "q"},
      // truncated at the end: waits, then nothing
      {"ok\xe2\x95", "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.received), c.data) << ::testing::PrintToString(c.received);
  }
}

// Every code decodes back from its encoding: the code page has no character twice.
TEST(Utf8Codec, EveryCodeSurvivesTheRoundTrip) {
  EXPECT_EQ(Decode(Utf8Encode(AllBytes())), AllBytes());
}

TEST(Utf8Codec, ResetForgetsASequenceBegun) {
  Utf8Decoder decoder;
  EXPECT_EQ(decoder.Feed(0xC3), std::nullopt);
  decoder.Reset();
  EXPECT_EQ(decoder.Feed(0x87), std::nullopt);
  EXPECT_EQ(decoder.Feed('A'), 'A');
}

class Utf8Link : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerReceives() {
    char got[256];
    ssize_t count = testing::ReadWithin(fds_[1], got, sizeof got);
    return count > 0 ? std::string(got, static_cast<std::size_t>(count)) : "";
  }
  // Everything the door can read now.
  static std::string DoorReads(Transport& door) {
    std::string data;
    while (door.ByteWaiting()) data += static_cast<char>(door.ReadByte());
    return data;
  }
  std::unique_ptr<Transport> Plain() { return std::make_unique<FdTransport>(fds_[0], fds_[0]); }
  int fds_[2];
};

TEST_F(Utf8Link, SendsUtf8AndReadsCodePageBytes) {
  Utf8Transport door(Plain());
  EXPECT_EQ(door.PollFd(), fds_[0]);
  EXPECT_FALSE(door.ReopensOnReset());
  ASSERT_TRUE(door.Send("\xda\xc4\xbf\r\n"));
  EXPECT_EQ(CallerReceives(), "\u250c\u2500\u2510\r\n");

  CallerSends("\u00e9\u20ac\xc3z");
  EXPECT_TRUE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), 0x82);
  EXPECT_EQ(door.ReadByte(), 'z');
  EXPECT_EQ(door.ReadByte(), -1);

  // Flush drops a sequence begun along with the bytes waiting
  CallerSends("yy\xc3");
  EXPECT_TRUE(door.ByteWaiting());
  door.Flush();
  CallerSends("\x87!");
  EXPECT_EQ(DoorReads(door), "!");

  EXPECT_TRUE(door.CarrierPresent());
  door.SetDtr(false);
  EXPECT_FALSE(door.CarrierPresent());
}

// A text split between two reads at every point reads as it does whole.
TEST_F(Utf8Link, JoinsASequenceSplitBetweenReads) {
  Utf8Transport door(Plain());
  const std::string typed =
      "a\u00c7\u2554\U0001F600\u00e9\xc3"
      "b";
  const std::string expected =
      "a\x80\xc9\x82"
      "b";
  for (std::size_t split = 0; split <= typed.size(); ++split) {
    SCOPED_TRACE(split);
    CallerSends(typed.substr(0, split));
    std::string data = DoorReads(door);
    CallerSends(typed.substr(split));
    EXPECT_EQ(data + DoorReads(door), expected);
  }
}

TEST(Utf8Transport, AMegabyteGoesOutInOneSend) {
  // The other end would block a second write of a megabyte left unread, so a fake counts.
  auto seen = std::make_shared<testing::FakeLine>();
  Utf8Transport door(std::make_unique<testing::FakeTransport>(seen));
  std::string text(1 << 20, '\xdb');
  ASSERT_TRUE(door.Send(text));
  EXPECT_EQ(seen->sends, 1);
  EXPECT_EQ(seen->sent.size(), 3u << 20);
  EXPECT_EQ(seen->sent.substr(0, 6), "\u2588\u2588");
}

TEST_F(Utf8Link, CharsetSettingChoosesTheLayer) {
  ScopedEnv link("LINTEL_LINK", ("fd:" + std::to_string(fds_[0])).c_str());
  struct Case {
    const char* charset;  // nullptr: unset
    std::string sent;
  } cases[] = {
      {nullptr, "\xc9"},
      {"", "\xc9"},
      {"cp437", "\xc9"},
      {"utf8", "\u2554"},
  };
  UseTransportFactory(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset ? c.charset : "(unset)");
    ScopedEnv charset("LINTEL_CHARSET", c.charset);
    auto door = OpenTransport(1);
    ASSERT_TRUE(door->Send("\xc9"));
    EXPECT_EQ(CallerReceives(), c.sent);
  }
  for (const char* unknown : {"UTF-8", "utf-8", "latin1", "UTF8"}) {
    SCOPED_TRACE(unknown);
    ScopedEnv charset("LINTEL_CHARSET", unknown);
    try {
      OpenTransport(1);
      ADD_FAILURE() << "opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), kDeviceUnavailable);
      EXPECT_NE(std::string(error.what()).find("LINTEL_CHARSET="s + unknown), std::string::npos)
          << error.what();
    }
  }
}

// UTF-8 sits outside telnet: the code 255 goes out as its character, not as a doubled 255, and
// a telnet command amid a UTF-8 sequence is taken out before the sequence is joined.
TEST_F(Utf8Link, Utf8SitsOutsideTelnet) {
  ScopedEnv link("LINTEL_LINK", ("telnet:" + std::to_string(fds_[0])).c_str());
  ScopedEnv charset("LINTEL_CHARSET", "utf8");
  UseTransportFactory(nullptr);
  auto door = OpenTransport(1);
  EXPECT_EQ(CallerReceives(), TelnetOffer());
  ASSERT_TRUE(door->Send("\xff"));
  EXPECT_EQ(CallerReceives(), "\u00a0");
  CallerSends("\xc3\xff\xf1\x87\r\0"s);  // IAC NOP inside, Enter as CR NUL
  EXPECT_EQ(DoorReads(*door), "\x80\r");
}

}  // namespace
}  // namespace lintel
