// The telnet decoder, its option negotiation and the encoder by tables, and the telnet layer over a
// socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "link/fd_transport.h"
#include "link/telnet_codec.h"
#include "link/telnet_transport.h"
#include "timed_read.h"

namespace lintel {
namespace {

// The data `decoder` gives for `received`.
std::string DecodeWith(TelnetDecoder& decoder, const std::string& received) {
  std::string data;
  for (char c : received) {
    if (auto byte = decoder.Feed(static_cast<unsigned char>(c))) data += static_cast<char>(*byte);
  }
  return data;
}

std::string Decode(const std::string& received) {
  TelnetDecoder decoder;
  return DecodeWith(decoder, received);
}

using namespace std::string_literals;

TEST(TelnetCodec, DecodesTheCallersData) {
  struct Case {
    std::string received;
    std::string data;
  } cases[] = {
      // plain data and an escaped 255
      {"hello", "hello"},
      {"\xff\xff", "\xff"},
      {"a\xff\xff\xff\xffz", "a\xff\xffz"},
      // negotiation: WILL, WONT, DO, DONT name one option
      {"a\xff\xfb\x01z", "az"},
      {"\xff\xfc\x03\xff\xfd\x18\xff\xfe\x1f", ""},
      {"\xff\xfb\xff", ""},  // option 255
      // commands of their own: NOP, break, are-you-there, go ahead
      {"\xff\xf1x\xff\xf3y\xff\xf6\xff\xf9", "xy"},
      // subnegotiation up to IAC SE, with IAC IAC and a stray IAC inside
      {"\xff\xfa\x18\x00VT100\xff\xf0z"s, "z"},
      {"\xff\xfa\x1f\x00\xff\xff\x00\x19\xff\xf0q"s, "q"},
      {"\xff\xfa\x18\xff\xf1more\xff\xf0!", "!"},
      {"\xff\xfa\x18 never ended", ""},
      // CR NUL and CR LF are one CR, as the Enter key sends either; a CR before other bytes and
      // an LF on its own are kept
      {"\r\0"s, "\r"},
      {"\r\0\r\0"s, "\r\r"},
      {"\r\n", "\r"},
      {"\r\n\n", "\r\n"},
      {"\n\r\r\n", "\n\r\r"},
      {"\rA", "\rA"},
      {"\r\xff\xff", "\r\xff"},
      {"\0x"s, "\0x"s},
      // an incomplete command at the end waits for more
      {"ab\xff", "ab"},
      {"ab\xff\xfd", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.received), c.data) << ::testing::PrintToString(c.received);
  }
}

TEST(TelnetCodec, DecodesACommandSplitBetweenReads) {
  TelnetDecoder decoder;
  std::string data;
  for (std::string part : {"a\xff"s, "\xfb"s, "\x01"s, "b\xff\xfa\x18"s, "\x00x\xff"s,
                           "\xf0"
                           "c"s}) {
    data += DecodeWith(decoder, part);
  }
  EXPECT_EQ(data, "abc");
}

TEST(TelnetCodec, EncodingDoublesEvery255) {
  struct Case {
    std::string data;
    std::string sent;
  } cases[] = {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {"a\xff"
       "b",
       "a\xff\xff"
       "b"},
      {"\xff\xff", "\xff\xff\xff\xff"},
      {"\0\xfe"s, "\0\xfe"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelnetEncode(c.data), c.sent) << ::testing::PrintToString(c.data);
  }
}

// The answers the door gives to what the client sends, one exchange after another on one
// decoder, starting from the door's offer of ECHO and SUPPRESS-GO-AHEAD.
TEST(TelnetCodec, NegotiatesOnlyEchoAndSuppressGoAhead) {
  const std::string iac = "\xff", will = "\xfb", wont = "\xfc", doo = "\xfd", dont = "\xfe";
  const std::string echo = "\x01", sga = "\x03", ttype = "\x18", naws = "\x1f";
  struct Exchange {
    const char* what;
    std::string received;
    std::string replies;
  };
  const Exchange exchanges[] = {
      // the client accepts the offer: DO answers WILL and gets no answer of its own
      {"DO ECHO, DO SGA", iac + doo + echo + iac + doo + sga, ""},
      {"DO again when on", iac + doo + echo, ""},
      // every other option is refused, on either side
      {"DO TERMINAL-TYPE", iac + doo + ttype, iac + wont + ttype},
      {"WILL NAWS", iac + will + naws, iac + dont + naws},
      {"WILL ECHO from the client", iac + will + echo, iac + dont + echo},
      // answers to the door's refusals are never answered
      {"WONT NAWS", iac + wont + naws, ""},
      {"DONT TERMINAL-TYPE", iac + dont + ttype, ""},
      // the client switches echo off, then asks for it again
      {"DONT ECHO when on", iac + dont + echo, iac + wont + echo},
      {"DONT ECHO when off", iac + dont + echo, ""},
      {"DO ECHO when off", iac + doo + echo, iac + will + echo},
      // a negotiation split across reads, amid data
      {"split", "a" + iac, ""},
      {"split, rest", doo + "\x05" + "b", iac + wont + "\x05"},
  };
  EXPECT_EQ(TelnetOffer(), iac + will + echo + iac + will + sga);
  TelnetDecoder decoder;
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.what);
    DecodeWith(decoder, e.received);
    EXPECT_EQ(decoder.TakeReplies(), e.replies);
  }
}

// A client that refuses the offer gets no further word about it.
TEST(TelnetCodec, ARefusedOfferIsNotRepeated) {
  TelnetDecoder decoder;
  DecodeWith(decoder, "\xff\xfe\x01\xff\xfe\x03\xff\xfe\x01"s);
  EXPECT_EQ(decoder.TakeReplies(), "");
}

TEST(TelnetTransport, SpeaksTelnetOverTheConnection) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  TelnetTransport door(std::make_unique<FdTransport>(fds[0], fds[0]));
  EXPECT_EQ(door.PollFd(), fds[0]);
  ASSERT_TRUE(
      door.Send("\xff"
                "A"));
  char got[16];
  ASSERT_EQ(testing::ReadWithin(fds[1], got, sizeof got), 9);
  EXPECT_EQ(std::string(got, 9), TelnetOffer() +
                                     "\xff\xff"
                                     "A");

  std::string negotiation = "\xff\xfd\x01\xff\xfb\x03";
  ASSERT_EQ(write(fds[1], negotiation.data(), negotiation.size()), 6);
  EXPECT_FALSE(door.ByteWaiting());  // only commands arrived
  ASSERT_EQ(testing::ReadWithin(fds[1], got, sizeof got),
            3);  // DO ECHO was an answer; WILL SGA is refused
  EXPECT_EQ(std::string(got, 3), "\xff\xfe\x03");
  std::string typed = "y\xff\xff\r\0"s;
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), 5);
  EXPECT_TRUE(door.ByteWaiting());
  EXPECT_EQ(door.ReadByte(), 'y');
  EXPECT_EQ(door.ReadByte(), 255);
  EXPECT_EQ(door.ReadByte(), '\r');
  EXPECT_EQ(door.ReadByte(), -1);

  ASSERT_EQ(write(fds[1], "zz", 2), 2);
  EXPECT_TRUE(door.ByteWaiting());
  door.Flush();
  EXPECT_FALSE(door.ByteWaiting());
  EXPECT_TRUE(door.CarrierPresent());
  door.SetDtr(false);
  EXPECT_FALSE(door.CarrierPresent());
  EXPECT_EQ(testing::ReadWithin(fds[1], got, sizeof got), 0);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace lintel
