// A door that catches everything cannot talk on after its session has ended: the session ends
// inside its input (the caller hangs up, the caller's time runs out, the sysop presses F8), the
// door's catch (...) swallows the end and the door carries on, and its next call of the
// framework, of either face, ends the program again at once with the same exit code, sending
// nothing, showing nothing and writing no drop file.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fakes.h"
#include "lintel/door.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/output.h"
#include "lintel/prompts.h"
#include "lintel/remote_ansi.h"
#include "lintel/screen_control.h"
#include "lintel/show_file.h"
#include "lintel/status_line.h"

namespace lintel {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kF8 = 0x4200;

struct FirstEnd {
  const char* name;
  std::function<void(testing::StartedDoorTest&)> arrange;
};

struct LaterCall {
  const char* name;
  std::function<void()> call;
};

class SwallowedEndTest : public testing::StartedDoorTest,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {
 public:
  static const std::vector<FirstEnd>& FirstEnds();
  static const std::vector<LaterCall>& LaterCalls();

  void HangUpAfter(std::int64_t ms) {
    clock.After(ms, [this] { line->carrier = false; });
  }
  void SysopPressesF8() { SysopTypes({kF8}); }
};

const std::vector<FirstEnd>& SwallowedEndTest::FirstEnds() {
  static const std::vector<FirstEnd> ends{
      {"HangUp",
       [](testing::StartedDoorTest& t) { static_cast<SwallowedEndTest&>(t).HangUpAfter(1500); }},
      {"TimeUsedUp",
       [](testing::StartedDoorTest&) {
         Session.MinutesAllowed = 1;
         UpdateStatusLine();
       }},
      {"SysopF8",
       [](testing::StartedDoorTest& t) { static_cast<SwallowedEndTest&>(t).SysopPressesF8(); }},
  };
  return ends;
}

const std::vector<LaterCall>& SwallowedEndTest::LaterCalls() {
  static const std::vector<LaterCall> calls{
      {"GetInput", [] { GetInput(10, 0, 7, 0, 0, "Still there? ", 0, 0, 1); }},
      {"ShowText", [] { ShowText("Still there?", 7, 0, 0, 0, 0, 0, 1, 0, 0); }},
      {"NewLines", [] { NewLines(1); }},
      {"ClearScreen", [] { ClearScreen(0); }},
      {"ClearToEol", [] { ClearToEol(5, 1, 0); }},
      {"PressEnter", [] { PressEnter(); }},
      {"PressEnterOrExit", [] { PressEnterOrExit(); }},
      {"ShowFile", [] { ShowFile("DOOR.SYS", 0, 0); }},
      {"ShowTopTen", [] { ShowTopTen("Y"); }},
      {"SendMusic", [] { SendMusic("T120 C"); }},
      {"DetectAnsi", [] { DetectAnsi(); }},
      {"EndSession", [] { EndSession("Y"); }},
      {"Show", [] { door::Show("Still there?"); }},
      {"ShowRaw", [] { door::ShowRaw("Still there?"); }},
      {"Ask", [] { door::Ask("Still there? "); }},
      {"ReadKey", [] { door::ReadKey(); }},
      {"FacePressEnter", [] { door::PressEnter(); }},
      {"FaceShowFile", [] { door::ShowFile("DOOR.SYS"); }},
      {"FaceShowTopTen",
       [] {
         door::ShowTopTen({{"Larry", 3}});
       }},
      {"Pause", [] { door::Pause(5s); }},
      {"Caller", [] { door::Caller(); }},
      {"FaceEndSession", [] { door::EndSession(door::Farewell::ThankYou); }},
  };
  return calls;
}

TEST_P(SwallowedEndTest, TheNextCallEndsTheProgramAgainAtOnce) {
  const FirstEnd& end = FirstEnds()[static_cast<std::size_t>(std::get<0>(GetParam()))];
  const LaterCall& later = LaterCalls()[static_cast<std::size_t>(std::get<1>(GetParam()))];
  Session.DoorFileBase = "GUESS";
  end.arrange(*this);
  bool carriedOn = false;
  std::string sentAtTheEnd;
  std::vector<std::string> screenAtTheEnd;
  const int exitCode = ExitCodeOf([&] {
    try {
      GetInput(10, 0, 7, 0, 0, "Your name? ", 0, 0, 1);
    } catch (...) {
      // The door swallows the end and carries on. The drop file was written back; it must not
      // be written a second time.
      sentAtTheEnd = line->sent;
      for (int row = 1; row <= LocalScreen::kRows; ++row)
        screenAtTheEnd.push_back(Screen().RowText(row));
      dir.Write("DOOR.SYS", "");
    }
    later.call();
    carriedOn = true;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(ProgramHasEnded());
  EXPECT_FALSE(sentAtTheEnd.empty() && screenAtTheEnd.empty()) << "the first end was not reached";
  EXPECT_FALSE(carriedOn);
  EXPECT_EQ(line->sent, sentAtTheEnd);
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    EXPECT_EQ(Screen().RowText(row), screenAtTheEnd[static_cast<std::size_t>(row - 1)]) << row;
  EXPECT_EQ(dir.Read("DOOR.SYS"), "");
  EXPECT_FALSE(FileExists("GUESS.TOP"));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
  const auto [end, later] = param.param;
  return std::string(SwallowedEndTest::FirstEnds()[static_cast<std::size_t>(end)].name) + "Then" +
         SwallowedEndTest::LaterCalls()[static_cast<std::size_t>(later)].name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryEndAndCall, SwallowedEndTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(SwallowedEndTest::FirstEnds().size())),
                       ::testing::Range(0,
                                        static_cast<int>(SwallowedEndTest::LaterCalls().size()))),
    CaseName);

// A door's own loop of inputs that swallows every end: each later input ends again at once, and
// what the door shows after the loop reaches neither side.
class SwallowingDoorTest : public testing::StartedDoorTest {};

TEST_F(SwallowingDoorTest, ADoorThatCatchesEverythingEndsWithTheFirstEnd) {
  clock.After(1500, [this] { line->carrier = false; });
  static int attempts = 0;
  attempts = 0;
  const int exitCode = ExitCodeOf([] {
    for (int i = 0; i < 3; ++i) {
      try {
        ++attempts;
        door::Ask("Your guess? ", {.maxLength = 3});
      } catch (...) {
      }
    }
    door::Show("Goodbye, whoever is there.");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(line->sent.find("Goodbye"), std::string::npos);
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    EXPECT_EQ(Screen().RowText(row).find("Goodbye"), std::string::npos) << row;
}

}  // namespace
}  // namespace lintel
