// The fuzz targets' shared set-up: the standing clock, the sink transport, the scratch
// directory and the report of a broken property.
#include "fuzz_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/transport.h"

namespace lintel::fuzz {

namespace {

// The date and time of day never move; sleeping only moves the monotonic clock, so every wait
// of the framework ends at once and two runs on the same input see the same times.
class StandingClock final : public Clock {
 public:
  DateTime Now() override { return {1994, 12, 20, 13, 5, 9}; }
  std::int64_t MonotonicMs() override { return ms_; }
  void SleepMs(std::int64_t ms) override { ms_ += ms; }
  void WaitForInput(std::span<const int>, std::int64_t untilMs) override {
    ms_ = std::min(ms_ + 1000, std::max(untilMs, ms_));
  }

 private:
  std::int64_t ms_ = 0;
};

// A caller who takes every byte and never types or hangs up.
class SinkTransport final : public Transport {
 public:
  bool Send(std::string_view) override { return true; }
  int ReadByte() override { return -1; }
  bool ByteWaiting() override { return false; }
  bool CarrierPresent() override { return true; }
  void SetDtr(bool) override {}
  void Flush() override {}
  int PollFd() const override { return -1; }
};

StandingClock standingClock;
std::filesystem::path startDir;

const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lintel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // The scratch directory goes when the fuzzer ends normally.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace

InScratchDir::InScratchDir() {
  startDir = std::filesystem::current_path();
  std::filesystem::current_path(ScratchDir());
}

InScratchDir::~InScratchDir() {
  std::filesystem::current_path(startDir);
}

void ResetFramework() {
  setenv("LINTEL_CONSOLE", "none", 1);
  ResetSession();
  ResetSerialLink();
  ResetConsole();
  ResetExitCode();
  CloseConfigFile();
  UseClock(&standingClock);
  UseTransportFactory([](Int16) { return std::make_unique<SinkTransport>(); });
  UseConsole(nullptr, nullptr);
}

void ClearScratchDir() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir()))
    std::filesystem::remove_all(entry.path());
}

void WriteScratchFile(const std::string& name, std::string_view contents) {
  std::filesystem::path file = ScratchDir() / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string shown;
  for (unsigned char c : bytes.substr(0, limit)) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    shown += c < 32 || c >= 127 ? std::string(hex) : std::string(1, static_cast<char>(c));
  }
  return shown;
}

void PropertyBroken(const std::string& what, std::string_view input) {
  constexpr std::size_t kShown = 256;
  std::fprintf(stderr, "\n== property broken: %s\n== input (%zu bytes):", what.c_str(),
               input.size());
  for (unsigned char c : input.substr(0, kShown)) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "%s\n", input.size() > kShown ? " ..." : "");
  if (!startDir.empty()) std::filesystem::current_path(startDir);
  std::abort();
}

}  // namespace lintel::fuzz
