// Benchmark of the time from a caller's keystroke to the door's answer on a socket: Shunner in
// mode "C" pages a long file 21 lines at a time, and each Enter at the paging prompt brings the
// next page. The time from sending the Enter to the first byte of the answer, over 1,000
// keystrokes, against cat echoing a keystroke on the same kind of socket, the two in turns so
// that both meet the same load of the machine; the median and the 99th percentile, against the
// goal of a 99th percentile under 1 ms.
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "door_launch.h"
#include "statistics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPageLines = 21;
constexpr std::chrono::milliseconds kQuiet{3};

// A file of `pages` full pages of plain lines and a short last page.
std::string PagedFile(int pages) {
  std::string file;
  for (int line = 1; line <= pages * kPageLines + 5; ++line)
    file += "Line " + std::to_string(line) + " of the sysop's long bulletin, plain text only.\r\n";
  return file;
}

// Once the link has been quiet for a moment (the door sleeps at its prompt, as it does when a
// person reads a page before typing), types one Enter; the seconds until the first byte of the
// answer.
double AnswerTime(bench::CallerSide& caller) {
  caller.DropUntilQuiet(kQuiet);
  const Clock::time_point sent = Clock::now();
  caller.Type("\r");
  caller.WaitForByte();
  return std::chrono::duration<double>(Clock::now() - sent).count();
}

void PrintLatency(const char* label, const std::vector<double>& seconds) {
  std::printf("  %-12s median %7.1f us, 99th percentile %7.1f us, longest %7.1f us\n", label,
              bench::Median(seconds) * 1e6, bench::Percentile(seconds, 99) * 1e6,
              bench::Percentile(seconds, 100) * 1e6);
}

void MeasureKeystrokes(const std::string& door, int keystrokes) {
  const bench::fs::path dir = bench::MakeShowFileSession(PagedFile(keystrokes));
  const bench::RemovedAtEnd removeDir(dir);
  bench::Child doorChild = bench::Start(dir, {door, "door.cfg"});
  bench::Child echoChild = bench::Start(dir, {"/bin/cat"}, bench::CallerOn::kStandardIo);
  bench::CallerSide doorCaller(doorChild.caller), echoCaller(echoChild.caller);
  doorCaller.WaitFor(bench::kPagingEnd);

  std::vector<double> doorTimes, echoTimes;
  for (int key = 1; key <= keystrokes; ++key) {
    doorTimes.push_back(AnswerTime(doorCaller));
    doorCaller.WaitFor(key < keystrokes ? bench::kPagingEnd : bench::kPressEnterEnd);
    echoTimes.push_back(AnswerTime(echoCaller));
  }
  doorCaller.Type("\r");
  bench::Reap(doorChild);
  shutdown(echoChild.caller, SHUT_WR);  // cat ends at the end of its input
  bench::Reap(echoChild);

  std::printf("keystroke to answer on a socket, %d keystrokes each, in turns:\n", keystrokes);
  PrintLatency("shunner page", doorTimes);
  PrintLatency("cat echo", echoTimes);
  std::printf("  ratio shunner / cat: median %.2f, 99th percentile %.2f\n",
              bench::Median(doorTimes) / bench::Median(echoTimes),
              bench::Percentile(doorTimes, 99) / bench::Percentile(echoTimes, 99));
  std::printf("  (goal: a 99th percentile of shunner under 1000 us)\n");
}

}  // namespace

// The door to measure: the built shunner, or another build named on the command line; --short
// takes 100 keystrokes.
int main(int argc, char** argv) {
  const bench::Options options = bench::ParseOptions(argc, argv);
  try {
    MeasureKeystrokes(options.door, options.shortRuns ? 100 : 1000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keystroke_latency: %s\n", e.what());
    return 1;
  }
  return 0;
}
