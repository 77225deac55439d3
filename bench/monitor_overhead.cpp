// Benchmark of the node monitor's cost to the door: Shunner in mode "C" shows a listed caller a
// 4 MB ANSI file (sent whole as one block) on a socket, run after run with and without a monitor
// attached, in turns; the time from the door's start to the caller's last byte of the file, and
// the caller's speed with a monitor as a part of the speed without, against the goal of at least
// 0.9. Then the door waiting at the press-Enter prompt with a monitor attached, and after it has
// gone: the processor time and wake-ups, read from outside once a second, against the goal of at
// most 0.1 % of a core. The monitor is this program's own client of the wire format: it connects
// the moment the door's socket takes connections, asks to attach at once and reads every frame.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door_launch.h"
#include "monitor/monitor_socket.h"
#include "monitor/monitor_wire.h"
#include "process_usage.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace monitor = lintel::monitor;

constexpr std::size_t kFileBytes = 4'000'000;

// A monitor in a thread of its own: it tries to connect until the door listens, attaches, and
// reads until stopped, noting when the door's whole screen arrived.
class AttachedMonitor {
 public:
  explicit AttachedMonitor(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~AttachedMonitor() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Attached() const { return screenAt_.load() != Clock::time_point{}; }
  // The first screen the door sent held none of the art: the monitor was attached before the
  // door showed the file.
  bool AttachedBeforeTheFile() const { return Attached() && blankFirst_; }

 private:
  void Run() {
    int fd = -1;
    while (!stop_ && (fd = monitor::ConnectTo(path_)) < 0) std::this_thread::yield();
    if (fd < 0) return;
    std::string attach = monitor::EncodeAttach();
    if (send(fd, attach.data(), attach.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(attach.size()))
      stop_ = true;
    std::string in;
    char buffer[65536];
    while (!stop_) {
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      in.append(buffer, static_cast<std::size_t>(n));
      for (;;) {
        monitor::DecodeResult decoded = monitor::DecodeFrame(in);
        if (decoded.result != monitor::Decoded::kFrame) break;
        if (decoded.frame.type == monitor::FrameType::kScreen && !Attached()) {
          monitor::ScreenImage image;
          monitor::ApplyScreen(decoded.frame.payload, image);
          blankFirst_ = std::none_of(image.cells.begin(), image.cells.end(),
                                     [](const lintel::Cell& cell) { return cell.ch >= 0x80; });
          screenAt_ = Clock::now();
        }
        in.erase(0, decoded.used);
      }
    }
    close(fd);
  }

  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<Clock::time_point> screenAt_{};
  std::atomic<bool> blankFirst_{false};
};

// A run directory of the benchmark's own, for every door it starts.
struct RunDirectory {
  RunDirectory() {
    char pattern[] = "/tmp/lintel-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    setenv("LINTEL_RUNDIR", pattern, 1);
  }
  ~RunDirectory() { bench::fs::remove_all(path); }
  std::string Socket() const { return monitor::SocketPath(path, 1); }
  std::string path;
};

struct Delivery {
  double seconds = 0;
  bool attachedBefore = false;  // the monitor was attached before the door showed the file
};

Delivery Deliver(const bench::fs::path& dir, const std::string& door, const RunDirectory& run,
                 bool withMonitor) {
  std::optional<AttachedMonitor> watcher;
  if (withMonitor) watcher.emplace(run.Socket());
  const Clock::time_point start = Clock::now();
  bench::Child child = bench::Start(dir, {door, "door.cfg"});
  bench::CallerSide caller(child.caller);
  caller.ReadBlock();
  const Clock::time_point end = Clock::now();
  Delivery delivery;
  delivery.seconds = std::chrono::duration<double>(end - start).count();
  caller.WaitFor(bench::kPressEnterEnd);
  caller.Type("\r");
  bench::Reap(child);
  if (watcher) {
    watcher->Stop();
    delivery.attachedBefore = watcher->AttachedBeforeTheFile();
  }
  return delivery;
}

void MeasureThroughput(const std::string& door, const RunDirectory& run, int runs) {
  const std::string art = bench::AnsiArt(kFileBytes);
  const bench::fs::path dir = bench::MakeShowFileSession(art);
  const bench::RemovedAtEnd removeDir(dir);
  std::vector<double> without, with, speedRatios;
  int attachedBefore = 0;
  for (int i = 0; i < runs; ++i) {
    Delivery plain = Deliver(dir, door, run, false);
    Delivery watched = Deliver(dir, door, run, true);
    without.push_back(plain.seconds);
    with.push_back(watched.seconds);
    speedRatios.push_back(plain.seconds / watched.seconds);
    attachedBefore += watched.attachedBefore ? 1 : 0;
  }
  std::printf(
      "ANSI file of %.1f MB as one block, %d runs each, from the door's start to the"
      "\ncaller's last byte of the file:\n",
      static_cast<double>(art.size()) / 1e6, runs);
  bench::PrintSpread("no monitor", without, 1e3, "ms");
  bench::PrintSpread("monitor attached", with, 1e3, "ms");
  bench::PrintSpread("speed with / without", speedRatios, 1, "(goal: 0.9 or more)");
  std::printf("  the monitor was attached before the door showed the file in %d of %d runs\n",
              attachedBefore, runs);
}

// Processor time and wake-ups over `seconds`, read once a second.
void MeasureWait(pid_t pid, int seconds, const char* label) {
  const Clock::time_point start = Clock::now();
  const bench::Usage first = bench::UsageOf(pid);
  bench::Usage last = first;
  std::vector<double> cpuEachSecond;
  for (int second = 1; second <= seconds; ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    const bench::Usage now = bench::UsageOf(pid);
    cpuEachSecond.push_back(now.cpuSeconds - last.cpuSeconds);
    last = now;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = last.cpuSeconds - first.cpuSeconds;
  std::printf("%s, %.1f s:\n", label, elapsed);
  std::printf(
      "  processor time %.4f s, %.4f %% of a core (goal: at most 0.1 %%), %.2f wake-ups"
      " a second\n",
      cpu, cpu / elapsed * 100, static_cast<double>(last.wakeUps - first.wakeUps) / elapsed);
  bench::PrintSpread("processor each second", cpuEachSecond, 1e6, "us");
}

void MeasureIdle(const std::string& door, const RunDirectory& run, int seconds) {
  const bench::fs::path dir = bench::MakeShowFileSession("Go away.\r\nAnd stay away.\r\n");
  const bench::RemovedAtEnd removeDir(dir);
  AttachedMonitor watcher(run.Socket());
  bench::Child child = bench::Start(dir, {door, "door.cfg"});
  bench::CallerSide caller(child.caller);
  caller.WaitFor(bench::kPressEnterEnd);
  for (int i = 0; i < 200 && !watcher.Attached(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!watcher.Attached()) throw std::runtime_error("the monitor did not attach");
  MeasureWait(child.pid, seconds, "door at the press-Enter prompt, a monitor attached");
  watcher.Stop();
  MeasureWait(child.pid, seconds, "the same door after the monitor left");
  caller.Type("\r");
  bench::Reap(child);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// makes 3 runs and waits 5 seconds.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    RunDirectory run;
    MeasureThroughput(options.door, run, options.shortRuns ? 3 : 9);
    MeasureIdle(options.door, run, options.shortRuns ? 5 : 30);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "monitor_overhead: %s\n", e.what());
    return 1;
  }
  return 0;
}
