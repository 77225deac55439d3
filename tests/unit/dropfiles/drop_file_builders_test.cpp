// The test support's drop-file builders: the file each one writes is read back by the framework's
// own reader, through start-up as a BBS starts the door, into the caller's values it was given,
// for a remote caller in colour and for the sysop's own local log-on without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "drop_files.h"
#include "fakes.h"
#include "lintel/door.h"
#include "lintel/session.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;

// Sets a builder's values from a caller, the way a test names them one by one.
template <typename Builder>
std::function<fs::path(const fs::path&, const DropFileCaller&)> WriteBy() {
  return [](const fs::path& dir, const DropFileCaller& c) {
    Builder builder;
    builder.Name(c.name).MinutesLeft(c.minutesLeft).SecurityLevel(c.securityLevel).Node(c.node);
    builder.Colour(c.colour).City(c.city);
    if (c.local) builder.Local();
    return builder.Write(dir);
  };
}

struct Format {
  const char* name;
  std::function<fs::path(const fs::path&, const DropFileCaller&)> write;
};

void PrintTo(const Format& format, std::ostream* out) {
  *out << format.name;
}

const Format kFormats[] = {
    {"DoorSys", WriteBy<DoorSys>()},         {"DorInfoDef", WriteBy<DorInfoDef>()},
    {"CallInfoBbs", WriteBy<CallInfoBbs>()}, {"SfDoorsDat", WriteBy<SfDoorsDat>()},
    {"TriBbsSys", WriteBy<TriBbsSys>()},     {"UserInfoDat", WriteBy<UserInfoDat>()},
    {"PcboardSys", WriteBy<PcboardSys>()},   {"UsersSys", WriteBy<UsersSys>()},
};

const DropFileCaller kRemote{"Lamer Larry", 30, 50, 3, true, false, "Lakeside"};
const DropFileCaller kLocal{"Sam Sysop", 90, 100, 2, false, true, "Shelbyville"};

class DropFileBuilderTest : public FrameworkTest,
                            public ::testing::WithParamInterface<std::tuple<Format, bool>> {};

TEST_P(DropFileBuilderTest, TheFrameworksReaderGivesBackTheCallersValues) {
  const auto& [format, local] = GetParam();
  const DropFileCaller& caller = local ? kLocal : kRemote;
  fs::path dropFile = format.write(dir.path(), caller);
  WriteDoorConfig(dir.path(), dropFile);
  Session.CommandTail = "DOOR.CFG";
  StartUp();
  CloseConfigFile();
  EXPECT_EQ(Session.UserName, caller.name);
  EXPECT_EQ(Session.FirstName, caller.name.substr(0, caller.name.find(' ')));
  EXPECT_EQ(Session.MinutesLeft, caller.minutesLeft);
  EXPECT_EQ(Session.SecurityLevel, caller.securityLevel);
  EXPECT_EQ(Session.NodeNumber, caller.node);
  EXPECT_EQ(Session.City, caller.city);
  EXPECT_EQ(Session.LocalMode, caller.local ? 1 : 0);
  EXPECT_EQ(Session.ColourOn == kOn || Session.AnsiOn == kOn, caller.colour);
  EXPECT_EQ(line->opens, caller.local ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenFormat, DropFileBuilderTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "Local" : "Remote");
                         });

// The builder writes into the test's directory without touching the test's own session record.
TEST_F(FrameworkTest, ABuilderLeavesTheTestsSessionRecordAsItWas) {
  Session.UserName = "Already Here";
  Session.DropFilePath = "ELSEWHERE.SYS";
  DoorSys{}.Name("Lamer Larry").MinutesLeft(30).Write(dir.path());
  EXPECT_EQ(Session.UserName, "Already Here");
  EXPECT_EQ(Session.DropFilePath, "ELSEWHERE.SYS");
  EXPECT_NE(dir.Read("DOOR.SYS").find("\r\nLamer Larry\r\n"), std::string::npos);
}

TEST_F(FrameworkTest, ADorInfoNodeThatItsNameCannotHoldIsRefused) {
  EXPECT_THROW(DorInfoDef{}.Node(10).Write(dir.path()), std::invalid_argument);
}

}  // namespace
}  // namespace lintel::testing
