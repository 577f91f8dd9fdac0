// The test-mode scene's monitor and switch tests on the screen, driven by
// the desktop cabinet: button 1 steps the pictures, the test switch leaves
// from each; held switches show "o" in 0x8080FF; holding test leaves.
#include <cstdlib>

#include "opmenu/sc_testmode.h"
#include "tests/System/Base/interface_fixture.h"

namespace {

class CabinetPagesGLTest : public Kesh2DInterfaceTest {
protected:
  void SetUp() override {
    Kesh2DInterfaceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    itf_->exeDirectory = SOUNDTEST_DIR "/";
    scene_.reset(new SC_TestMode(0, itf_.get()));
    scene_->descriptionPath = SOUNDTEST_DIR "/testMode.ini";
    scene_->settingsPath = dir_ + "/game0000.ini";
    ASSERT_TRUE(scene_->Init());
    ASSERT_TRUE(scene_->StartError().empty()) << scene_->StartError();
  }
  void TearDown() override {
    scene_.reset();
    Kesh2DInterfaceTest::TearDown();
  }
  // One frame of the scene; the screen it drew.
  std::vector<uint8_t> frame() {
    itf_->UpdateDevices();
    scene_->Update(change_);
    EXPECT_TRUE(itf_->BeginScene());
    scene_->Draw();
    EXPECT_TRUE(itf_->EndScene());
    std::vector<uint8_t> px = readBack();
    itf_->Present();
    return px;
  }
  // A switch held for two frames and let go (one press).
  std::vector<uint8_t> press(int sym) {
    key(sym, true);
    frame();
    std::vector<uint8_t> px = frame();
    key(sym, false);
    frame();
    return frame();
  }
  std::string current() const { return scene_->CurrentPage() ? scene_->CurrentPage()->GetName() : "(none)"; }
  // Bright pixels of a text colour in a w x h area: white, or 0x8080FF
  // (red 255, green and blue half) smoothed over the picture.
  int count(const std::vector<uint8_t>& px, int x, int y, int w, int h, bool held) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        const uint32_t p = rgb(px, i, j);
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        if (r < 0x80 || std::abs(g - b) > 4) continue;
        n += held ? (g * 10 < r * 6 && g * 10 > r * 4) : g * 10 > r * 9;
      }
    return n;
  }

  std::unique_ptr<SC_TestMode> scene_;
  VnChangeSceneParam<int> change_{-2, nullptr};
};

TEST_F(CabinetPagesGLTest, ButtonOneStepsThePicturesAndTheTestSwitchLeavesFromEach) {
  const std::string top = scene_->Pages().front()->GetName();
  auto* monitor = dynamic_cast<MonitorTest*>(scene_->FindPage("MONITOR TEST"));
  ASSERT_NE(nullptr, monitor);
  scene_->OpenPage("MONITOR TEST");
  auto grid = [&](const std::vector<uint8_t>& px) {
    EXPECT_EQ(0xFFFFFFu, rgb(px, 100, 255));
    EXPECT_EQ(0u, rgb(px, 100, 256));
    EXPECT_EQ(0xFFFFFFu, rgb(px, 351, 300));
    EXPECT_EQ(0u, rgb(px, 352, 300));
    EXPECT_EQ(0xFF0000u, rgb(px, 16, 0));
    EXPECT_EQ(0xFF0000u, rgb(px, 639, 460));
    EXPECT_EQ(0u, rgb(px, 16, 16));
    EXPECT_GT(count(px, 176, 224, 180, 16, false), 20);  // "TEST SWITCH TO EXIT" in white
  };
  grid(frame());
  std::vector<uint8_t> px = press(SDLK_z);
  EXPECT_EQ(0xF00000u, rgb(px, 50, 96));
  EXPECT_EQ(0xF0F0F0u, rgb(px, 50, 72 + 3 * 48 + 24));
  EXPECT_EQ(0u, rgb(px, 31, 100));
  EXPECT_EQ(0u, rgb(px, 608, 100));
  px = press(SDLK_z);
  EXPECT_EQ(0xFFFFFFu, rgb(px, 320, 300));
  EXPECT_EQ(0xFFFFFFu, rgb(px, 0, 479));
  EXPECT_GT(count(px, 176, 224, 180, 16, true), 20);  // the text turns 0x8080FF
  grid(press(SDLK_z));  // the third press is back at the grid
  EXPECT_EQ("MONITOR TEST", current());
  for (int picture = 0; picture < 3; ++picture) {
    EXPECT_EQ(picture, monitor->picture);
    px = press(SDLK_F2);
    EXPECT_EQ(top, current()) << picture;
    scene_->OpenPage("MONITOR TEST");
    EXPECT_EQ("MONITOR TEST", current());
    press(SDLK_z);
  }
}

TEST_F(CabinetPagesGLTest, HeldSwitchesShowOAndHoldingTheTestSwitchLeaves) {
  const std::string top = scene_->Pages().front()->GetName();
  scene_->OpenPage("SWITCH TEST");
  for (int sym : {SDLK_1, SDLK_z, SDLK_UP, SDLK_9}) key(sym, true);
  frame();
  std::vector<uint8_t> px = frame();
  const int X = 64 + 16, Y = 128 + 16;
  struct Mark {
    int x, y, w;
    bool held;
  } marks[] = {
      {X, Y, 90, true},                  // start : o
      {X + 32, Y + 32, 14, true},        // up
      {X + 32, Y + 64, 14, false},       // down
      {X + 16, Y + 48, 14, false},       // left
      {X + 96, Y + 40, 14, true},        // button 1
      {X + 112, Y + 40, 14, false},      // button 2
      {352 + 16, Y, 90, false},          // player 2's start
      {64, 80, 110, true},               // service : o
      {64, 96, 110, false},              // coin(s) : 0
  };
  for (const Mark& m : marks) {
    EXPECT_GT(count(px, m.x, m.y, m.w, 16, m.held), 3) << m.x << "," << m.y;
    EXPECT_EQ(0, count(px, m.x, m.y, m.w, 16, !m.held)) << m.x << "," << m.y;
  }
  EXPECT_EQ(0, count(px, X + 96, Y + 72, 48, 16, false));  // buttons 4 to 6 are OFF
  for (int sym : {SDLK_1, SDLK_z, SDLK_UP, SDLK_9}) key(sym, false);
  frame();
  px = frame();
  for (const Mark& m : marks) EXPECT_EQ(0, count(px, m.x, m.y, m.w, 16, true)) << m.x << "," << m.y;
  EXPECT_EQ("SWITCH TEST", current());
  // Held, not pressed: holding the test switch while entering leaves at once.
  key(SDLK_F2, true);
  frame();
  frame();
  EXPECT_EQ(top, current());
  scene_->OpenPage("SWITCH TEST");
  frame();
  EXPECT_EQ(top, current());
  key(SDLK_F2, false);
  frame();
}

}  // namespace
