// Benchmark of ShowFile's block mode: Shunner in mode "C" shows a listed caller a 4 MB ANSI file
// (a cursor-movement code on its first line, so it goes whole as one block) on a socket, against
// cat of the same file into the same kind of socket, both read by the same reader, run after run.
// The time from the first byte the caller receives to the last byte of the file, with the median
// and range of the times and of the speed ratio, against the goal of at least 0.9 of cat's speed;
// and the same from the program's start, which adds the door's start-up.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "door_launch.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = 4'000'000;

// ANSI art: rows of 80 shaded blocks (code page 437) in changing colours, the cursor saved at the
// top as drawings that come back to it do.
std::string AnsiArt() {
  const char shades[] = {'\xB0', '\xB1', '\xB2', '\xDB'};
  std::string art = "\x1B[s";
  for (int row = 0; art.size() < kFileBytes; ++row) {
    for (int span = 0; span < 8; ++span) {
      art += "\x1B[1;3" + std::to_string((row + span) % 8) + "m";
      art.append(10, shades[(row + span) % 4]);
    }
    art += "\r\n";
  }
  return art + "\x1B[0m\r\n";
}

struct Delivery {
  double sendingSeconds = 0;  // from the first byte received to the last byte of the file
  double wholeSeconds = 0;    // from the fork to the last byte of the file
  std::size_t bytes = 0;
};

// Starts the program and reads what it sends up to the end of the block (the door's NUL) or of
// the output (cat's end of file).
Delivery Deliver(const bench::fs::path& dir, const std::vector<std::string>& args,
                 bench::CallerOn on, bool isDoor) {
  const Clock::time_point start = Clock::now();
  bench::Child child = bench::Start(dir, args, on);
  bench::CallerSide caller(child.caller);
  caller.WaitForByte();
  const Clock::time_point firstByte = Clock::now();
  Delivery delivery;
  delivery.bytes = caller.ReadBlock();
  const Clock::time_point end = Clock::now();
  delivery.sendingSeconds = std::chrono::duration<double>(end - firstByte).count();
  delivery.wholeSeconds = std::chrono::duration<double>(end - start).count();
  if (isDoor) {
    caller.WaitFor(bench::kPressEnterEnd);
    caller.Type("\r");
  }
  bench::Reap(child);
  return delivery;
}

// The door's and cat's times run after run, and cat's time over the door's: the door's speed as
// a part of cat's.
struct Times {
  std::vector<double> door, cat, speedRatios;

  void Add(double doorSeconds, double catSeconds) {
    door.push_back(doorSeconds);
    cat.push_back(catSeconds);
    speedRatios.push_back(catSeconds / doorSeconds);
  }
  void Print(const char* goal) const {
    bench::PrintSpread("shunner", door, 1e3, "ms");
    bench::PrintSpread("cat show.txt", cat, 1e3, "ms");
    bench::PrintSpread("speed shunner / cat", speedRatios, 1, goal);
  }
};

void MeasureShowFile(const std::string& door, int runs) {
  const std::string art = AnsiArt();
  const bench::fs::path dir = bench::MakeShowFileSession(art);
  Times sending, whole;
  Delivery fromDoor, fromCat;
  for (int run = 0; run < runs; ++run) {
    fromDoor = Deliver(dir, {door, "door.cfg"}, bench::CallerOn::kDescriptor3, true);
    fromCat = Deliver(dir, {"/bin/cat", "show.txt"}, bench::CallerOn::kStandardIo, false);
    sending.Add(fromDoor.sendingSeconds, fromCat.sendingSeconds);
    whole.Add(fromDoor.wholeSeconds, fromCat.wholeSeconds);
  }
  bench::fs::remove_all(dir);

  const double megabytes = static_cast<double>(art.size()) / 1e6;
  std::printf(
      "ANSI file of %.1f MB as one block, %d runs, from the first byte received to the\n"
      "last byte of the file:\n",
      megabytes, runs);
  sending.Print("(goal: 0.9 or more)");
  std::printf("the same from the start of the program (the door's start-up included):\n");
  whole.Print("");
  std::printf(
      "bytes received: shunner %zu (screen codes, the file without its line ends), cat %zu\n",
      fromDoor.bytes, fromCat.bytes);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// makes 3 runs.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    MeasureShowFile(options.door, options.shortRuns ? 3 : 9);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "show_file_speed: %s\n", e.what());
    return 1;
  }
  return 0;
}
