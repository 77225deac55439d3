// A running child's processor time, wake-ups and resident memory.
#include "process_usage.h"

#include <time.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// The number after "name:" in a /proc status file, 0 when the line is missing.
long StatusField(const std::filesystem::path& status, const std::string& name) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::stol(line.substr(name.size() + 1));
  return 0;
}

}  // namespace

Usage UsageOf(pid_t pid) {
  clockid_t clock;
  timespec cpu{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &cpu) != 0)
    throw std::runtime_error("cannot read the processor time of process " + std::to_string(pid));
  Usage usage;
  usage.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks))
    usage.wakeUps += StatusField(task.path() / "status", "voluntary_ctxt_switches");
  return usage;
}

Resident ResidentOf(pid_t pid) {
  const std::filesystem::path status = "/proc/" + std::to_string(pid) + "/status";
  return {StatusField(status, "VmRSS"), StatusField(status, "RssAnon")};
}

}  // namespace bench
