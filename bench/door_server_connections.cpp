// Benchmark of one machine's door server under a burst: systemd's socket activation starts a
// Shunner per connection on a loopback port, and 200 RLogin connections are opened at once, each
// sending its handshake as a calling BBS does and waiting for the answer and the press-Enter
// prompt of mode "C". Reported over the runs: the time from the first connection to the last
// prompt, against the same burst served by cat (each connection's handshake echoed back), the
// cheapest program the connection manager can start; each door's processor time and memory at
// its prompt, against each cat's; and that no connection was refused below the limits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door_launch.h"
#include "loopback_port.h"
#include "process_usage.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kSecret = "bench-secret";
constexpr int kTotalLimit = 250;  // the door server's own limit, above the burst

std::string Handshake(int caller) {
  return std::string(1, '\0') + kSecret + '\0' + "[BENCH]Caller " + std::to_string(caller) + '\0' +
         "ansi/38400" + '\0';
}

// systemd-socket-activate with a program per connection on its standard input and output, in a
// process group of its own with the
// programs it starts, all killed at the end.
class SocketActivation {
 public:
  SocketActivation(const bench::fs::path& dir, const std::vector<std::string>& program,
                   const std::vector<std::string>& environment) {
    port_ = lintel::testing::FreeLoopbackPort();
    // --inetd: the connection on standard input and output, where cat reads and writes it.
    std::vector<std::string> args{"systemd-socket-activate", "--accept", "--inetd", "-l",
                                  "127.0.0.1:" + std::to_string(port_)};
    for (const std::string& setting : environment) args.insert(args.end(), {"-E", setting});
    args.insert(args.end(), program.begin(), program.end());
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      int devNull = open("/dev/null", O_RDWR);
      if (devNull < 0 || chdir(dir.c_str()) != 0) _exit(126);
      for (int fd = 0; fd <= 2; ++fd) dup2(devNull, fd);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    const Clock::time_point deadline = Clock::now() + 10s;
    while (!lintel::testing::ListeningOn(port_)) {
      if (Clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_)
        throw std::runtime_error("systemd-socket-activate did not listen (is systemd installed?)");
      std::this_thread::sleep_for(5ms);
    }
  }
  ~SocketActivation() {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  SocketActivation(const SocketActivation&) = delete;
  SocketActivation& operator=(const SocketActivation&) = delete;
  int port() const { return port_; }
  // The programs it runs now.
  std::vector<pid_t> Children() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                     "/children");
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// One burst: `count` connections opened at once, each sending its handshake and reading until
// `done` holds of what connection i received. The time from the first connect to the last
// connection done, and how many were refused (the RLogin refusal byte first, or closed before
// done).
struct Burst {
  double seconds = 0;
  int refused = 0;
  std::vector<int> sockets;
  ~Burst() {
    for (int fd : sockets) close(fd);
  }
};

template <typename Done>
void RunBurst(Burst& burst, int port, int count, Done done) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("out of sockets");
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
      throw std::runtime_error("cannot connect");
    burst.sockets.push_back(fd);
  }
  std::vector<std::string> received(static_cast<std::size_t>(count));
  std::vector<bool> sent(static_cast<std::size_t>(count)),
      finished(static_cast<std::size_t>(count));
  int open = count;
  const Clock::time_point deadline = start + 120s;
  while (open > 0) {
    if (Clock::now() > deadline) throw std::runtime_error("the burst did not end in 120 s");
    std::vector<pollfd> waiting;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < received.size(); ++i) {
      if (finished[i]) continue;
      waiting.push_back({burst.sockets[i], static_cast<short>(sent[i] ? POLLIN : POLLOUT), 0});
      which.push_back(i);
    }
    if (poll(waiting.data(), waiting.size(), 1000) <= 0) continue;
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      const std::size_t i = which[k];
      if (waiting[k].revents == 0) continue;
      if (!sent[i]) {
        const std::string handshake = Handshake(static_cast<int>(i) + 1);
        if (send(burst.sockets[i], handshake.data(), handshake.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(handshake.size()))
          throw std::runtime_error("the handshake did not go out at once");
        sent[i] = true;
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(burst.sockets[i], buffer, sizeof buffer);
      if (got > 0) received[i].append(buffer, static_cast<std::size_t>(got));
      const bool refused = !received[i].empty() && received[i][0] == '\x01';
      if (got <= 0 || refused || done(i, received[i])) {
        finished[i] = true;
        --open;
        if (got <= 0 || refused) ++burst.refused;  // closed or refused before it was done
      }
    }
  }
  burst.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

// What every program of a burst has used by the time it was done: processor seconds and
// resident kilobytes (all, and its own).
struct PerProgram {
  std::vector<double> cpu, totalKb, privateKb;
};
void Measure(const SocketActivation& manager, PerProgram& into) {
  for (pid_t pid : manager.Children()) {
    into.cpu.push_back(bench::UsageOf(pid).cpuSeconds);
    const bench::Resident resident = bench::ResidentOf(pid);
    into.totalKb.push_back(static_cast<double>(resident.totalKb));
    into.privateKb.push_back(static_cast<double>(resident.privateKb));
  }
}

