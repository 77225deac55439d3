// Benchmark of ShowFile's block mode: Shunner in mode "C" shows a listed caller a 4 MB ANSI file
// (a cursor-movement code on its first line, so it goes whole as one block) on a socket, against
// cat of the same file into the same kind of socket, both read by the same reader, run after run.
// The time from the program's start to the last byte of the file (the delivery), and to the
// press-Enter prompt that follows it once the local screen has shown the file too (the whole
// ShowFile), each against cat's time to the end of the file; and the time the 4 MB add to the
// delivery, the median time for a file of one line taken off, which leaves out each program's
// start-up and the door's own work before the file; the median and range of the times and of the
// speed ratios, against the goal of at least 0.9 of cat's speed.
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

struct Delivery {
  double seconds = 0;        // from the fork to the last byte of the file
  double promptSeconds = 0;  // from the fork to the prompt's last byte; cat has none: its end
  std::size_t bytes = 0;
};

// Starts the program and reads what it sends up to the end of the block (the door's NUL) or of
// the output (cat's end of file).
Delivery Deliver(const bench::fs::path& dir, const std::vector<std::string>& args,
                 bench::CallerOn on) {
  const Clock::time_point start = Clock::now();
  bench::Child child = bench::Start(dir, args, on);
  bench::CallerSide caller(child.caller);
  Delivery delivery;
  delivery.bytes = caller.ReadBlock();
  delivery.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  delivery.promptSeconds = delivery.seconds;
  if (on == bench::CallerOn::kDescriptor3) {  // the door then waits at the press-Enter prompt
    caller.WaitFor(bench::kPressEnterEnd);
    delivery.promptSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    caller.Type("\r");
  }
  bench::Reap(child);
  return delivery;
}

struct Pair {
  Delivery door, cat;
};

// The door and cat, one after the other, on the file of the session directory.
Pair DeliverBoth(const bench::fs::path& dir, const std::string& door) {
  return {Deliver(dir, {door, "door.cfg"}, bench::CallerOn::kDescriptor3),
          Deliver(dir, {"/bin/cat", "show.txt"}, bench::CallerOn::kStandardIo)};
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
  void Print(const char* goal, const char* doorLabel = "shunner") const {
    bench::PrintSpread(doorLabel, door, 1e3, "ms");
    bench::PrintSpread("cat show.txt", cat, 1e3, "ms");
    bench::PrintSpread("speed shunner / cat", speedRatios, 1, goal);
  }
};

void MeasureShowFile(const std::string& door, int runs) {
  const std::string art = bench::AnsiArt(kFileBytes);
  const bench::fs::path bigDir = bench::MakeShowFileSession(art);
  const bench::fs::path oneLineDir = bench::MakeShowFileSession(bench::AnsiArt(1));
  const bench::RemovedAtEnd removeBig(bigDir), removeOneLine(oneLineDir);
  Times whole, toPrompt, oneLine;
  Pair big;
  for (int run = 0; run < runs; ++run) {
    big = DeliverBoth(bigDir, door);
    const Pair small = DeliverBoth(oneLineDir, door);
    whole.Add(big.door.seconds, big.cat.seconds);
    toPrompt.Add(big.door.promptSeconds, big.cat.seconds);
    oneLine.Add(small.door.seconds, small.cat.seconds);
  }
  // Against the median of the one-line runs: a start-up slowed by the shared machine in one run
  // then changes one figure, not the difference of two.
  Times added;
  const double doorBase = bench::Median(oneLine.door), catBase = bench::Median(oneLine.cat);
  for (int run = 0; run < runs; ++run)
    added.Add(whole.door[run] - doorBase, whole.cat[run] - catBase);

  const double megabytes = static_cast<double>(art.size()) / 1e6;
  std::printf(
      "ANSI file of %.1f MB as one block, %d runs, from the start of the program to the last"
      "\nbyte of the file:\n",
      megabytes, runs);
  whole.Print("(goal: 0.9 or more)");
  std::printf("the whole ShowFile, from the start of the program to the press-Enter prompt:\n");
  toPrompt.Print("(goal: 0.9 or more)", "shunner to the prompt");
  std::printf("the time the %.1f MB add (the median time for a file of one line taken off):\n",
              megabytes);
  added.Print("(goal: 0.9 or more)");
  std::printf(
      "bytes received: shunner %zu (screen codes, the file without its line ends), cat %zu\n",
      big.door.bytes, big.cat.bytes);
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// makes 3 runs.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    MeasureShowFile(options.door, options.shortRuns ? 3 : 31);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "show_file_speed: %s\n", e.what());
    return 1;
  }
  return 0;
}
