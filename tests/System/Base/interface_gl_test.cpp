// The 2D interface over the real device with the desktop cabinet: the switch
// bindings of the logical inputs, the input reset on deactivation, the
// resource loader's kinds and the notice.
#include "tests/System/Base/interface_fixture.h"

namespace {

class InterfaceGLTest : public Kesh2DInterfaceTest {};

TEST_F(InterfaceGLTest, CabinetSwitchesReachTheirLogicalInputs) {
  struct Case {
    int sym, id;
  } cases[] = {{SDLK_F2, 23}, {SDLK_9, 22}, {SDLK_1, 10}, {SDLK_z, 4}, {SDLK_LEFT, 0}, {SDLK_UP, 2}};
  for (const Case& c : cases) {
    key(c.sym, true);
    frames();
    EXPECT_TRUE(itf_->input(c.id).held) << c.id;
    for (int other = 0; other < kVnInputCount; ++other) {
      if (other == c.id) continue;
      EXPECT_FALSE(itf_->input(other).held) << c.id << " also " << other;
    }
    key(c.sym, false);
    frames();
    EXPECT_FALSE(itf_->input(c.id).held) << c.id;
  }
  key(SDLK_F2, true);
  itf_->UpdateDevices();
  itf_->UpdateDevices();
  EXPECT_TRUE(itf_->IsTestSwitchPressed());
  itf_->UpdateDevices();
  EXPECT_FALSE(itf_->IsTestSwitchPressed());  // pressed on one frame only
  // Deactivating clears the states: the held switch is pressed again.
  EXPECT_TRUE(itf_->OnWindowMessage(window_.get(), vnmsg::Activate, 0, 0));
  EXPECT_FALSE(itf_->input(23).held);
  frames(1);
  EXPECT_TRUE(itf_->IsTestSwitchPressed());
  key(SDLK_F2, false);
  // Button 6 of both players and ids 24-26 have no bindings.
  for (int id : {9, 20, 24, 25, 26}) EXPECT_EQ(0, itf_->input(id).held | itf_->input(id).pressed) << id;
  EXPECT_FALSE(itf_->IsInput25Pressed());
  EXPECT_FALSE(itf_->IsInput26Repeated());
}

TEST_F(InterfaceGLTest, EachServicePressCountsOneCoin) {
  ASSERT_NE(nullptr, itf_->GetCoinCounter());
  EXPECT_EQ(nullptr, itf_->GetCoinDisplay());  // no digit textures given
  EXPECT_EQ(0, itf_->GetCoinCounter()->GetCredits());
  for (int i = 0; i < 3; ++i) {
    key(SDLK_9, true);
    frames(4);  // held for several frames: one pulse
    key(SDLK_9, false);
    frames();
  }
  EXPECT_EQ(3, itf_->GetCoinCounter()->GetCredits());
  ASSERT_NE(nullptr, itf_->GetLSpriteCtrl());
  EXPECT_EQ(1024, itf_->GetLSpriteCtrl()->GetCapacity());
  EXPECT_EQ(512, itf_->GetTLSpriteCtrl()->GetCapacity());
}

TEST_F(InterfaceGLTest, ResourceKindsAndPackedData) {
  const unsigned char junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_TRUE(itf_->LoadResource(3, "any", 3, junk, sizeof junk));  // not a kind it loads
  EXPECT_FALSE(itf_->LoadResource(3, "tex", 2, junk, sizeof junk));
  const unsigned char packed[12] = {'K', 'C', 'L', 'Z', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  EXPECT_FALSE(itf_->LoadResource(3, "bad", 3, packed, sizeof packed));
  EXPECT_FALSE(itf_->LoadResourceFile(3, "none", 2, dir_.c_str(), "missing.kdd"));
  itf_->ReleaseGroup(3);
}

TEST_F(InterfaceGLTest, WithoutANoticeTheNoticeFrameIsBlack) {
  ASSERT_TRUE(itf_->BeginScene());
  itf_->DrawNotice();
  ASSERT_TRUE(itf_->EndScene());
  const std::vector<uint8_t> px = readBack();
  EXPECT_EQ(0u, rgb(px, 0, 0));
  EXPECT_EQ(0u, rgb(px, 320, 240));
  EXPECT_TRUE(itf_->Present());
}

}  // namespace
