// Doors hosted for other BBSes, end to end: a connection manager from the system (systemd's
// socket activation with a door per connection, or an inetd) listens on a loopback port and
// starts the built door for each connection; callers come in over RLogin, as a calling BBS sends
// them. The real rlogin client on a pseudo-terminal reaches Shunner and the one-liner door with
// the name from its handshake, and so does the sysop's guide's calling script; two callers at
// once get different nodes; a hang-up ends the door and frees its node; a wrong secret, an
// unknown tag, a refused address, a malformed handshake and a silent connection are refused and
// logged, and so is a caller past a limit; the sysop's guide's HAProxy configuration spreads
// callers over two door servers and leaves out one that fails its health check. The test's own
// client sends the handshakes no real client sends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "loopback_port.h"
#include "pty_client.h"
#include "scoped_env.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string kEnterPrompt = "Press <ENTER> to Continue";
const std::string kAddPrompt = "Add a one-liner to the wall (Y/N)?";  // trailing blanks trimmed
const std::string kTextPrompt = "Your one-liner:";

// The local user's name: the rlogin client sends it as the client user, where door networks
// carry the calling system's secret, so the tests make it the secret of the system "TAG".
std::string LocalUser() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_name : "";
}

// The door server's settings, in `dir`: the log there, the system "TAG" with `secretOfTag` and
// `forTag` (further settings of its own), and "OTHER" with a secret no client here sends. The
// file holds secrets: only its owner may read it.
void WriteSettings(const ScratchDir& dir, const std::string& secretOfTag,
                   const std::string& forTag = "", const std::string& server = "") {
  dir.Write("doorserver.cfg", server + "log " + (dir.path() / "doorserver.log").string() +
                                  "\nsystem TAG\nsecret " + secretOfTag +
                                  "\nminutes 30\nlevel 20\n" + forTag +
                                  "system OTHER\nsecret not-sent-by-anyone\n");
  chmod((dir.path() / "doorserver.cfg").c_str(), 0600);
}

// The line of the sysop's guide's inetd.conf, the one that is not a comment.
std::string GuidesInetdLine() {
  std::ifstream in(std::string(DOOR_SERVER_DOCS) + "/inetd.conf");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') return line;
  ADD_FAILURE() << "no line in " << DOOR_SERVER_DOCS << "/inetd.conf";
  return "";
}

