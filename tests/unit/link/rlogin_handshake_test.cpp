// The RLogin handshake decoder and the window-size filter by tables, and the RLogin layer over a
// socket pair.
#include "link/rlogin_handshake.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "link/fd_transport.h"
#include "link/rlogin_transport.h"
#include "timed_read.h"

namespace lintel {
namespace {

using namespace std::string_literals;
using State = RloginHandshakeDecoder::State;

// Feeds `bytes`; the state after them and how many were taken before the decoder stopped.
struct Fed {
  State state;
  std::size_t taken;
};
Fed FeedAll(RloginHandshakeDecoder& decoder, const std::string& bytes) {
  std::size_t taken = 0;
  for (char c : bytes) {
    if (decoder.state() != State::kPartial) break;
    decoder.Feed(static_cast<unsigned char>(c));
    ++taken;
  }
  return {decoder.state(), taken};
}

TEST(RloginHandshake, TakesTheFourFields) {
  struct Case {
    std::string bytes;
    std::string clientUser, serverUser, terminalType, speed;
  } cases[] = {
      // the RFC's own example
      {"\0bostic\0kbostic\0vt100/9600\0"s, "bostic", "kbostic", "vt100", "9600"},
      // what the rlogin client of a door network sends: the secret, [TAG]name, the terminal
      {"\0s3cret\0[DOVE]Joe Caller\0ansi-bbs/115200\0"s, "s3cret", "[DOVE]Joe Caller", "ansi-bbs",
       "115200"},
      // no speed; an empty client user and terminal are left to the checks after it
      {"\0\0Name\0\0"s, "", "Name", "", ""},
      {"\0x\0Name\0xterm\0"s, "x", "Name", "xterm", ""},
      // high bytes of code page 437 are names too
      {"\0x\0J\x94rg\0ansi/2400\0"s, "x", "J\x94rg", "ansi", "2400"},
      // each field at its limit
      {"\0"s + std::string(kMaxRloginClientUser, 'c') + "\0"s +
           std::string(kMaxRloginServerUser, 's') + "\0"s + std::string(kMaxRloginTerminal, 't') +
           "\0"s,
       std::string(kMaxRloginClientUser, 'c'), std::string(kMaxRloginServerUser, 's'),
       std::string(kMaxRloginTerminal, 't'), ""},
  };
  for (const Case& c : cases) {
    RloginHandshakeDecoder decoder;
    Fed fed = FeedAll(decoder, c.bytes);
    ASSERT_EQ(fed.state, State::kComplete) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(fed.taken, c.bytes.size());
    EXPECT_EQ(decoder.handshake().clientUser, c.clientUser);
    EXPECT_EQ(decoder.handshake().serverUser, c.serverUser);
    EXPECT_EQ(decoder.handshake().terminalType, c.terminalType);
    EXPECT_EQ(decoder.handshake().speed, c.speed);
  }
}

TEST(RloginHandshake, RefusesWhatIsNoHandshake) {
  struct Case {
    std::string bytes;
    std::string_view failure;
  } cases[] = {
      {"GET / HTTP/1.0\r\n", "does not begin with a NUL"},
      {"\0pw\0\0ansi\0"s, "empty server user"},
      {"\0pw\0Na\rme\0ansi\0"s, "control character in a field"},
      {"\0p\x1bw\0Name\0ansi\0"s, "control character in a field"},
      {"\0pw\0Name\0an\x7fsi\0"s, "control character in a field"},
      {"\0pw\0Name\0ansi/\0"s, "speed is not a number"},
      {"\0pw\0Name\0ansi/96k\0"s, "speed is not a number"},
      {"\0pw\0Name\0ansi/1234567890\0"s, "speed is not a number"},
      // one byte over each limit
      {"\0"s + std::string(kMaxRloginClientUser + 1, 'c'), "client user too long"},
      {"\0pw\0"s + std::string(kMaxRloginServerUser + 1, 's'), "server user too long"},
      {"\0pw\0Name\0"s + std::string(kMaxRloginTerminal + 1, 't'), "terminal type too long"},
  };
  for (const Case& c : cases) {
    RloginHandshakeDecoder decoder;
    EXPECT_EQ(FeedAll(decoder, c.bytes).state, State::kMalformed)
        << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoder.failure(), c.failure) << ::testing::PrintToString(c.bytes);
  }
}

TEST(RloginHandshake, WaitsForTheLastNulAndTakesNothingAfterIt) {
  const std::string handshake = "\0pw\0Name\0ansi/38400\0"s;
  for (std::size_t cut = 0; cut < handshake.size(); ++cut) {
    RloginHandshakeDecoder decoder;
    EXPECT_EQ(FeedAll(decoder, handshake.substr(0, cut)).state, State::kPartial) << cut;
  }
  RloginHandshakeDecoder decoder;
  Fed fed = FeedAll(decoder, handshake + "typed keys");
  EXPECT_EQ(fed.state, State::kComplete);
  EXPECT_EQ(fed.taken, handshake.size());
  EXPECT_EQ(decoder.Feed('x'), State::kComplete);
  EXPECT_EQ(decoder.handshake().terminalType, "ansi");
}

TEST(RloginHandshake, NeverNamesTheClientUserInItsFailure) {
  RloginHandshakeDecoder decoder;
  FeedAll(decoder, "\0secret-word\x01"s);
  EXPECT_EQ(decoder.state(), State::kMalformed);
  EXPECT_EQ(std::string(decoder.failure()).find("secret"), std::string::npos);
}

std::string Filter(RloginControlFilter& filter, const std::string& bytes) {
  std::string data;
  for (char c : bytes) filter.Feed(static_cast<unsigned char>(c), data);
  return data;
}

TEST(RloginControlFilter, TakesWindowSizeMessagesOutOfTheData) {
  const std::string window = "\xff\xffss\x00\x19\x00\x50\x02\x80\x01\xe0"s;  // 25 x 80, 640 x 480
  struct Case {
    std::string bytes;
    std::string data;
    bool sized;
  } cases[] = {
      {"hello", "hello", false},
      {window, "", true},
      {"ab" + window + "cd", "abcd", true},
      {window + window, "", true},
      // what begins like a message and is none is data, in order
      {"\xff"
       "a",
       "\xff"
       "a",
       false},
      {"\xff\xff"
       "sx",
       "\xff\xff"
       "sx",
       false},
      {"\xff\xff\xff\xffss\x00\x19\x00\x50\x02\x80\x01\xe0"s, "\xff\xff", true},
      {"\xff\xffs\xff\xffss\x00\x19\x00\x50\x02\x80\x01\xe0"s, "\xff\xffs", true},
      // a message not yet complete is held
      {"x\xff\xffss\x00\x19"s, "x", false},
  };
  for (const Case& c : cases) {
    RloginControlFilter filter;
    EXPECT_EQ(Filter(filter, c.bytes), c.data) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(filter.windowSize().has_value(), c.sized) << ::testing::PrintToString(c.bytes);
    if (c.sized) {
      EXPECT_EQ(*filter.windowSize(), (RloginWindowSize{25, 80, 640, 480}));
    }
  }
}

TEST(RloginControlFilter, TakesAMessageSplitBetweenReads) {
  RloginControlFilter filter;
  std::string data;
  for (std::string part : {"a\xff"s, "\xffs"s, "s\x00\x18\x00"s, "\x84\x00\x00\x00\x00z"s})
    data += Filter(filter, part);
  EXPECT_EQ(data, "az");
  EXPECT_EQ(*filter.windowSize(), (RloginWindowSize{24, 132, 0, 0}));
}

TEST(RloginTransport, GivesTheCallersBytesWithoutWindowMessages) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  {
    RloginTransport link(std::make_unique<FdTransport>(fds[0], fds[0]));
    const std::string client =
        "y\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"
        "es\xff!"s;
    ASSERT_EQ(write(fds[1], client.data(), client.size()), static_cast<ssize_t>(client.size()));
    std::string read;
    for (int tries = 0; tries < 5000 && read.size() < 5; ++tries) {
      if (link.ByteWaiting())
        read += static_cast<char>(link.ReadByte());
      else
        usleep(1000);
    }
    EXPECT_EQ(read, "yes\xff!");
    EXPECT_EQ(*link.WindowSize(), (RloginWindowSize{25, 80, 0, 0}));
    EXPECT_TRUE(link.Send("sent as it is \xff"));
    char buffer[32] = {};
    EXPECT_EQ(testing::ReadWithin(fds[1], buffer, sizeof(buffer)), 15);
    EXPECT_EQ(std::string(buffer, 15), "sent as it is \xff");
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace lintel
