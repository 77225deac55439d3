// Carrier loss: the session ends (with the sysop told why), or goes on locally when the door
// set HangupEndsSession to 0.
#include <string>

#include "fakes.h"
#include "lintel/door.h"
#include "lintel/files.h"
#include "lintel/serial_link.h"

namespace lintel {
namespace {

class CarrierLossTest : public testing::FrameworkTest {
 protected:
  void StartRemoteCaller() {
    dir.Write("DOOR.SYS", testing::ReadFixture("realworld/synchronet/DOOR.SYS"));
    dir.Write("DOOR.CFG", JoinCrLf({"door.sys", "Test BBS", "Sam", "Sysop"}));
    Session.DoorName = "Shunner";
    Session.CommandTail = "DOOR.CFG";
    StartUp();
    CloseConfigFile();
    std::filesystem::remove(dir.path() / "DOOR.SYS");
  }
  std::string Row(int row) { return Trim(Screen().RowText(row)); }
};

TEST_F(CarrierLossTest, EndsTheSessionAndTellsTheSysop) {
  StartRemoteCaller();
  ASSERT_EQ(Session.ScreenOn, kOn);
  EXPECT_EQ(ExitCodeOf(HandleCarrierLoss), 0);
  EXPECT_EQ(Row(10), "Carrier lost ... Loading Test BBS");
  EXPECT_EQ(Screen().RowText(10).find("Carrier"), 19u);
  EXPECT_EQ(Screen().At(10, 20).attr, 0x0C);
  EXPECT_EQ(Screen().At(10, 20 + 16 + 1).attr, 0x0B);  // "Loading"
  EXPECT_TRUE(FileExists("DOOR.SYS"));                 // written back
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(line->sent.find("Thank you"), std::string::npos);  // "N": no farewell
}

TEST_F(CarrierLossTest, ScreenOffEndsWithoutLocalText) {
  StartRemoteCaller();
  Session.ScreenOn = 0;
  EXPECT_EQ(ExitCodeOf(HandleCarrierLoss), 0);
  EXPECT_EQ(Row(10), "");
  EXPECT_TRUE(FileExists("DOOR.SYS"));
}

TEST_F(CarrierLossTest, GoesOnLocallyWhenTheDoorAskedForIt) {
  StartRemoteCaller();
  Session.HangupEndsSession = 0;
  HandleCarrierLoss();
  EXPECT_EQ(Session.CarrierGone, 1);
  EXPECT_EQ(Session.LocalMode, 1);
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(Row(10), "");
  EXPECT_FALSE(FileExists("DOOR.SYS"));  // the session did not end
}

TEST_F(CarrierLossTest, NotificationFromTheLinkRunsTheHandler) {
  StartRemoteCaller();
  line->carrier = false;
  ComSendString("hello");
  EXPECT_EQ(ExitCodeOf(ServiceCarrierLost), 0);
  EXPECT_TRUE(FileExists("DOOR.SYS"));
}

}  // namespace
}  // namespace lintel