// Starts `args` (run from the PATH) in a process group of its own, in `directory`, with no
// standard input and its output and errors in `output`.
pid_t StartInGroup(std::vector<std::string> args, const fs::path& directory,
                   const fs::path& output) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(directory.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

// Socket activation hands a door the connection as LISTEN_FDS, or with --inetd on standard input
// and output (as StandardInput=socket does); an inetd on standard input and output.
enum class Manager { kSocketActivation, kSocketActivationOnStdio, kInetd };

std::string NameOf(Manager manager) {
  return manager == Manager::kSocketActivation          ? "SocketActivation"
         : manager == Manager::kSocketActivationOnStdio ? "SocketActivationOnStdio"
                                                        : "Inetd";
}

// The connection manager on a loopback port, in a process group of its own with the doors it
// starts; at the end every process of the group is killed and the manager reaped. What it writes
// (socket activation reports each door's exit status) goes to manager.out in the directory.
class ConnectionManager {
 public:
  // Starts `door` (program and arguments) for each connection in `dir`, with `environment`
  // ("NAME=value" each) as the door's environment.
  ConnectionManager(Manager manager, const ScratchDir& dir, const std::vector<std::string>& door,
                    const std::vector<std::string>& environment,
                    const std::string& output = "manager.out")
      : manager_(manager), dir_(dir), output_(output) {
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
      const int port = FreeLoopbackPort();
      Start(port, door, environment);
      const auto deadline = Clock::now() + 10s;
      while (!ListeningOn(port) && !child_.Exited() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
      if (ListeningOn(port))
        port_ = port;
      else
        Stop();  // the port was taken meanwhile, or the manager failed: try another
    }
    if (port_ == 0) ADD_FAILURE() << "the connection manager did not listen\n" << Output();
  }
  ~ConnectionManager() { Stop(); }
  int port() const { return port_; }
  pid_t pid() const { return child_.pid; }  // also its process group's number
  std::string Output() const { return dir_.Read(output_); }
  // The exit statuses of the doors so far, as socket activation reports them.
  std::vector<int> DoorExits() const {
    std::vector<int> codes;
    const std::string out = Output();
    const std::string died = "died with code ";
    for (std::size_t at = out.find(died); at != std::string::npos; at = out.find(died, at + 1))
      codes.push_back(std::stoi(out.substr(at + died.size())));
    return codes;
  }

 private:
  void Start(int port, const std::vector<std::string>& door,
             const std::vector<std::string>& environment) {
    std::vector<std::string> args;
    if (manager_ != Manager::kInetd) {
      args = {"systemd-socket-activate", "--accept", "-l", "127.0.0.1:" + std::to_string(port)};
      if (manager_ == Manager::kSocketActivationOnStdio) args.push_back("--inetd");
      for (const std::string& setting : environment) args.insert(args.end(), {"-E", setting});
      args.insert(args.end(), door.begin(), door.end());
    } else {
      // The inetd's own configuration, not the system's: the sysop's guide's line, on the test's
      // port, user, directories and door.
      std::string line = GuidesInetdLine();
      std::string environmentText;
      for (const std::string& setting : environment)
        environmentText += (environmentText.empty() ? "" : " ") + setting;
      for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
               {"login ", "127.0.0.1:" + std::to_string(port) + " "},
               {" bbs ", " " + LocalUser() + " "},
               {"-C /bbs/doors/shunner ", "-C " + dir_.path().string() + " "},
               {"LINTEL_RUNDIR=/run/lintel-doors LINTEL_CONSOLE=none", environmentText},
               {"/bbs/doors/shunner/shunner /bbs/doors/shunner/rlogin.cfg",
                door[0] + " " + door[1]}}) {
        const std::size_t at = line.find(from);
        if (at == std::string::npos)
          ADD_FAILURE() << "the guide's inetd line has no " << from;
        else
          line.replace(at, from.size(), to);
      }
      dir_.Write("inetd.conf", line + "\n");
      args = {"inetd", "-d", (dir_.path() / "inetd.conf").string()};
    }
    // The door's directory, as systemd's WorkingDirectory= gives it; an inetd runs in "/" and
    // leaves the directory to its line.
    const bool inDoorsDirectory = manager_ != Manager::kInetd;
    child_.pid =
        StartInGroup(args, inDoorsDirectory ? dir_.path() : fs::path("/"), dir_.path() / output_);
  }
  void Stop() {
    if (child_.pid <= 0) return;
    kill(-child_.pid, SIGKILL);
    waitpid(child_.pid, nullptr, 0);
    child_.pid = -1;
  }

  Manager manager_;
  const ScratchDir& dir_;
  std::string output_;
  Child child_;
  int port_ = 0;
};

// The nodes whose doors run now, from the node monitor's sockets in a run directory.
std::set<int> RunningNodesIn(const fs::path& runDir) {
  std::set<int> nodes;
  for (const fs::directory_entry& entry : fs::directory_iterator(runDir)) {
    const std::string name = entry.path().filename().string();  // node<N>.sock
    if (!name.starts_with("node") || !name.ends_with(".sock") || name.size() <= 9) continue;
    const std::string number = name.substr(4, name.size() - 9);
    if (number.find_first_not_of("0123456789") == std::string::npos)
      nodes.insert(std::stoi(number));
  }
  return nodes;
}

// The test's own RLogin client on a plain socket: it sends what it is told, or nothing, and reads
// what the door server answers until the connection closes.
class RawClient {
 public:
  explicit RawClient(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "cannot connect to port " << port;
  }
  ~RawClient() { close(fd_); }
  void Send(std::string_view bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void CloseSending() { shutdown(fd_, SHUT_WR); }
  // Everything received until the server closes the connection; false when it was still open
  // after `within`.
  bool ReadToClose(std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
      pollfd waiting{fd_, POLLIN, 0};
      if (poll(&waiting, 1, 50) != 1) continue;
      char buffer[4096];
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return true;
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }
  const std::string& received() const { return received_; }

 private:
  int fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string received_;
};

// A caller of a BBS that sends it on over RLogin: the real client, with the calling system's
// tag in front of the name.
class RloginCaller : public PtyClient {
 public:
  RloginCaller(int port, const std::string& name)
      : PtyClient({"rlogin", "-l", name, "-p", std::to_string(port), "127.0.0.1"}, "ansi", false) {}
};

// One door server: the door's directory with its configuration naming RLOGIN, the settings, a
// private run directory for the node pool and the node monitor's sockets, and the manager.
class DoorServerTest : public ::testing::Test {
 protected:
  virtual Manager Kind() const = 0;

