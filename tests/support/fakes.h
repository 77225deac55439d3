// Test doubles for the platform interfaces: a virtual clock, a fake caller line, a scripted local
// keyboard and a silent one on a descriptor, the door's random numbers as a fixed sequence, plus
// a fixture that puts the whole framework into its
// program-start state in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/random.h"
#include "lintel/transport.h"

namespace lintel::testing {

// A clock that moves only when slept on, waited on or told to. Actions scheduled on it (a byte
// from the caller, a local key, a hang-up) run when the clock reaches their moment, and a wait
// for input ends there.
class VirtualClock final : public Clock {
 public:
  DateTime Now() override;
  std::int64_t MonotonicMs() override { return ms_; }
  void SleepMs(std::int64_t ms) override { Advance(ms); }
  // Advances to the next whole second or to `untilMs`, or to the first scheduled action before
  // either.
  void WaitForInput(std::span<const int> fds, std::int64_t untilMs) override;

  void Set(const DateTime& when);
  void Advance(std::int64_t ms);
  std::int64_t SleptMs() const { return slept_; }
  // Runs `action` when the clock has advanced `ms` milliseconds from now. Actions at the same
  // moment run in the order they were scheduled.
  void After(std::int64_t ms, std::function<void()> action);
  // Waits for input the clock was asked for.
  int Waits() const { return waits_; }

 private:
  // Moves to `target`, running every action due on the way at its own moment.
  void MoveTo(std::int64_t target);

  std::int64_t base_ = 0;  // seconds since 1970 of the set date and time
  std::int64_t ms_ = 0;
  std::int64_t slept_ = 0;
  int waits_ = 0;
  std::multimap<std::int64_t, std::function<void()>> scheduled_;
};

// What a fake transport did and what it will read; shared so a test can look after ComClose.
struct FakeLine {
  std::string sent;
  std::deque<unsigned char> incoming;
  bool carrier = true;
  bool dtr = true;
  int opens = 0;
  int closes = 0;
  int lastPort = -1;
  std::string dtrChanges;      // "0" and "1" for each SetDtr
  bool reopensOnReset = true;  // false: a descriptor the BBS handed down, paused by a reset
  int drains = 0;              // Drain calls
  int sends = 0;               // Send calls
};

class FakeTransport final : public Transport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  ~FakeTransport() override { ++line_->closes; }
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool ByteWaiting() override { return !line_->incoming.empty(); }
  bool CarrierPresent() override { return line_->carrier; }
  void SetDtr(bool on) override;
  void Flush() override { line_->incoming.clear(); }
  void Drain() override { ++line_->drains; }
  int PollFd() const override { return -1; }
  bool ReopensOnReset() const override { return line_->reopensOnReset; }

 private:
  std::shared_ptr<FakeLine> line_;
};

// Local keys handed out one by one.
class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(std::shared_ptr<std::deque<std::uint16_t>> keys) : keys_(std::move(keys)) {}
  std::optional<std::uint16_t> ReadKey() override;

 private:
  std::shared_ptr<std::deque<std::uint16_t>> keys_;
};

// A keyboard on a descriptor (a terminal, a pipe) that hands out no keys: for waits on the
// keyboard's descriptor, and for the terminal the sysop's console reads.
class SilentKeyboard final : public Keyboard {
 public:
  explicit SilentKeyboard(int fd) : fd_(fd) {}
  std::optional<std::uint16_t> ReadKey() override { return std::nullopt; }
  int PollFd() const override { return fd_; }

 private:
  int fd_;
};

// The door's random numbers for the life of the object: RandomNumber gives these, in order, and
// the system's source is back afterwards. A number outside the bounds the door asked for, or a
// request after the last number, fails the test (and gives the lower bound).
class FixedRandomNumbers final : public RandomSource {
 public:
  FixedRandomNumbers(std::initializer_list<Int32> numbers);
  ~FixedRandomNumbers() override;
  FixedRandomNumbers(const FixedRandomNumbers&) = delete;
  FixedRandomNumbers& operator=(const FixedRandomNumbers&) = delete;
  Int32 Number(Int32 low, Int32 high) override;
  // Numbers not asked for yet.
  std::size_t Left() const { return numbers_.size(); }

 private:
  std::deque<Int32> numbers_;
};

// A scratch directory that is removed again.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory (parents created).
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Program-start state for every test: a fresh record, a closed link on a fake line, a headless
// local screen with scripted keys, the virtual clock at 20 December 1994 13:05:09, and the
// current directory a scratch directory.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a procedure that ends the program and returns its exit status; fails the test when it
  // returns instead.
  template <typename F>
  int ExitCodeOf(F&& procedure);

  VirtualClock clock;
  std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
  std::shared_ptr<std::deque<std::uint16_t>> keys = std::make_shared<std::deque<std::uint16_t>>();
  ScratchDir dir;

 private:
  std::filesystem::path oldCwd_;
};

// A remote caller with an ANSI colour terminal on an open link, the local screen off, nothing
// sent yet.
class RemoteCallerTest : public FrameworkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A remote ANSI caller as BBS software starts the door: StartUp on a real DOOR.SYS, the link
// open on the fake line, the local screen on (headless), an hour left, an inactivity limit of
// 240 seconds and nothing sent yet. Helpers script what the caller and the sysop type.
class StartedDoorTest : public FrameworkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void CallerTypes(const std::string& bytes);
  // The bytes arrive `ms` milliseconds from now.
  void CallerTypesAfter(std::int64_t ms, const std::string& bytes);
  void SysopTypes(std::initializer_list<std::uint16_t> codes);
  // Row `row` of the local screen without blanks at either end.
  std::string Row(int row);
};

#ifdef LINTEL_FIXTURES
// Lintel's own tests: a fixture below the tests/fixtures directory that their build names.
std::string ReadFixture(const std::string& relative);
std::filesystem::path FixturePath(const std::string& relative);
#endif

}  // namespace lintel::testing

#include "lintel/errors.h"

template <typename F>
int lintel::testing::FrameworkTest::ExitCodeOf(F&& procedure) {
  try {
    procedure();
  } catch (const DoorExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "the procedure returned instead of ending the program";
  return -1;
}
