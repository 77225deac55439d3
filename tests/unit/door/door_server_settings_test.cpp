// The door server's settings by tables: files that parse and what they give, lines that are
// refused and why, address ranges, the secret's comparison and the settings file's ownership and
// permissions.
#include "door/door_server_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fakes.h"
#include "link/rlogin_handshake.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

DoorServerSettings Parse(const std::string& text) {
  return ParseDoorServerSettings(text, "doorserver.cfg");
}

// The failure's detail for a text that must not parse; empty when it parsed.
std::string FailureOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const RuntimeError& failure) {
    return failure.what();
  }
  return {};
}

TEST(DoorServerSettings, ReadsTheServerAndItsSystems) {
  const DoorServerSettings settings = Parse(
      "# door server\r\n"
      "total 20\r\n"
      "machine 2\r\n"
      "log /var/log/lintel/doorserver.log\r\n"
      "\r\n"
      "system DOVE\n"
      "secret  correct horse battery staple \n"
      "from 192.0.2.7, 198.51.100.0/24\n"
      "from 2001:db8::/32\n"
      "minutes 45\n"
      "level 20\n"
      "limit 4\n"
      "SYSTEM fsx\n"
      "  Secret #not a comment\n");
  EXPECT_EQ(settings.total, 20);
  EXPECT_EQ(settings.machine, 2);
  EXPECT_EQ(settings.log, "/var/log/lintel/doorserver.log");
  ASSERT_EQ(settings.systems.size(), 2u);
  const CallingSystem& dove = settings.systems[0];
  EXPECT_EQ(dove.tag, "DOVE");
  EXPECT_EQ(dove.secret, "correct horse battery staple");
  EXPECT_EQ(dove.from.size(), 3u);
  EXPECT_EQ(dove.minutes, 45);
  EXPECT_EQ(dove.level, 20);
  EXPECT_EQ(dove.limit, 4);
  const CallingSystem& fsx = settings.systems[1];
  EXPECT_EQ(fsx.secret, "#not a comment");
  EXPECT_TRUE(fsx.from.empty());  // from anywhere
  EXPECT_EQ(fsx.minutes, 60);
  EXPECT_EQ(fsx.level, 10);
  EXPECT_EQ(fsx.limit, 0);
  EXPECT_EQ(settings.Find("dove"), &dove);
  EXPECT_EQ(settings.Find("FSX"), &fsx);
  EXPECT_EQ(settings.Find("DOV"), nullptr);
  EXPECT_EQ(settings.Find(""), nullptr);
}

TEST(DoorServerSettings, TheServersDefaults) {
  const DoorServerSettings settings = Parse("system A\nsecret x\n");
  EXPECT_EQ(settings.total, 10);
  EXPECT_EQ(settings.machine, 0);
  EXPECT_EQ(settings.log, "");
}

TEST(DoorServerSettings, RefusesLinesItDoesNotKnow) {
  struct Case {
    std::string text;
    std::string failure;
  } cases[] = {
      {"", "at its end: no system may connect"},
      {"total 5\n", "at its end: no system may connect"},
      {"system A\n", "at its end: system A has no secret"},
      {"system A\nsystem B\nsecret x\n", "line 2: system A has no secret"},
      {"system A\nsecret x\nsystem a\nsecret y\n", "line 3: system a is named twice"},
      {"system [A]\nsecret x\n", "line 1: a system's tag must be"},
      {"system A B\nsecret x\n", "line 1: a system's tag must be"},
      {"system " + std::string(kLongestTag + 1, 'T') + "\nsecret x\n",
       "line 1: a system's tag must be"},
      {"system A\nsecret " + std::string(129, 's') + "\n", "line 2: the secret must be 1 to 128"},
      {"system A\nsecret\n", "line 2: the secret must be 1 to 128"},
      {"total 0\nsystem A\nsecret x\n", "line 1: \"0\" is not a number from 1 to 999"},
      {"total 1000\nsystem A\nsecret x\n", "line 1: \"1000\" is not a number from 1 to 999"},
      {"machine 32\nsystem A\nsecret x\n", "line 1: \"32\" is not a number from 0 to 31"},
      {"system A\nsecret x\nminutes 0\n", "line 3: \"0\" is not a number from 1 to 32767"},
      {"system A\nsecret x\nminutes 32768\n", "line 3: \"32768\" is not a number"},
      {"system A\nsecret x\nlevel -1\n", "line 3: \"-1\" is not a number"},
      {"system A\nsecret x\nlimit 5x\n", "line 3: \"5x\" is not a number"},
      {"system A\nsecret x\nfrom 300.1.1.1\n", "line 3: \"300.1.1.1\" is not an address"},
      {"system A\nsecret x\nfrom 10.0.0.0/33\n", "line 3: \"10.0.0.0/33\" is not an address"},
      {"system A\nsecret x\nfrom example.org\n", "line 3: \"example.org\" is not an address"},
      {"system A\nsecret x\nsecrets y\n", "line 3: unknown setting \"secrets\" for system A"},
      {"secret x\nsystem A\nsecret x\n", "line 1: unknown setting \"secret\" before the first"},
      {"system A\nsecret x\ntotal 5\n", "line 3: unknown setting \"total\" for system A"},
      {"system A\nsecret x\x01y\n", "line 2: a control character in the value"},
  };
  for (const Case& c : cases) {
    const std::string failure = FailureOf(c.text);
    EXPECT_NE(failure.find("doorserver.cfg " + c.failure), std::string::npos)
        << ::testing::PrintToString(c.text) << " gave " << failure;
  }
}