  void SetUp() override {
    for (const char* program : {"rlogin", "systemd-socket-activate", "inetd"})
      ASSERT_TRUE(OnPath(program)) << "no " << program << ": scripts/install-deps.sh installs it";
    // Line 5 names the door server's settings.
    dir.Write("door.cfg", "RLOGIN\r\nTest BBS\r\nSam\r\nSysop\r\n" +
                              (dir.path() / "doorserver.cfg").string() + "\r\n");
    WriteSettings(dir, LocalUser());
    fs::create_directory(RunDir());
    chmod(RunDir().c_str(), 0700);
  }

  fs::path RunDir() const { return dir.path() / "run"; }

  // Starts the manager for `program` with the door's configuration.
  void Serve(const std::string& program) {
    manager.emplace(
        Kind(), dir, std::vector<std::string>{program, (dir.path() / "door.cfg").string()},
        std::vector<std::string>{"LINTEL_RUNDIR=" + RunDir().string(), "LINTEL_CONSOLE=none",
                                 "LINTEL_DOORSERVER=" + (dir.path() / "doorserver.cfg").string()});
    ASSERT_NE(manager->port(), 0);
  }

  std::set<int> RunningNodes() const { return RunningNodesIn(RunDir()); }
  // Waits until `holds` is true of the running nodes; whether it was within the time.
  bool NodesWithin(const std::function<bool(const std::set<int>&)>& holds,
                   std::chrono::milliseconds within) const {
    const auto deadline = Clock::now() + within;
    while (!holds(RunningNodes())) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  std::string ServerLog() const {
    return fs::exists(dir.path() / "doorserver.log") ? dir.Read("doorserver.log") : "";
  }

  ScratchDir dir;
  std::optional<ConnectionManager> manager;
};

class DoorServer : public DoorServerTest, public ::testing::WithParamInterface<Manager> {
 protected:
  Manager Kind() const override { return GetParam(); }
};

// Shunner behind the real client: the name from the handshake, its tag split off, is the name
// the door looks up and logs; a listed caller sees the file and answers the prompt.
TEST_P(DoorServer, TheRloginClientReachesShunnerWithTheHandshakesName) {
  dir.Write("sysop.cfg", "C,WARN.TXT\r\n");
  dir.Write("shunner.lst", "Name\r\n");
  dir.Write("WARN.TXT", "Go away, Name.\r\n");
  Serve(SHUNNER_PATH);
  RloginCaller caller(manager->port(), "[TAG]Name");
  ASSERT_TRUE(caller.ReadUntilShown(kEnterPrompt, 20s)) << caller.screen().Text() << "\n"
                                                        << ServerLog() << manager->Output();
  EXPECT_NE(caller.screen().Text().find("Go away, Name."), std::string::npos);
  caller.Type("\r");
  EXPECT_TRUE(NodesWithin([](const std::set<int>& nodes) { return nodes.empty(); }, 10s));
  EXPECT_NE(dir.Read("shunner.log").find("Name"), std::string::npos) << dir.Read("shunner.log");
  EXPECT_EQ(dir.Read("shunner.log").find("[TAG]"), std::string::npos);
}

// The one-liner door behind the real client: the line the caller adds is signed with the name
// from the handshake.
TEST_P(DoorServer, TheOnelinerSignsTheLineWithTheHandshakesName) {
#ifndef ONELINER_PATH
  GTEST_SKIP() << "the example door is not built here";
#else
  Serve(ONELINER_PATH);
  RloginCaller caller(manager->port(), "[TAG]Name");
  ASSERT_TRUE(caller.ReadUntilShown(kAddPrompt, 20s)) << caller.screen().Text() << "\n"
                                                      << ServerLog() << manager->Output();
  caller.Type("y");
  ASSERT_TRUE(caller.ReadUntilShown(kTextPrompt, 10s)) << caller.screen().Text();
  caller.Type("Hello over RLogin\r");
  ASSERT_TRUE(NodesWithin([](const std::set<int>& nodes) { return nodes.empty(); }, 10s));
  const std::string wall = dir.Read("ONELINER.DAT");
  EXPECT_NE(wall.find("\tName\tHello over RLogin\r\n"), std::string::npos) << wall;
#endif
}

// Two callers at once run on two nodes; the first one's hang-up ends its door within 2 s and
// frees its node, which the next caller gets, while the second caller's door goes on.
TEST_P(DoorServer, TwoCallersGetTwoNodesAndAHangUpFreesItsNodeWithinTwoSeconds) {
  dir.Write("sysop.cfg", "C,WARN.TXT\r\n");
  dir.Write("shunner.lst", "First\r\nSecond\r\nThird\r\n");
  dir.Write("WARN.TXT", "Go away.\r\n");
  Serve(SHUNNER_PATH);
  RloginCaller first(manager->port(), "[TAG]First");
  ASSERT_TRUE(first.ReadUntilShown(kEnterPrompt, 20s)) << first.screen().Text() << ServerLog();
  const std::set<int> firstNodes = RunningNodes();
  ASSERT_EQ(firstNodes.size(), 1u);
  const int firstNode = *firstNodes.begin();
  RloginCaller second(manager->port(), "[TAG]Second");
  ASSERT_TRUE(second.ReadUntilShown(kEnterPrompt, 20s)) << second.screen().Text() << ServerLog();
  const std::set<int> both = RunningNodes();
  ASSERT_EQ(both.size(), 2u) << "two callers at once share a node";
  const int secondNode = *both.rbegin() == firstNode ? *both.begin() : *both.rbegin();

  const auto hungUp = Clock::now();
  first.HangUp();
  EXPECT_TRUE(
      NodesWithin([&](const std::set<int>& nodes) { return !nodes.contains(firstNode); }, 2s))
      << "the door of the caller who hung up still runs after 2 s";
  const double took = std::chrono::duration<double>(Clock::now() - hungUp).count();
  EXPECT_LT(took, 2.0);
  EXPECT_TRUE(RunningNodes().contains(secondNode)) << "the other caller's door ended too";

  RloginCaller third(manager->port(), "[TAG]Third");
  ASSERT_TRUE(third.ReadUntilShown(kEnterPrompt, 20s)) << third.screen().Text() << ServerLog();
  EXPECT_EQ(RunningNodes(), (std::set<int>{firstNode, secondNode}))
      << "the freed node was not reused";
}

// The sysop's guide's sample settings, its log moved into the test's directory: a system whose
// callers come only from its addresses is refused from loopback, one without addresses gets a
// session, on the first node of machine 1.
TEST_P(DoorServer, TheGuidesSampleSettingsAreTaken) {
  std::ifstream sample(std::string(DOOR_SERVER_DOCS) + "/doorserver.cfg");
  std::stringstream text;
  text << sample.rdbuf();
  std::string settings = text.str();
  const std::string guidesLog = "/var/log/lintel/doorserver.log";
  ASSERT_NE(settings.find(guidesLog), std::string::npos);
  settings.replace(settings.find(guidesLog), guidesLog.size(),
                   (dir.path() / "doorserver.log").string());
  dir.Write("doorserver.cfg", settings);
  chmod((dir.path() / "doorserver.cfg").c_str(), 0600);
  dir.Write("sysop.cfg", "S,0\r\n");
  dir.Write("shunner.lst", "Nobody Listed\r\n");
  Serve(SHUNNER_PATH);
  RawClient fromElsewhere(manager->port());
  fromElsewhere.Send("\0correct-horse-battery-staple\0[DOVE]Ann\0ansi/38400\0"s);
  ASSERT_TRUE(fromElsewhere.ReadToClose(10s));
  EXPECT_EQ(fromElsewhere.received(),
            "\x01"
            "Access denied.\r\n");
  RawClient owl(manager->port());
  owl.Send("\0another-long-random-secret\0[OWL]Bob\0ansi/38400\0"s);
  ASSERT_TRUE(owl.ReadToClose(10s));
  EXPECT_TRUE(owl.received().starts_with('\0')) << owl.received();
  const std::string log = ServerLog();
  EXPECT_NE(log.find("system DOVE: refused, address not allowed for the system"), std::string::npos)
      << log;
  EXPECT_NE(log.find("system OWL: Bob on node 1001"), std::string::npos) << log;
  EXPECT_NE(dir.Read("shunner.log").find("Bob"), std::string::npos);
}

// The sysop's guide's calling script, for a BBS without an RLogin client of its own, on the
// caller's terminal: it sends the secret from its file and "[TAG]" in front of the caller's name,
// and relays the session (here the one-liner's); the hang-up signal a BBS sends it ends the door
// within 2 s; a refusal's text reaches the caller.
TEST_P(DoorServer, TheGuidesCallingScriptSendsTheCallerOn) {
#ifndef ONELINER_PATH
  GTEST_SKIP() << "the example door is not built here";
#else
  ASSERT_TRUE(OnPath("bash"));
  Serve(ONELINER_PATH);
  dir.Write("rlogin-secret", LocalUser() + "\n");
  ScopedEnv secretFile("RLOGIN_SECRET_FILE", (dir.path() / "rlogin-secret").c_str());
  const std::string script = std::string(DOOR_SERVER_DOCS) + "/rlogin-call.sh";
  {
    PtyClient caller(
        {"bash", script, "127.0.0.1", std::to_string(manager->port()), "TAG", "Joe Caller"}, "ansi",
        false);
    ASSERT_TRUE(caller.ReadUntilShown(kAddPrompt, 20s)) << caller.screen().Text() << ServerLog();
    caller.Type("y");
    ASSERT_TRUE(caller.ReadUntilShown(kTextPrompt, 10s)) << caller.screen().Text();
    caller.Type("Sent on by a script\r");
    ASSERT_TRUE(NodesWithin([](const std::set<int>& nodes) { return nodes.empty(); }, 10s));
    EXPECT_NE(dir.Read("ONELINER.DAT").find("\tJoe Caller\tSent on by a script\r\n"),
              std::string::npos)
        << dir.Read("ONELINER.DAT");
  }
  {
    PtyClient caller(
        {"bash", script, "127.0.0.1", std::to_string(manager->port()), "TAG", "Joe Caller"}, "ansi",
        false);
    ASSERT_TRUE(caller.ReadUntilShown(kAddPrompt, 20s)) << caller.screen().Text() << ServerLog();
    caller.HangUp(SIGHUP);
    EXPECT_TRUE(NodesWithin([](const std::set<int>& nodes) { return nodes.empty(); }, 2s))
        << "the door still runs 2 s after the script's hang-up";
  }
  dir.Write("rlogin-secret", "not-the-secret\n");
  PtyClient refused(
      {"bash", script, "127.0.0.1", std::to_string(manager->port()), "TAG", "Joe Caller"}, "ansi",
      false);
  EXPECT_TRUE(refused.ReadUntilShown("Access denied.", 10s)) << refused.screen().Text();
#endif
}

// How a refused connection comes, and what the client and the server's log are told.
struct Refusal {
  const char* name;
  std::string secretOfTag;  // the secret the settings give the system "TAG"
  std::string forTag;       // further settings of "TAG"
  std::string rloginUser;   // the real client's -l argument; empty: the test's own client
  std::string handshake;    // what the test's own client sends (nothing: a silent connection)
  std::string told;         // the text the test's own client gets
  std::string reason;       // the reason as the log line gives it
  std::string claimedTag;   // the system the log line names ("-": none claimed)
  int exitCode;             // the door's exit status
  bool thenCloses = false;  // the test's own client closes its side after the handshake
};
void PrintTo(const Refusal& r, std::ostream* out) {
  *out << r.name;
}

class DoorServerRefuses : public DoorServerTest,
                          public ::testing::WithParamInterface<std::tuple<Manager, Refusal>> {
 protected:
  Manager Kind() const override { return std::get<0>(GetParam()); }
};

// A connection that may not start a session gets a short text after the protocol's refusal byte
// and is closed, within the handshake's time limit and before any session starts (no node
// taken, nothing of the door run); the server's log has one whole line naming the address, the
// claimed system and the reason, never a secret; the door exits with the refusal's own status.
TEST_P(DoorServerRefuses, BeforeAnySessionWithALogLine) {
  const Refusal& r = std::get<1>(GetParam());
  WriteSettings(dir, r.secretOfTag, r.forTag);
  Serve(SHUNNER_PATH);
  const auto connected = Clock::now();
  if (!r.rloginUser.empty()) {
    // This client shows no refusal's text, only that the answer was not the acceptance.
    RloginCaller caller(manager->port(), r.rloginUser);
    EXPECT_TRUE(caller.ReadUntilShown("Didn't receive NULL byte from server", 10s))
        << caller.screen().Text();
  } else {
    RawClient client(manager->port());
    if (!r.handshake.empty()) client.Send(r.handshake);
    if (r.thenCloses) client.CloseSending();
    ASSERT_TRUE(client.ReadToClose(10s)) << "the connection was left open";
    EXPECT_EQ(client.received(), "\x01" + r.told + "\r\n");
  }
  EXPECT_LT(Clock::now() - connected, 8s);
  ASSERT_TRUE(NodesWithin([&](const std::set<int>&) { return !ServerLog().empty(); }, 5s));
  EXPECT_TRUE(RunningNodes().empty());
  EXPECT_FALSE(fs::exists(dir.path() / "shunner.log")) << "a session started";

  const std::string log = ServerLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("RLogin from 127.0.0.1, system " + r.claimedTag + ": refused, " + r.reason),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("\r\n") || log.ends_with("\n")) << log;
  for (const std::string& secret :
       {r.secretOfTag, std::string("not-sent-by-anyone"), std::string("Wr0ngSecret"), LocalUser()})
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows a secret: " << log;
  if (Kind() != Manager::kInetd) {
    ASSERT_TRUE(
        NodesWithin([&](const std::set<int>&) { return !manager->DoorExits().empty(); }, 5s))
        << manager->Output();
    EXPECT_EQ(manager->DoorExits(), std::vector<int>{r.exitCode}) << manager->Output();
  }
}

const std::string kUser = LocalUser();
const std::string kDenied = "Access denied.";
const std::string kBadHandshake = "Bad RLogin handshake.";

INSTANTIATE_TEST_SUITE_P(
    Refusals, DoorServerRefuses,
    ::testing::Combine(
        ::testing::Values(Manager::kSocketActivation, Manager::kSocketActivationOnStdio,
                          Manager::kInetd),
        ::testing::Values(
            Refusal{"WrongSecret", "the-right-secret", "", "[TAG]Name", "", kDenied, "wrong secret",
                    "TAG", 13},
            Refusal{"UnknownTag", kUser, "", "[NOPE]Name", "", kDenied, "unknown system", "NOPE",
                    12},
            Refusal{"NoTag", kUser, "", "Name", "", kDenied, "no system tag in front of the name",
                    "-", 12},
            Refusal{"AddressNotAllowed", kUser, "from 192.0.2.7\n", "[TAG]Name", "", kDenied,
                    "address not allowed for the system", "TAG", 14},
            Refusal{"WrongSecretOfTheTestsClient", kUser, "", "",
                    "\0Wr0ngSecret\0[TAG]Name\0ansi/38400\0"s, kDenied, "wrong secret", "TAG", 13},
            Refusal{"NoLeadingNul", kUser, "", "", kUser + "\0[TAG]Name\0ansi/38400\0"s,
                    kBadHandshake, "malformed handshake", "-", 10},
            Refusal{"ClosedHalfway", kUser, "", "", "\0"s + kUser + "\0[TAG]Na"s, kBadHandshake,
                    "connection closed during the handshake", "-", 10, true},
            // A server user of 65 characters, one more than a handshake may hold.
            Refusal{"TooLong", kUser, "", "", "\0"s + kUser + "\0[TAG]"s + std::string(60, 'n'),
                    kBadHandshake, "malformed handshake", "-", 10},
            Refusal{"Silent", kUser, "", "", "", kBadHandshake, "handshake not complete in time",
                    "-", 11})),
    [](const auto& param) {
      return NameOf(std::get<0>(param.param)) + std::get<1>(param.param).name;
    });

// The sysop's guide's HAProxy configuration in front of two door servers on this machine, as
// two machines would run them: each its own settings ("machine" 1 and 2), run directory and
// health-check port answered by the door's --version, the door's own files shared. New callers
// are spread over both machines by their node numbers' prefixes; a machine whose check port
// stops answering gets no new callers, while its caller stays on.
TEST(DoorServersBehindHaproxy, SpreadCallersAndLeaveOutAMachineThatFailsItsCheck) {
  ASSERT_TRUE(OnPath("haproxy")) << "no haproxy: scripts/install-deps.sh installs it";
  ScratchDir dir;
  dir.Write("sysop.cfg", "C,WARN.TXT\r\n");
  dir.Write("shunner.lst", "Joe\r\nAnn\r\nBob\r\nSue\r\n");
  dir.Write("WARN.TXT", "Go away.\r\n");
  std::vector<std::unique_ptr<ConnectionManager>> doors, checks;
  for (int machine : {1, 2}) {
    const std::string m = std::to_string(machine);
    const fs::path settings = dir.path() / ("machine" + m + ".cfg");
    dir.Write("door" + m + ".cfg",
              "RLOGIN\r\nTest BBS\r\nSam\r\nSysop\r\n" + settings.string() + "\r\n");
    dir.Write(settings.filename(), "machine " + m + "\nlog " +
                                       (dir.path() / ("server" + m + ".log")).string() +
                                       "\nsystem TAG\nsecret " + LocalUser() + "\n");
    chmod(settings.c_str(), 0600);
    const fs::path run = dir.path() / ("run" + m);
    fs::create_directory(run);
    chmod(run.c_str(), 0700);
    doors.push_back(std::make_unique<ConnectionManager>(
        Manager::kSocketActivation, dir,
        std::vector<std::string>{SHUNNER_PATH, (dir.path() / ("door" + m + ".cfg")).string()},
        std::vector<std::string>{"LINTEL_RUNDIR=" + run.string(), "LINTEL_CONSOLE=none"},
        "door" + m + ".out"));
    checks.push_back(std::make_unique<ConnectionManager>(
        Manager::kSocketActivationOnStdio, dir, std::vector<std::string>{SHUNNER_PATH, "--version"},
        std::vector<std::string>{}, "check" + m + ".out"));
  }

  // The guide's configuration on the test's addresses and ports, checked every 200 ms.
  std::ifstream guide(std::string(DOOR_SERVER_DOCS) + "/haproxy.cfg");
  std::stringstream text;
  text << guide.rdbuf();
  std::string config = text.str();
  dir.Write("calling-systems.lst", "127.0.0.1\n");
  const int port = FreeLoopbackPort();
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"    log /dev/log local0\n", ""},
           {"    log global\n", ""},
           {"bind :513", "bind 127.0.0.1:" + std::to_string(port)},
           {"/etc/haproxy/calling-systems.lst", (dir.path() / "calling-systems.lst").string()},
           {"192.0.2.11:513 check port 2514 inter 5s",
            "127.0.0.1:" + std::to_string(doors[0]->port()) + " check port " +
                std::to_string(checks[0]->port()) + " inter 200ms"},
           {"192.0.2.12:513 check port 2514 inter 5s",
            "127.0.0.1:" + std::to_string(doors[1]->port()) + " check port " +
                std::to_string(checks[1]->port()) + " inter 200ms"}}) {
    const std::size_t at = config.find(from);
    ASSERT_NE(at, std::string::npos) << "the guide's haproxy.cfg has no " << from;
    config.replace(at, from.size(), to);
  }
  dir.Write("haproxy.cfg", config);
  Child balancer;
  balancer.pid = StartInGroup({"haproxy", "-db", "-f", (dir.path() / "haproxy.cfg").string()},
                              dir.path(), dir.path() / "haproxy.out");
  const auto listening = Clock::now() + 10s;
  while (!ListeningOn(port) && Clock::now() < listening) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(ListeningOn(port)) << dir.Read("haproxy.out");
  // Both machines pass their first checks.
  const auto checked = Clock::now() + 10s;
  while ((checks[0]->Output().find("died with code 0") == std::string::npos ||
          checks[1]->Output().find("died with code 0") == std::string::npos) &&
         Clock::now() < checked)
    std::this_thread::sleep_for(10ms);

  auto nodesOf = [&](int machine) {
    return RunningNodesIn(dir.path() / ("run" + std::to_string(machine)));
  };
  RloginCaller joe(port, "[TAG]Joe");
  ASSERT_TRUE(joe.ReadUntilShown(kEnterPrompt, 20s))
      << joe.screen().Text() << dir.Read("haproxy.out");
  RloginCaller ann(port, "[TAG]Ann");
  ASSERT_TRUE(ann.ReadUntilShown(kEnterPrompt, 20s)) << ann.screen().Text();
  EXPECT_EQ(nodesOf(1), std::set<int>{1001}) << "new callers were not spread over the machines";
  EXPECT_EQ(nodesOf(2), std::set<int>{2001});

  kill(-checks[1]->pid(), SIGKILL);  // machine 2's check port stops answering
  const auto down = Clock::now() + 10s;
  while (dir.Read("haproxy.out").find("door2 is DOWN") == std::string::npos && Clock::now() < down)
    std::this_thread::sleep_for(10ms);
  ASSERT_NE(dir.Read("haproxy.out").find("door2 is DOWN"), std::string::npos)
      << dir.Read("haproxy.out");
  RloginCaller bob(port, "[TAG]Bob");
  ASSERT_TRUE(bob.ReadUntilShown(kEnterPrompt, 20s)) << bob.screen().Text();
  RloginCaller sue(port, "[TAG]Sue");
  ASSERT_TRUE(sue.ReadUntilShown(kEnterPrompt, 20s)) << sue.screen().Text();
  EXPECT_EQ(nodesOf(1), (std::set<int>{1001, 1002, 1003}));
  EXPECT_EQ(nodesOf(2), std::set<int>{2001}) << "the caller on the machine left out was cut off";
  const std::string shared = dir.Read("shunner.log");
  for (const char* name : {"Joe", "Ann", "Bob", "Sue"})
    EXPECT_NE(shared.find(name), std::string::npos) << name << " missing from the shared log";
}

