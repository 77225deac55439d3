// DOOR32.SYS: the 11 lines the reader takes, the emulation and sysop lines, the caller's link
// chosen by LINTEL_LINK, the descriptor on line 2 and the comm type, the drop file's link taken by
// the transport, and every real-world sample read.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "door/drop_file_formats.h"
#include "dropfiles/text_drop_file_cases.h"
#include "lintel/console.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/transport.h"
#include "scoped_env.h"
#include "timed_read.h"

namespace lintel::testing {
namespace {

class Door32SysTest : public TextDropFileTest {
 protected:
  // The base fixture names no descriptor: a set LINTEL_LINK makes it a remote caller.
  ScopedEnv link{"LINTEL_LINK", "stdio"};
  ScopedEnv telnet{"LINTEL_DOOR32_TELNET", nullptr};
};

std::vector<std::string> Base() {
  return FixtureLines("textformats/DOOR32.SYS");
}

TEST_F(Door32SysTest, ReadsEveryLineOfTheFixture) {
  Put("DOOR32.SYS", Base());
  ReadDoor32Sys();
  const SessionRecord& s = Session;
  EXPECT_EQ(s.DropFileType, kDoor32Sys);
  EXPECT_EQ(s.UserRecord, 7);
  EXPECT_EQ(s.IsSysop, 0);
  EXPECT_EQ(s.UserName, "Joe Caller");
  EXPECT_EQ(s.Alias, "Joe");
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(s.MinutesAllowed, 45);
  EXPECT_EQ(s.AnsiOn, kOn);
  EXPECT_EQ(s.ColourOn, kOn);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.BaudRate, "38400");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.DropFileLink, "");
  EXPECT_EQ(s.ScreenOn, kOn);
  // The rest stays at its start values: the format says nothing of them.
  EXPECT_EQ(s.FirstName, "");
  EXPECT_EQ(s.DropBbsName, "");
  EXPECT_EQ(s.LogonTimeText, "");
  EXPECT_EQ(s.TimesOn, 0);
  EXPECT_EQ(s.PageLength, 0);
}

TEST_F(Door32SysTest, LineCases) {
  const SessionRecord& s = Session;
  const std::vector<LineCase> cases = {
      {"an empty real name gives the handle",
       {{6, ""}},
       [&] {
         EXPECT_EQ(s.UserName, "Joe");
         EXPECT_EQ(s.Alias, "Joe");
       }},
      {"a real name of blanks is empty too", {{6, "   "}}, [&] { EXPECT_EQ(s.UserName, "Joe"); }},
      {"user record 1 is the sysop",
       {{5, "1"}},
       [&] {
         EXPECT_EQ(s.UserRecord, 1);
         EXPECT_EQ(s.IsSysop, 1);
       }},
      {"user record 0 is not the sysop",
       {{5, "0"}},
       [&] {
         EXPECT_EQ(s.UserRecord, 0);
         EXPECT_EQ(s.IsSysop, 0);
       }},
      {"user record 11 is not the sysop", {{5, "11"}}, [&] { EXPECT_EQ(s.IsSysop, 0); }},
      {"emulation 0 is ASCII",
       {{10, "0"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOff);
         EXPECT_EQ(s.ColourOn, kOff);
       }},
      {"emulation 4 is ANSI and colour",
       {{10, "4"}},
       [&] {
         EXPECT_EQ(s.AnsiOn, kOn);
         EXPECT_EQ(s.ColourOn, kOn);
       }},
      {"the word ANSI in place of the number", {{10, "ansi"}}, [&] { EXPECT_EQ(s.AnsiOn, kOn); }},
      {"the word ASCII", {{10, "ASCII"}}, [&] { EXPECT_EQ(s.AnsiOn, kOff); }},
      {"numbers are read to their first non-digit",
       {{8, "  100 (sysop)"}, {9, "59.4"}, {11, "3a"}},
       [&] {
         EXPECT_EQ(s.SecurityLevel, 100);
         EXPECT_EQ(s.MinutesAllowed, 59);
         EXPECT_EQ(s.NodeNumber, 3);
       }},
      {"numbers beyond a field are held at its limit",
       {{5, "99999"}, {8, "99999999999"}, {9, "3240000"}, {11, "-40000"}},
       [&] {
         EXPECT_EQ(s.UserRecord, 32767);
         EXPECT_EQ(s.SecurityLevel, 2147483647);
         EXPECT_EQ(s.MinutesAllowed, 32767);
         EXPECT_EQ(s.NodeNumber, -32768);
       }},
      // WWIV writes seconds; the format says minutes and the number is taken as it stands.
      {"line 9 is taken as minutes", {{9, "3240"}}, [&] { EXPECT_EQ(s.MinutesAllowed, 3240); }},
      {"a file cut after the handle leaves the later fields empty",
       {},
       [&] {
         EXPECT_EQ(s.Alias, "Joe");
         EXPECT_EQ(s.SecurityLevel, 0);
         EXPECT_EQ(s.AnsiOn, kOff);
         EXPECT_EQ(s.NodeNumber, 0);
       },
       {},
       0,
       7},
  };
  RunLineCases("DOOR32.SYS", Base(), cases, ReadDoor32Sys);
}