TEST(DoorServerSettings, NeverQuotesASecretInAFailure) {
  EXPECT_EQ(FailureOf("system A\nsecret hush-hush\nlimit x\n").find("hush"), std::string::npos);
}

TEST(DoorServerSettings, AddressRanges) {
  struct Case {
    const char* range;
    const char* address;
    bool contained;
  } cases[] = {
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.8", false},
      {"192.0.2.7", "::ffff:192.0.2.7", true},  // a dual-stack socket's IPv4 caller
      {"::ffff:192.0.2.7", "192.0.2.7", true},
      {"198.51.100.0/24", "198.51.100.255", true},
      {"198.51.100.0/24", "198.51.101.0", false},
      {"198.51.100.128/25", "198.51.100.127", false},
      {"198.51.100.128/25", "198.51.100.128", true},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // IPv4 ranges hold IPv4 addresses only
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"::1", "::1", true},
      {"::1", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    std::optional<AddressRange> range = ParseAddressRange(c.range);
    std::optional<IpAddress> address = ParseIpAddress(c.address);
    ASSERT_TRUE(range && address) << c.range << " " << c.address;
    EXPECT_EQ(range->Contains(*address), c.contained) << c.range << " " << c.address;
  }
  for (const char* bad : {"", "local", "1.2.3", "1.2.3.4/", "1.2.3.4/x", "::1/129", "1.2.3.4/-1"})
    EXPECT_FALSE(ParseAddressRange(bad)) << bad;
}

TEST(DoorServerSettings, SecretsMatchOnlyWhenEqual) {
  const std::string longest(kMaxRloginClientUser, 'k');
  struct Case {
    std::string sent;
    std::string expected;
    bool match;
  } cases[] = {
      {"pw", "pw", true},
      {"pw", "pW", false},
      {"pw", "pw2", false},
      {"pw2", "pw", false},
      {"", "pw", false},
      {"", "", false},  // no secret never admits anyone
      {std::string("p\0w", 3), "p", false},
      {longest, longest, true},
      {longest + "x", longest, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SecretsMatch(c.sent, c.expected), c.match) << c.sent << " " << c.expected;
}

class DoorServerSettingsFileTest : public testing::FrameworkTest {};

TEST_F(DoorServerSettingsFileTest, IsReadOnlyWhenNobodyElseMayReadOrWriteIt) {
  dir.Write("doorserver.cfg", "system A\nsecret x\n");
  struct Case {
    mode_t mode;
    bool read;
  } cases[] = {{0600, true},  {0400, true},  {0700, true},  {0640, false},
               {0620, false}, {0604, false}, {0602, false}, {0644, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(chmod("doorserver.cfg", c.mode), 0);
    try {
      EXPECT_EQ(LoadDoorServerSettings("doorserver.cfg").systems.size(), 1u);
      EXPECT_TRUE(c.read) << std::oct << c.mode;
    } catch (const RuntimeError& failure) {
      EXPECT_FALSE(c.read) << std::oct << c.mode;
      EXPECT_EQ(failure.code(), kPermissionDenied);
      EXPECT_NE(std::string(failure.what()).find("may be read or written by others"),
                std::string::npos);
    }
  }
}

TEST_F(DoorServerSettingsFileTest, RefusesAnotherUsersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  dir.Write("doorserver.cfg", "system A\nsecret x\n");
  ASSERT_EQ(chmod("doorserver.cfg", 0600), 0);
  ASSERT_EQ(chown("doorserver.cfg", 65534, 65534), 0);
  try {
    LoadDoorServerSettings("doorserver.cfg");
    ADD_FAILURE() << "another user's settings were read";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kPermissionDenied);
    EXPECT_NE(std::string(failure.what()).find("belong to another user"), std::string::npos);
  }
}

TEST_F(DoorServerSettingsFileTest, AMissingFileOrADirectoryIsAFailure) {
  try {
    LoadDoorServerSettings("doorserver.cfg");
    ADD_FAILURE();
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kFileNotFound);
  }
  dir.Write("settings/x", "");
  try {
    LoadDoorServerSettings("settings");
    ADD_FAILURE();
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.code(), kPathFileAccessError);
  }
}

}  // namespace
}  // namespace lintel
