// What a running child has used so far, read from outside while it runs: its processor time
// (the process's CPU-time clock, all threads, to the nanosecond), its wake-ups (the voluntary
// context switches of all its threads) and its resident memory, from /proc.
#pragma once

#include <sys/types.h>

namespace bench {

struct Usage {
  double cpuSeconds = 0;
  long wakeUps = 0;  // each time a thread slept and was woken again
};
Usage UsageOf(pid_t pid);

struct Resident {
  long totalKb = 0;    // VmRSS: every page in memory, the program's code and libraries included
  long privateKb = 0;  // RssAnon: the pages that are the process's own
};
Resident ResidentOf(pid_t pid);

}  // namespace bench