TEST_F(Door32SysTest, MissingFileIsReportedAtLocation32) {
  ExpectMissingFileReported(ReadDoor32Sys, kDoor32SysLocation);
}

TEST_F(Door32SysTest, AFileEndingBeforeTheHandleIsInputPastEndAtLocation32) {
  for (std::size_t keep : {0, 6}) {
    SCOPED_TRACE(keep);
    std::vector<std::string> lines = Base();
    lines.resize(keep);
    Put("DOOR32.SYS", lines);
    try {
      ReadDropFile(*FormatForPath("DOOR32.SYS"));
      ADD_FAILURE() << "read";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.code(), kInputPastEnd);
      EXPECT_EQ(failure.location(), kDoor32SysLocation);
    }
  }
}

// The descriptors line 2 can name, made for one case and closed after it. A socket, terminal or
// pipe may be put on one of the door's standard descriptors instead (the one there before comes
// back after); the sysop's console is a terminal that the console's keyboard reads, named by a
// descriptor of its own.
enum class Handle { kSocket, kTerminal, kPipe, kClosed, kMinusOne, kSysopConsole };

class Descriptors {
 public:
  explicit Descriptors(Handle kind, int standard = -1) {
    switch (kind) {
      case Handle::kSocket:
        Pair(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) == 0);
        number_ = fds_[0];
        break;
      case Handle::kTerminal:
        fds_[0] = posix_openpt(O_RDWR | O_NOCTTY);
        number_ = fds_[0];
        break;
      case Handle::kPipe:
        Pair(pipe(fds_) == 0);
        number_ = fds_[0];
        break;
      case Handle::kClosed:
        Pair(pipe(fds_) == 0);
        number_ = fds_[0];
        CloseAll();
        break;
      case Handle::kMinusOne:
        number_ = -1;
        break;
      case Handle::kSysopConsole: {
        fds_[0] = posix_openpt(O_RDWR | O_NOCTTY);
        Pair(fds_[0] >= 0 && grantpt(fds_[0]) == 0 && unlockpt(fds_[0]) == 0);
        const char* slave = ptsname(fds_[0]);
        fds_[1] = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
        number_ = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
        Pair(fds_[1] >= 0 && number_ >= 0);
        UseConsole(nullptr, std::make_unique<SilentKeyboard>(fds_[1]));
        sysopConsole_ = true;
        break;
      }
    }
    if (standard >= 0) PutOn(standard);
  }
  ~Descriptors() {
    if (sysopConsole_) ResetConsole();
    if (saved_ >= 0) {
      dup2(saved_, standard_);
      close(saved_);
    }
    if (sysopConsole_ && number_ >= 0) close(number_);
    CloseAll();
  }
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
  int number() const { return number_; }
  int peer() const { return fds_[1]; }

 private:
  void Pair(bool made) { EXPECT_TRUE(made); }
  // The descriptor also as `standard`, which is then the number line 2 names.
  void PutOn(int standard) {
    standard_ = standard;
    saved_ = dup(standard);
    Pair(saved_ >= 0 && dup2(number_, standard) == standard);
    number_ = standard;
  }
  void CloseAll() {
    for (int& fd : fds_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  int fds_[2] = {-1, -1};
  int number_ = -1;
  int standard_ = -1;
  int saved_ = -1;
  bool sysopConsole_ = false;
};

// kNoLink: a remote caller whom the drop file gives no link; the reader takes the record and
// opening the link fails.
enum class Outcome { kRemote, kLocal, kNoLink };

// The failure of opening the link the drop file left, with the real transports; nothing when it
// opens. A drop file that leaves the COM port to be opened fails the test instead, and no device
// is touched.
std::optional<RuntimeError> FailureOpeningTheLink() {
  if (DropFileSerialDevice(Session.ComPort)) {
    ADD_FAILURE() << "the link would be the COM port";
    return std::nullopt;
  }
  UseTransportFactory(nullptr);
  try {
    OpenTransport(Session.ComPort);
  } catch (const RuntimeError& raised) {
    return raised;
  }
  return std::nullopt;
}

struct LinkCase {
  const char* name;
  const char* link;    // LINTEL_LINK; nullptr: unset
  const char* telnet;  // LINTEL_DOOR32_TELNET; nullptr: unset
  const char* commType;
  Handle handle;
  Outcome outcome;
  const char* dropFileLink;  // the prefix of DropFileLink before the number; "" for none
  int standard = -1;         // the standard descriptor the handle is put on, -1 for none
  const char* refused = "";  // for kNoLink: what the failure's detail says of the handle
};

TEST_F(Door32SysTest, TheLinkFollowsTheSettingTheDescriptorAndTheCommType) {
  constexpr int kIn = 0;
  constexpr int kErr = 2;
  const LinkCase cases[] = {
      {"a socket with comm type 2", nullptr, nullptr, "2", Handle::kSocket, Outcome::kRemote,
       "fd:"},
      {"a socket beside comm type 0 is still the caller", nullptr, nullptr, "0", Handle::kSocket,
       Outcome::kRemote, "fd:"},
      {"a socket beside comm type 1", nullptr, nullptr, "1", Handle::kSocket, Outcome::kRemote,
       "fd:"},
      {"telnet handling asked for", nullptr, "1", "2", Handle::kSocket, Outcome::kRemote,
       "telnet:"},
      {"telnet setting other than 1", nullptr, "yes", "2", Handle::kSocket, Outcome::kRemote,
       "fd:"},
      {"a terminal", nullptr, nullptr, "2", Handle::kTerminal, Outcome::kRemote, "fd:"},
      {"an empty LINTEL_LINK counts as unset", "", nullptr, "2", Handle::kSocket, Outcome::kRemote,
       "fd:"},
      {"a pipe with comm type 0 is local", nullptr, nullptr, "0", Handle::kPipe, Outcome::kLocal,
       ""},
      {"a pipe with comm type 2 has no link", nullptr, nullptr, "2", Handle::kPipe,
       Outcome::kNoLink, "", -1, "no open socket or terminal"},
      {"a closed number with comm type 2", nullptr, nullptr, "2", Handle::kClosed, Outcome::kNoLink,
       "", -1, "no open socket or terminal"},
      {"a closed number with comm type 0", nullptr, nullptr, "0", Handle::kClosed, Outcome::kLocal,
       ""},
      {"-1 with comm type 2", nullptr, nullptr, "2", Handle::kMinusOne, Outcome::kNoLink, "", -1,
       "no open socket or terminal"},
      {"-1 with comm type 0", nullptr, nullptr, "0", Handle::kMinusOne, Outcome::kLocal, ""},
      // The door's standard descriptors, 0, 1 and 2 alike (1 is not taken over here: the test's
      // own output goes there): a socket there is the caller, and so is a terminal beside a comm
      // type that says the caller is remote; a terminal beside comm type 0 is the sysop's own, as
      // a local log-on writes "0" and "0".
      {"0, neither socket nor terminal, with comm type 0", nullptr, nullptr, "0", Handle::kPipe,
       Outcome::kLocal, "", kIn},
      {"0, neither socket nor terminal, with comm type 1", nullptr, nullptr, "1", Handle::kPipe,
       Outcome::kNoLink, "", kIn, "no open socket or terminal"},
      {"0, neither socket nor terminal, with comm type 2", nullptr, nullptr, "2", Handle::kPipe,
       Outcome::kNoLink, "", kIn, "no open socket or terminal"},
      {"0, a terminal, with comm type 0", nullptr, nullptr, "0", Handle::kTerminal, Outcome::kLocal,
       "", kIn},
      {"0, a terminal, with comm type 2", nullptr, nullptr, "2", Handle::kTerminal,
       Outcome::kRemote, "fd:", kIn},
      {"0, a socket, with comm type 0", nullptr, nullptr, "0", Handle::kSocket, Outcome::kRemote,
       "fd:", kIn},
      {"2, a socket, with comm type 2", nullptr, nullptr, "2", Handle::kSocket, Outcome::kRemote,
       "fd:", kErr},
      {"2, a terminal, with comm type 2", nullptr, nullptr, "2", Handle::kTerminal,
       Outcome::kRemote, "fd:", kErr},
      {"2, a terminal, with comm type 0", nullptr, nullptr, "0", Handle::kTerminal, Outcome::kLocal,
       "", kErr},
      // A descriptor the door opened itself for the sysop's console is never the caller's link.
      {"the sysop's console with comm type 2", nullptr, nullptr, "2", Handle::kSysopConsole,
       Outcome::kNoLink, "", -1, "the sysop's console"},
      {"the sysop's console with comm type 0", nullptr, nullptr, "0", Handle::kSysopConsole,
       Outcome::kLocal, ""},
      {"LINTEL_LINK wins over comm type 0", "stdio", nullptr, "0", Handle::kMinusOne,
       Outcome::kRemote, ""},
      {"LINTEL_LINK wins over the socket", "fd:0", "1", "2", Handle::kSocket, Outcome::kRemote, ""},
      {"LINTEL_LINK makes -1 remote", "stdio", nullptr, "2", Handle::kMinusOne, Outcome::kRemote,
       ""},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSession();
    ScopedEnv linkSetting("LINTEL_LINK", c.link);
    ScopedEnv telnetSetting("LINTEL_DOOR32_TELNET", c.telnet);
    Descriptors descriptors(c.handle, c.standard);
    std::vector<std::string> lines = Base();
    lines[0] = c.commType;
    lines[1] = std::to_string(descriptors.number());
    Put("DOOR32.SYS", lines);
    // Each case goes to its end, so that one failing case does not hide the others.
    try {
      ReadDropFile(*FormatForPath("DOOR32.SYS"));
    } catch (const RuntimeError& raised) {
      ADD_FAILURE() << raised.what();
      continue;
    }
    EXPECT_EQ(Session.UserName, "Joe Caller");
    const std::string expectedLink =
        *c.dropFileLink ? c.dropFileLink + std::to_string(descriptors.number()) : "";
    EXPECT_EQ(Session.DropFileLink, expectedLink);
    if (c.outcome == Outcome::kLocal) {
      EXPECT_EQ(Session.BaudRate, "LOCAL");
      EXPECT_EQ(Session.ComPort, 0);
    } else {
      EXPECT_EQ(Session.BaudRate, "38400");
      EXPECT_EQ(Session.ComPort, 1);
    }
    if (c.outcome != Outcome::kNoLink) continue;
    const std::optional<RuntimeError> failure = FailureOpeningTheLink();
    if (!failure) {
      ADD_FAILURE() << "the link opened";
      continue;
    }
    EXPECT_EQ(failure->code(), kDeviceUnavailable);
    EXPECT_EQ(failure->location(), kDoor32SysLocation);
    const std::string detail = failure->what();
    EXPECT_EQ(detail, "set LINTEL_LINK to the caller's link: DOOR32.SYS names comm type " +
                          std::string(c.commType) + " beside handle " +
                          std::to_string(descriptors.number()) + ", " + c.refused);
  }
}

std::string ReadPeer(int fd) {
  char got[64];
  ssize_t count = testing::ReadWithin(fd, got, sizeof got);
  return count > 0 ? std::string(got, static_cast<std::size_t>(count)) : "";
}

// The transport opens the drop file's descriptor when LINTEL_LINK is unset, and what LINTEL_LINK
// names when it is set.
TEST_F(Door32SysTest, TheTransportTakesTheDropFilesLinkUnlessLintelLinkIsSet) {
  UseTransportFactory(nullptr);
  Descriptors named(Handle::kSocket);
  Descriptors other(Handle::kSocket);
  Session.DropFileLink = "fd:" + std::to_string(named.number());
  {
    ScopedEnv unset("LINTEL_LINK", nullptr);
    std::unique_ptr<Transport> transport = OpenTransport(1);
    ASSERT_TRUE(transport->Send("named"));
    EXPECT_EQ(ReadPeer(named.peer()), "named");
  }
  {
    ScopedEnv set("LINTEL_LINK", ("fd:" + std::to_string(other.number())).c_str());
    std::unique_ptr<Transport> transport = OpenTransport(1);
    ASSERT_TRUE(transport->Send("setting"));
    EXPECT_EQ(ReadPeer(other.peer()), "setting");
  }
}

struct RealworldDoor32Sys {
  std::string path;
  std::string userName;
  std::string alias;
  std::string baudRate;  // with LINTEL_LINK set
  Int16 userRecord;
  Int16 minutesAllowed;
  Int16 ansiOn;
  // With LINTEL_LINK unset, for the files whose line 2 names no descriptor (below 1): a local
  // session or no way to the caller. Files naming a descriptor depend on what the test process
  // has open under that number, and the link table covers them.
  std::optional<Outcome> unset;
};

TEST_F(Door32SysTest, EveryRealworldFileIsRead) {
  const std::vector<RealworldDoor32Sys> table = {
      {"enigma/defaultname/door32.sys", "Joe Caller", "Joe", "115200", 7, 546, kOn,
       Outcome::kNoLink},
      {"enigma/door32.sys", "Joe Caller", "Joe", "115200", 7, 546, kOn, Outcome::kNoLink},
      {"envy/temp/1/door32.sys", "Joe Caller", "Joe", "38400", 7, 55, kOn, std::nullopt},
      {"magicka/node1/door32.sys", "Joe Caller", "Joe", "38400", 7, 55, kOn, std::nullopt},
      {"magicka/ssh/node1/door32.sys", "Joe Caller", "Joe", "38400", 7, 55, kOn, Outcome::kNoLink},
      {"maximus-ng/local/node01/door32.sys", "Joe", "Joe", "0", 7, 55, kOn, Outcome::kLocal},
      {"maximus-ng/node01/door32.sys", "Joe", "Joe", "57600", 7, 55, kOn, std::nullopt},
      // MBSE ends the file with a Ctrl-Z after the last line; its record is 0-based.
      {"mbse/comport/home/joe/door32.sys", "Joe Caller", "Joe", "57600", 6, 55, kOn, std::nullopt},
      {"mbse/home/joe/door32.sys", "Joe Caller", "Joe", "0", 6, 55, kOn, Outcome::kLocal},
      {"mystic/temp1/door32.sys", "Joe Caller", "Joe", "38400", 7, 55, kOn, std::nullopt},
      {"synchronet/DOOR32.SYS", "Joe Caller", "Joe", "38400", 7, 55, kOn, std::nullopt},
      // A remote caller on standard input and output: only LINTEL_LINK=stdio reaches it.
      {"synchronet/stdio/DOOR32.SYS", "Joe Caller", "Joe", "38400", 7, 55, kOn, Outcome::kLocal},
      {"synchronet/win32/DOOR32.SYS", "Joe Caller", "Joe", "38400", 7, 55, kOn, std::nullopt},
      // WWIV's line 9 is seconds, taken as minutes.
      {"wwiv/door32.sys", "Joe Caller", "JOE", "38400", 7, 3240, kOn, std::nullopt},
      {"wwiv/local/door32.sys", "Joe Caller", "JOE", "38400", 7, 3600, kOn, Outcome::kLocal},
  };
  std::vector<std::string> listed;
  for (const auto& row : table) listed.push_back(row.path);
  EXPECT_EQ(RealworldFiles("door32.sys", ""), listed);
  for (const auto& row : table) {
    SCOPED_TRACE(row.path);
    ClearScratch();
    ResetSession();
    std::string name = PutRealworld(row.path);
    const std::string bytes = dir.Read(name);
    ReadDoor32Sys();
    EXPECT_EQ(Session.UserName, row.userName);
    EXPECT_EQ(Session.Alias, row.alias);
    EXPECT_EQ(Session.BaudRate, row.baudRate);
    EXPECT_EQ(Session.UserRecord, row.userRecord);
    EXPECT_EQ(Session.MinutesAllowed, row.minutesAllowed);
    EXPECT_EQ(Session.AnsiOn, row.ansiOn);
    EXPECT_EQ(Session.SecurityLevel, 30);
    EXPECT_EQ(Session.NodeNumber, 1);
    EXPECT_EQ(dir.Read(name), bytes);
    if (!row.unset) continue;
    ResetSession();
    Session.DropFilePath = UpperCase(name);
    ScopedEnv unset("LINTEL_LINK", nullptr);
    ReadDoor32Sys();
    if (*row.unset == Outcome::kNoLink) {
      EXPECT_NE(Session.BaudRate, "LOCAL");
      EXPECT_TRUE(FailureOpeningTheLink().has_value());
    } else {
      EXPECT_EQ(Session.BaudRate, "LOCAL");
    }
  }
}

}  // namespace
}  // namespace lintel::testing
