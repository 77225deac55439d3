// DetectAnsi: the cursor-position request, the terminal's answer within the two seconds, after
// them or never, what is left in the receive buffer, a hang-up during the wait, and local mode.
#include "lintel/remote_ansi.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

constexpr std::int64_t kTwoSecondsMs = 2 * 18 * 10000 / 182;  // Delay(2): 36 ticks of 18.2 Hz

class DetectAnsiTest : public testing::RemoteCallerTest {
 protected:
  void SetUp() override {
    RemoteCallerTest::SetUp();
    Session.AnsiOn = 0;
  }
  // The caller's terminal sends bytes `ms` milliseconds from now.
  void Answer(std::int64_t ms, const std::string& bytes) {
    clock.After(ms, [this, bytes] {
      line->incoming.insert(line->incoming.end(), bytes.begin(), bytes.end());
    });
  }
  std::string Waiting() const { return {line->incoming.begin(), line->incoming.end()}; }
};

struct AnswerCase {
  const char* name;
  std::int64_t afterMs;  // -1: no answer
  std::string answer;
  Int16 ansiOn;         // AnsiOn afterwards
  std::string waiting;  // left in the receive buffer once the answer has come
  std::int64_t waitedMs;
  std::int64_t restAfterMs;  // -1, or the rest of an answer cut in two comes then
  std::string rest;
};

TEST_F(DetectAnsiTest, AnAnswerWithinTwoSecondsTurnsAnsiOn) {
  constexpr std::int64_t kTwo = kTwoSecondsMs;
  const AnswerCase cases[] = {
      {"prompt answer", 100, "\x1b[12;40R", kOn, "", kTwo, -1, ""},
      {"answer at the last moment", kTwo, "\x1b[1;1R", kOn, "", kTwo, -1, ""},
      {"typed keys before the answer are dropped", 500, "hi\x1b[5;5R", kOn, "", kTwo, -1, ""},
      {"late answer stays for the next input", kTwo + 1, "\x1b[1;1R", 0, "\x1b[1;1R", kTwo, -1, ""},
      {"no answer", -1, "", 0, "", kTwo, -1, ""},
      // An ESC last is waited on for the rest of the answer.
      {"keys without a bracket are discarded", 300, "abc\x1b", 0, "", kTwo + 1000, -1, ""},
      // An answer that the end of the two seconds cut in two is taken whole: no part of it is
      // left to reach the next input as typed text.
      {"an answer cut after its ESC", kTwo - 5, "\x1b", kOn, "", kTwo + 20, kTwo + 20, "[1;1R"},
      {"an answer cut after its bracket", kTwo - 5, "\x1b[", kOn, "", kTwo + 20, kTwo + 20,
       "24;80R"},
      {"what follows the answer is thrown away", kTwo - 5, "\x1b[1", kOn, "", kTwo + 20, kTwo + 20,
       ";1Rxy"},
      {"the rest of it never comes", kTwo - 5, "\x1b[1", kOn, "", kTwo + 1000, -1, ""},
  };

  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    line->sent.clear();
    Session.AnsiOn = 0;
    if (c.afterMs >= 0) Answer(c.afterMs, c.answer);
    if (c.restAfterMs >= 0) Answer(c.restAfterMs, c.rest);
    std::int64_t before = clock.MonotonicMs();
    DetectAnsi();
    EXPECT_EQ(clock.MonotonicMs() - before, c.waitedMs);
    EXPECT_EQ(line->sent, " \x1b[6n");
    EXPECT_EQ(Session.AnsiOn, c.ansiOn);
    clock.Advance(1000);  // a late answer arrives
    EXPECT_EQ(Waiting(), c.waiting);
    line->incoming.clear();
  }
}

TEST_F(DetectAnsiTest, WhatTheCallerTypedBeforeTheRequestIsThrownAway) {
  line->incoming = {'[', 'x'};  // would otherwise pass for an answer
  DetectAnsi();
  EXPECT_EQ(Session.AnsiOn, 0);
  EXPECT_TRUE(line->incoming.empty());
}

TEST_F(DetectAnsiTest, AnsiOnStaysOnWithoutAnAnswer) {
  Session.AnsiOn = kOn;
  DetectAnsi();
  EXPECT_EQ(Session.AnsiOn, kOn);
}

int handled = 0;

TEST_F(DetectAnsiTest, AHangUpDuringTheWaitIsHandled) {
  handled = 0;
  CarrierLostEvent([] { ++handled; });
  EnableCarrierLostEvent();
  clock.After(500, [this] { line->carrier = false; });
  DetectAnsi();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(Session.AnsiOn, 0);
}

TEST_F(DetectAnsiTest, ALocalSessionSendsNothingAndTurnsAnsiOn) {
  Session.LocalMode = 1;
  DetectAnsi();
  EXPECT_EQ(Session.AnsiOn, kOn);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(clock.SleptMs(), 0);
}

}  // namespace
}  // namespace lintel
