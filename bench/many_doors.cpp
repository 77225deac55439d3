// Benchmark of many doors waiting at once: 200 Shunners in mode "C", each with its caller on its
// own socket, show a short file and wait at the press-Enter prompt. Over a minute in which
// nothing happens, the processor time of all of them, against the goal of under 2 % of one core
// in total; and each door's resident memory, against a cat waiting on a socket.
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door_launch.h"
#include "process_usage.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScreen = "Go away.\r\nThe sysop does not want you here.\r\n";

struct WaitingDoor {
  bench::fs::path dir;
  std::optional<bench::RemovedAtEnd> removeDir;
  bench::Child child;
  std::unique_ptr<bench::CallerSide> caller;
};

// The resident memory of a cat that has answered one byte, so it is the program and not the
// benchmark it was forked from.
bench::Resident WaitingCat(const bench::fs::path& dir) {
  bench::Child cat = bench::Start(dir, {"/bin/cat"}, bench::CallerOn::kStandardIo);
  bench::CallerSide caller(cat.caller);
  caller.Type("x");
  caller.WaitForByte();
  const bench::Resident resident = bench::ResidentOf(cat.pid);
  shutdown(cat.caller, SHUT_WR);
  bench::Reap(cat);
  return resident;
}

void PrintMemory(const char* label, const std::vector<double>& kb) {
  bench::PrintSpread(label, kb, 1, "KB");
}

void MeasureDoors(const std::string& door, int count, int seconds) {
  std::vector<WaitingDoor> doors(static_cast<std::size_t>(count));
  for (WaitingDoor& d : doors) {
    d.dir = bench::MakeShowFileSession(kScreen);
    d.removeDir.emplace(d.dir);
    d.child = bench::Start(d.dir, {door, "door.cfg"});
    d.caller = std::make_unique<bench::CallerSide>(d.child.caller);
  }
  for (WaitingDoor& d : doors) d.caller->WaitFor(bench::kPressEnterEnd);

  std::vector<bench::Usage> before;
  for (WaitingDoor& d : doors) before.push_back(bench::UsageOf(d.child.pid));
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> cpuPerMinute, wakeUpsPerSecond, totalKb, privateKb;
  double cpu = 0;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const bench::Usage after = bench::UsageOf(doors[i].child.pid);
    const double used = after.cpuSeconds - before[i].cpuSeconds;
    cpu += used;
    cpuPerMinute.push_back(used / elapsed * 60);
    wakeUpsPerSecond.push_back(static_cast<double>(after.wakeUps - before[i].wakeUps) / elapsed);
    const bench::Resident resident = bench::ResidentOf(doors[i].child.pid);
    totalKb.push_back(static_cast<double>(resident.totalKb));
    privateKb.push_back(static_cast<double>(resident.privateKb));
  }
  const bench::Resident cat = WaitingCat(doors.front().dir);
  for (WaitingDoor& d : doors) {
    d.caller->Type("\r");
    bench::Reap(d.child);
  }

  double allKb = 0, allPrivateKb = 0;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    allKb += totalKb[i];
    allPrivateKb += privateKb[i];
  }
  std::printf("%d doors waiting at the press-Enter prompt, measured over %.1f s%s:\n", count,
              elapsed, seconds == 60 ? "" : ", scaled to a minute");
  std::printf(
      "  processor time of all doors: %.3f s a minute, %.3f %% of one core"
      " (goal: under 2 %%)\n",
      cpu / elapsed * 60, cpu / elapsed * 100);
  bench::PrintSpread("each door", cpuPerMinute, 1e3, "ms a minute");
  bench::PrintSpread("wake-ups of each door", wakeUpsPerSecond, 1, "a second");
  PrintMemory("VmRSS of each door", totalKb);
  PrintMemory("RssAnon of each door", privateKb);
  std::printf(
      "  all doors: VmRSS %.1f MB (the shared code counted in every door), RssAnon %.1f MB\n",
      allKb / 1024, allPrivateKb / 1024);
  std::printf("  a cat waiting on a socket: VmRSS %ld KB, RssAnon %ld KB\n", cat.totalKb,
              cat.privateKb);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// runs 20 doors for 15 seconds.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    if (options.shortRuns)
      MeasureDoors(options.door, 20, 15);
    else
      MeasureDoors(options.door, 200, 60);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "many_doors: %s\n", e.what());
    return 1;
  }
  return 0;
}