// A limit of the door server, and how the log names it.
struct Limit {
  const char* name;
  std::string server;  // settings before the first system
  std::string forTag;  // settings of "TAG"
  std::string reason;
  int exitCode;
};
void PrintTo(const Limit& l, std::ostream* out) {
  *out << l.name;
}

class DoorServerLimits : public DoorServerTest,
                         public ::testing::WithParamInterface<std::tuple<Manager, Limit>> {
 protected:
  Manager Kind() const override { return std::get<0>(GetParam()); }
};

// With the machine's or the calling system's callers at their limit, the next caller is told
// politely and logged, with the limit's own exit code, while the caller who is on stays on; once
// that caller has gone, the next one gets in.
TEST_P(DoorServerLimits, TheCallerPastTheLimitIsToldPolitely) {
  const Limit& limit = std::get<1>(GetParam());
  WriteSettings(dir, LocalUser(), limit.forTag, limit.server);
  dir.Write("sysop.cfg", "C,WARN.TXT\r\n");
  dir.Write("shunner.lst", "First\r\nSecond\r\n");
  dir.Write("WARN.TXT", "Go away.\r\n");
  Serve(SHUNNER_PATH);
  {
    RloginCaller first(manager->port(), "[TAG]First");
    ASSERT_TRUE(first.ReadUntilShown(kEnterPrompt, 20s)) << first.screen().Text() << ServerLog();
    RawClient second(manager->port());
    second.Send("\0"s + LocalUser() + "\0[TAG]Second\0ansi/38400\0"s);
    ASSERT_TRUE(second.ReadToClose(10s));
    EXPECT_EQ(second.received(),
              "\x01"
              "All nodes are busy; please call again later.\r\n");
    EXPECT_NE(ServerLog().find("RLogin from 127.0.0.1, system TAG: refused, " + limit.reason),
              std::string::npos)
        << ServerLog();
    EXPECT_EQ(RunningNodes().size(), 1u);
    if (Kind() != Manager::kInetd) {
      ASSERT_TRUE(
          NodesWithin([&](const std::set<int>&) { return !manager->DoorExits().empty(); }, 5s));
      EXPECT_EQ(manager->DoorExits(), std::vector<int>{limit.exitCode}) << manager->Output();
    }
    first.HangUp();
    ASSERT_TRUE(NodesWithin([](const std::set<int>& nodes) { return nodes.empty(); }, 2s));
  }
  RloginCaller next(manager->port(), "[TAG]Second");
  EXPECT_TRUE(next.ReadUntilShown(kEnterPrompt, 20s)) << next.screen().Text() << ServerLog();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DoorServerLimits,
    ::testing::Combine(::testing::Values(Manager::kSocketActivation,
                                         Manager::kSocketActivationOnStdio, Manager::kInetd),
                       ::testing::Values(Limit{"Total", "total 1\n", "", "all 1 nodes are taken",
                                               16},
                                         Limit{"System", "total 5\n", "limit 1\n",
                                               "the system has 1 callers on already", 15})),
    [](const auto& param) {
      return NameOf(std::get<0>(param.param)) + std::get<1>(param.param).name;
    });

INSTANTIATE_TEST_SUITE_P(Managers, DoorServer,
                         ::testing::Values(Manager::kSocketActivation,
                                           Manager::kSocketActivationOnStdio, Manager::kInetd),
                         [](const auto& param) { return NameOf(param.param); });

}  // namespace
}  // namespace lintel::testing