// The door server's directory: Shunner's configuration naming RLOGIN and the settings (line 5),
// every caller listed for mode C, the run directory for the node pool.
bench::fs::path MakeDoorServerDir(int count) {
  const bench::fs::path dir = bench::MakeShowFileSession("Go away.\r\n");
  const bench::fs::path settings = dir / "doorserver.cfg";
  bench::WriteFile(dir / "door.cfg",
                   "RLOGIN\r\nBench BBS\r\nSam\r\nSysop\r\n" + settings.string() + "\r\n");
  bench::WriteFile(settings, "total " + std::to_string(kTotalLimit) + "\nlog " +
                                 (dir / "doorserver.log").string() + "\nsystem BENCH\nsecret " +
                                 kSecret + "\n");
  chmod(settings.c_str(), 0600);
  std::string list;
  for (int i = 1; i <= count; ++i) list += "Caller " + std::to_string(i) + "\r\n";
  bench::WriteFile(dir / "shunner.lst", list);
  bench::fs::create_directory(dir / "run");
  chmod((dir / "run").c_str(), 0700);
  return dir;
}

// How many lines of the server's log are refusals.
int RefusalsLogged(const bench::fs::path& dir) {
  std::ifstream in(dir / "doorserver.log");
  int refusals = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("refused") != std::string::npos) ++refusals;
  return refusals;
}

void MeasureBursts(const std::string& door, int count, int runs) {
  std::vector<double> doorSeconds, catSeconds, ratios;
  PerProgram doors, cats;
  int refused = 0, refusalsLogged = 0;
  for (int run = 0; run < runs; ++run) {
    const bench::fs::path dir = MakeDoorServerDir(count);
    bench::RemovedAtEnd removeDir(dir);
    {
      SocketActivation manager(dir, {door, (dir / "door.cfg").string()},
                               {"LINTEL_RUNDIR=" + (dir / "run").string(), "LINTEL_CONSOLE=none"});
      Burst burst;
      RunBurst(burst, manager.port(), count, [](std::size_t, const std::string& received) {
        return received.starts_with('\0') &&
               received.find(bench::kPressEnterEnd) != std::string::npos;
      });
      Measure(manager, doors);
      doorSeconds.push_back(burst.seconds);
      refused += burst.refused;
    }
    refusalsLogged += RefusalsLogged(dir);
    {
      SocketActivation manager(dir, {"/bin/cat"}, {});
      Burst burst;
      RunBurst(burst, manager.port(), count, [](std::size_t i, const std::string& received) {
        return received.size() == Handshake(static_cast<int>(i) + 1).size();
      });
      Measure(manager, cats);
      catSeconds.push_back(burst.seconds);
      refused += burst.refused;
    }
    ratios.push_back(doorSeconds.back() / catSeconds.back());
  }

  const std::size_t all = static_cast<std::size_t>(count * runs);
  if (refused != 0 || refusalsLogged != 0 || doors.cpu.size() != all || cats.cpu.size() != all)
    throw std::runtime_error(std::to_string(refused) + " connections refused (" +
                             std::to_string(refusalsLogged) + " logged), " +
                             std::to_string(doors.cpu.size()) + " doors and " +
                             std::to_string(cats.cpu.size()) + " cats running of " +
                             std::to_string(all) + ", below the limits");
  std::printf(
      "%d RLogin connections at once against systemd-socket-activate --accept --inetd,"
      " %d runs:\n",
      count, runs);
  bench::PrintSpread("to the last prompt", doorSeconds, 1e3, "ms");
  bench::PrintSpread("cat: to the last echo", catSeconds, 1e3, "ms");
  bench::PrintSpread("ratio door / cat", ratios, 1, "");
  bench::PrintSpread("each door's processor", doors.cpu, 1e3, "ms");
  bench::PrintSpread("each cat's processor", cats.cpu, 1e3, "ms");
  bench::PrintSpread("each door's VmRSS", doors.totalKb, 1, "KB");
  bench::PrintSpread("each cat's VmRSS", cats.totalKb, 1, "KB");
  bench::PrintSpread("each door's RssAnon", doors.privateKb, 1, "KB");
  bench::PrintSpread("each cat's RssAnon", cats.privateKb, 1, "KB");
  std::printf("  doors and cats running: %zu of %zu each; refused below the limit of %d: none\n",
              doors.cpu.size(), all, kTotalLimit);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// opens 50 connections in 2 runs.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    if (options.shortRuns)
      MeasureBursts(options.door, 50, 2);
    else
      MeasureBursts(options.door, 200, 5);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "door_server_connections: %s\n", e.what());
    return 1;
  }
  return 0;
}
