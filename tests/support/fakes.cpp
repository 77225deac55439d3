// Test doubles for the platform interfaces and the program-start fixture.
#include "fakes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "lintel/door.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"
#include "lintel/session.h"
#include "lintel/status_line.h"

namespace lintel::testing {

// A DOOR.SYS as real BBS software wrote it, compiled in from the fixtures.
extern const std::string_view kStartedDoorSys;

// The time is the set second plus the whole seconds the clock has advanced, so milliseconds are
// dropped. UTC conversion here and in Set keeps the result independent of the host's time zone.
DateTime VirtualClock::Now() {
  std::time_t seconds = static_cast<std::time_t>(base_ + ms_ / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void VirtualClock::Set(const DateTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // Takes off the seconds already elapsed, because Now adds them back: with ms_ at 5500, 5 is
  // subtracted and Now reads exactly `when`. Leaving ms_ alone keeps scheduled actions and
  // MonotonicMs from jumping.
  base_ = timegm(&tm) - ms_ / 1000;
}

void VirtualClock::Advance(std::int64_t ms) {
  // Counts sleeps and direct calls alike; time passed in WaitForInput goes straight to MoveTo and
  // is not included.
  slept_ += ms;
  MoveTo(ms_ + ms);
}

void VirtualClock::WaitForInput(std::span<const int>, std::int64_t untilMs) {
  ++waits_;
  std::int64_t target = std::min(ms_ + (1000 - (ms_ % 1000 + 1000) % 1000), untilMs);
  if (!scheduled_.empty() && scheduled_.begin()->first < target) target = scheduled_.begin()->first;
  MoveTo(std::max(target, ms_));
}

void VirtualClock::After(std::int64_t ms, std::function<void()> action) {
  // A negative delay counts as zero. Even then the action does not run here but on the next move
  // of the clock.
  scheduled_.emplace(ms_ + std::max<std::int64_t>(ms, 0), std::move(action));
}

void VirtualClock::MoveTo(std::int64_t target) {
  // The earliest entry is looked up afresh each round, since an action may schedule more. Moving
  // from 0 to 1000, an action at 300 that calls After(200) has its follow-up run at 500 in the
  // same move.
  while (!scheduled_.empty() && scheduled_.begin()->first <= target) {
    auto due = scheduled_.begin();
    ms_ = std::max(ms_, due->first);
    std::function<void()> action = std::move(due->second);
    // Erased before the call, so an action that moves the clock itself does not find its own entry
    // still due.
    scheduled_.erase(due);
    action();
  }
  ms_ = target;
}

bool FakeTransport::Send(std::string_view bytes) {
  // Counted before the carrier check, so attempts refused without a carrier are included although
  // their bytes never reach `sent`.
  ++line_->sends;
  if (!line_->carrier) return false;
  line_->sent.append(bytes);
  return true;
}

int FakeTransport::ReadByte() {
  // -1 cannot be mistaken for data: the queue holds unsigned bytes, so 0xFF comes back as 255.
  if (line_->incoming.empty()) return -1;
  int byte = line_->incoming.front();
  line_->incoming.pop_front();
  return byte;
}

void FakeTransport::SetDtr(bool on) {
  line_->dtr = on;
  line_->dtrChanges += on ? '1' : '0';
}

std::optional<std::uint16_t> FakeKeyboard::ReadKey() {
  if (keys_->empty()) return std::nullopt;
  std::uint16_t key = keys_->front();
  keys_->pop_front();
  return key;
}

FixedRandomNumbers::FixedRandomNumbers(std::initializer_list<Int32> numbers) : numbers_(numbers) {
  UseRandomSource(this);
}

FixedRandomNumbers::~FixedRandomNumbers() {
  UseRandomSource(nullptr);
}

Int32 FixedRandomNumbers::Number(Int32 low, Int32 high) {
  if (numbers_.empty()) {
    ADD_FAILURE() << "the door asked for a random number from " << low << " to " << high
                  << " after the last one the test gave";
    return low;
  }
  Int32 number = numbers_.front();
  numbers_.pop_front();
  if (number < low || number > high) {
    ADD_FAILURE() << "the test gave the random number " << number
                  << ", but the door asked for one from " << low << " to " << high;
    return low;
  }
  return number;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lintel-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& contents) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << contents;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void FrameworkTest::SetUp() {
  ResetSession();
  ResetSerialLink();
  ResetConsole();
  ResetExitCode();
  CloseConfigFile();
  SetReportedDosVersion(5, 0);
  clock.Set({1994, 12, 20, 13, 5, 9});
  UseClock(&clock);
  SetDropFileLinkFailure(std::nullopt);
  UseTransportFactory([this](Int16 port) {
    ++line->opens;
    line->lastPort = port;
    return std::make_unique<FakeTransport>(line);
  });
  UseConsole(nullptr, std::make_unique<FakeKeyboard>(keys));
  oldCwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
}

void FrameworkTest::TearDown() {
  // Leaves the scratch directory before `dir` is destroyed and removes it.
  std::filesystem::current_path(oldCwd_);
  ResetSerialLink();
  UseTransportFactory(nullptr);
  UseClock(nullptr);
  ResetConsole();
}

void RemoteCallerTest::SetUp() {
  FrameworkTest::SetUp();
  Session.LocalMode = 0;
  Session.ScreenOn = kOff;
  Session.AnsiOn = kOn;
  Session.ColourOn = kOn;
  ComOpen(1, 0, 8, 0, 0, kRtsCts);
  // Drops anything sent while opening, so a test sees only its own output.
  line->sent.clear();
}

void RemoteCallerTest::TearDown() {
  ComClose();
  FrameworkTest::TearDown();
}

void StartedDoorTest::SetUp() {
  FrameworkTest::SetUp();
  dir.Write("DOOR.SYS", std::string(kStartedDoorSys));
  dir.Write("DOOR.CFG", JoinCrLf({"door.sys", "Test BBS", "Sam", "Sysop"}));
  Session.DoorName = "Test";
  Session.IdleLimit = 240;
  // A relative name, which resolves because the base SetUp has made the scratch directory current.
  Session.CommandTail = "DOOR.CFG";
  StartUp();
  CloseConfigFile();
  // Set after StartUp so that these values stand whatever start-up put there; the status line is
  // then redrawn from them.
  Session.AnsiOn = kOn;
  Session.ColourOn = kOff;
  Session.MinutesAllowed = 60;
  Session.TimeAdjust = 0;
  Session.MinutesUsedExtra = 0;
  UpdateStatusLine();
  line->sent.clear();
}

void StartedDoorTest::TearDown() {
  ComClose();
  FrameworkTest::TearDown();
}

void StartedDoorTest::CallerTypes(const std::string& bytes) {
  for (unsigned char byte : bytes) line->incoming.push_back(byte);
}

void StartedDoorTest::CallerTypesAfter(std::int64_t ms, const std::string& bytes) {
  // `bytes` is captured by copy, as the action runs long after the caller's string may be gone.
  clock.After(ms, [this, bytes] { CallerTypes(bytes); });
}

void StartedDoorTest::SysopTypes(std::initializer_list<std::uint16_t> codes) {
  for (std::uint16_t code : codes) keys->push_back(code);
}

std::string StartedDoorTest::Row(int row) {
  return Trim(Screen().RowText(row));
}

}  // namespace lintel::testing
