// The test-mode scene's monitor and switch tests on the screen, driven by
// the desktop cabinet: button 1 steps the pictures, the test switch leaves
// from each; held switches show "o" in 0x8080FF; holding test leaves.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "scene_fixture.h"

namespace {

class CabinetPagesGLTest : public TestModeSceneTest {
protected:
  void SetUp() override {
    TestModeSceneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    itf_->exeDirectory = SOUNDTEST_DIR "/";
    start(Description());
  }
  virtual std::string Description() { return SOUNDTEST_DIR "/testMode.ini"; }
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
  // Bright red pixels (0x0000FF smoothed) in a w x h area.
  int countRed(const std::vector<uint8_t>& px, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        const uint32_t p = rgb(px, i, j);
        n += (p >> 16 & 0xFF) >= 0x80 && (p >> 8 & 0xFF) < 0x20 && (p & 0xFF) < 0x20;
      }
    return n;
  }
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
  // Player 2 (no desk keys): its inputs held give its marks at x 352.
  auto* page = dynamic_cast<SwitchTest*>(scene_->CurrentPage());
  ASSERT_NE(nullptr, page);
  KdxICustomInfoType on;
  on.held = 1;
  MenuInputs in = MenuInputs::Of(nullptr);
  for (int id : {11 + 10, 11 + 3, 11 + 6}) in.state[id] = &on;  // start, down, button 3
  page->UpdateWith(in);
  ASSERT_TRUE(itf_->BeginScene());
  scene_->Draw();
  ASSERT_TRUE(itf_->EndScene());
  px = readBack();
  itf_->Present();
  const int X2 = 352 + 16;
  const Mark second[] = {{X2, Y, 90, true},           {X2 + 32, Y + 64, 14, true}, {X2 + 128, Y + 40, 14, true},
                         {X2 + 32, Y + 32, 14, false}, {X2 + 96, Y + 40, 14, false}, {X, Y, 90, false}};
  for (const Mark& m : second) {
    EXPECT_GT(count(px, m.x, m.y, m.w, 16, m.held), 3) << m.x << "," << m.y;
    EXPECT_EQ(0, count(px, m.x, m.y, m.w, 16, !m.held)) << m.x << "," << m.y;
  }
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

// The shipped description with a missing BGM bank and an SE index past the bank's end.
class BrokenBanksGLTest : public CabinetPagesGLTest {
protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    CabinetPagesGLTest::SetUp();
    err_ = ::testing::internal::GetCapturedStderr();
  }
  std::string Description() override {
    std::ifstream in(SOUNDTEST_DIR "/testMode.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string ini = text.str();
    const size_t a = ini.find("BgmTest=soundtest.kbn 0"), b = ini.find("SETest=soundtest.kbn 1");
    EXPECT_NE(std::string::npos, a);
    EXPECT_NE(std::string::npos, b);
    if (a == std::string::npos || b == std::string::npos) return "";
    ini.replace(b, 22, "SETest=soundtest.kbn 7");
    ini.replace(a, 23, "BgmTest=nothing-here.kbn 0");
    std::ofstream(dir_ + "/testMode.ini") << ini;
    return dir_ + "/testMode.ini";
  }
  std::string err_;
};

TEST_F(BrokenBanksGLTest, SayWhyOnScreenAndOnStderrAndThePagePlaysNothing) {
  EXPECT_NE(std::string::npos, err_.find("ERROE:LoadAnalyzKbnBgm: ERROR:FAILED LOAD BGM DATA")) << err_;
  EXPECT_NE(std::string::npos, err_.find("ERROE:LoadAnalyzKbn: ERROR:FAILED LOAD SE DATA")) << err_;
  scene_->OpenPage("SOUND SETTING");
  ASSERT_EQ("SOUND SETTING", current());
  const std::vector<uint8_t> px = frame();
  EXPECT_GT(countRed(px, 64, 384, 200, 16), 20);  // ERROR:FAILED LOAD BGM DATA
  EXPECT_GT(countRed(px, 64, 400, 200, 16), 20);  // ERROR:FAILED LOAD SE DATA
  EXPECT_EQ(nullptr, itf_->GetSoundStream()->Find("BGM_TEST01"));
  EXPECT_EQ(nullptr, itf_->GetSoundMemory()->Find("SE_TEST01"));
  // A volume step and leaving work without the sounds.
  press(SDLK_x);
  EXPECT_FLOAT_EQ(0.9f, g_opMenuMasterVolume);
  g_opMenuMasterVolume = 1.0f;
}

}  // namespace
