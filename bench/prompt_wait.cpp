// Benchmark of a door waiting at the press-Enter prompt: Shunner in mode "C" shows a listed
// caller a short file and waits at the prompt; over 30 seconds in which nothing happens, the
// processor time the door uses and how often it wakes up, read from outside once a second,
// against the goals of at most 0.1 % of a core and about one wake-up a second.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "door_launch.h"
#include "process_usage.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScreen = "Go away.\r\nThe sysop does not want you here.\r\n";

void MeasureWait(const std::string& door, int seconds) {
  const bench::fs::path dir = bench::MakeShowFileSession(kScreen);
  const bench::RemovedAtEnd removeDir(dir);
  bench::Child child = bench::Start(dir, {door, "door.cfg"});
  bench::CallerSide caller(child.caller);
  caller.WaitFor(bench::kPressEnterEnd);

  const Clock::time_point start = Clock::now();
  const bench::Usage first = bench::UsageOf(child.pid);
  bench::Usage last = first;
  std::vector<double> cpuEachSecond, wakeUpsEachSecond;
  for (int second = 1; second <= seconds; ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    const bench::Usage now = bench::UsageOf(child.pid);
    cpuEachSecond.push_back(now.cpuSeconds - last.cpuSeconds);
    wakeUpsEachSecond.push_back(static_cast<double>(now.wakeUps - last.wakeUps));
    last = now;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  caller.Type("\r");
  bench::Reap(child);

  const double cpu = last.cpuSeconds - first.cpuSeconds;
  const long wakeUps = last.wakeUps - first.wakeUps;
  std::printf("door waiting at the press-Enter prompt for %.1f s, read once a second:\n", elapsed);
  std::printf("  processor time %.4f s, %.4f %% of a core (goal: at most 0.1 %%, %.3f s)\n", cpu,
              cpu / elapsed * 100, elapsed * 0.001);
  std::printf("  wake-ups       %ld, %.2f a second (goal: about 1 a second)\n", wakeUps,
              static_cast<double>(wakeUps) / elapsed);
  bench::PrintSpread("processor each second", cpuEachSecond, 1e6, "us");
  bench::PrintSpread("wake-ups each second", wakeUpsEachSecond, 1, "");
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// waits 5 seconds.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    MeasureWait(options.door, options.shortRuns ? 5 : 30);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prompt_wait: %s\n", e.what());
    return 1;
  }
  return 0;
}
