/*
 * Drives KdxGraphics against a recording fake device and checks what reaches it: presentation
 * parameters, render and stage states, resets, clears and saved pictures. The fixture leaves a
 * windowed device in place before each test body runs. A test sets up the next answer through
 * fake.config, makes one call, then compares fake.log and the device's stored state with what they
 * held before. The screenshot test also writes real files to a temporary folder and checks their
 * bytes.
 */
#include "kesh/graphics/graphics.h"
#include "kesh/graphics/texture.h"

#include "fake_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace d3d9;

namespace {

class GraphicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(g.Create({&window, 1, 0, false}));
    ASSERT_TRUE(g.ChangeScreenMode(true));
    ASSERT_NE(fake.device(), nullptr);
  }
  // Declared first so that it is installed before g is built; members are destroyed in reverse, so
  // g goes while the window and the fake still exist.
  FakeInstall fake;
  Window window{"test", 640, 480};
  KdxGraphics g;
};

TEST_F(GraphicsTest, CreationWindowedThenFullScreen) {
  ASSERT_EQ(fake.log.creates.size(), 1u);
  EXPECT_EQ(fake.log.creates[0].second, 0x84u);
  EXPECT_TRUE(fake.device()->params.windowed);
  EXPECT_EQ(fake.device()->params.width, 640u);
  EXPECT_EQ(fake.device()->params.format, FmtUnknown);
  // default states: alpha blending on, stage 0 modulates texture by diffuse
  EXPECT_EQ(fake.device()->rs[uint32_t(RS::AlphaBlendEnable)], 1u);
  EXPECT_EQ(fake.device()->rs[uint32_t(RS::Ambient)], 0x40404040u);
  EXPECT_EQ(fake.device()->stage(0, TSS::ColorArg2), uint32_t(ArgDiffuse));
  EXPECT_EQ(fake.device()->stage(3, TSS::ColorOp), uint32_t(OpDisable));

  // Full screen is 800 wide while the window is 640, so its size does not come from the window.
  ASSERT_TRUE(g.ChangeScreenMode(false));
  EXPECT_FALSE(g.IsWindowed());
  EXPECT_EQ(fake.device()->params.format, FmtA8R8G8B8);
  EXPECT_EQ(fake.device()->params.width, 800u);
  EXPECT_EQ(fake.device()->params.refreshRate, 60u);
  EXPECT_EQ(window.style(), StylePopup | StyleVisible | StyleSysMenu);
  EXPECT_TRUE(window.cursorClipped());
  // Going back to a window has to undo both the popup style and the cursor clipping.
  ASSERT_TRUE(g.ChangeScreenMode(true));
  EXPECT_EQ(window.style(), StyleOverlapped | StyleVisible);
  EXPECT_FALSE(window.cursorClipped());
}

TEST_F(GraphicsTest, FullScreenFormatChoice) {
  // With A8R8G8B8 missing from the list, full screen falls back to the 16-bit format.
  fake.config.backBufferFormats = {FmtR5G6B5};
  ASSERT_TRUE(g.ChangeScreenMode(false));
  EXPECT_EQ(fake.device()->params.format, FmtR5G6B5);
  ASSERT_TRUE(g.ChangeScreenMode(true));
  // An empty list leaves no full-screen format. The failed change must keep the windowed
  // parameters.
  fake.config.backBufferFormats.clear();
  EXPECT_FALSE(g.ChangeScreenMode(false));
  EXPECT_TRUE(g.IsWindowed());
  EXPECT_TRUE(g.GetPresentParams().windowed);
  EXPECT_TRUE(g.ChangeScreenMode(true));  // the kept mode still resets
}

TEST_F(GraphicsTest, ResetAfterALostDevice) {
  Matrix view = Matrix::identity(), proj = Matrix::identity();
  // Both values sit in cells that are 0 in an identity matrix, so a transform put back as identity
  // after the reset would be noticed.
  view.m[3][0] = 12.5f;
  proj.m[2][3] = 1.0f;
  fake.device()->SetTransform(TS::View, view);
  fake.device()->SetTransform(TS::Projection, proj);

  fake.config.lostTests = 3;  // available on the fourth test
  int resets = fake.log.resets;
  ASSERT_TRUE(g.ChangeScreenMode(true));
  EXPECT_EQ(fake.log.resets, resets + 1);
  EXPECT_EQ(fake.device()->transforms[uint32_t(TS::View)].m[3][0], 12.5f);
  EXPECT_EQ(fake.device()->transforms[uint32_t(TS::Projection)].m[2][3], 1.0f);
  EXPECT_EQ(fake.device()->transforms[uint32_t(TS::World)].m[0][0], 1.0f);

  // Ten lost answers use up the attempts: ten more tests are logged, the call fails and no reset
  // is tried.
  fake.config.lostTests = 10;
  int tests = fake.log.tests;
  EXPECT_FALSE(g.ChangeScreenMode(true));
  EXPECT_EQ(fake.log.tests, tests + 10);
  EXPECT_EQ(fake.log.resets, resets + 1);

  fake.config.resetResult = Result::DriverInternalError;  // ends the attempts at once
  resets = fake.log.resets;
  EXPECT_FALSE(g.ChangeScreenMode(true));
  EXPECT_EQ(fake.log.resets, resets + 1);
}

TEST_F(GraphicsTest, StateSettersSkipUnchangedValues) {
  // The setter returns the value held before the call. Setting CullNone a second time returns
  // CullNone and must not reach the device, so the logged count stays the same.
  EXPECT_EQ(g.SetRenderState(RS::CullMode, CullNone), uint32_t(CullCCW));
  int sets = fake.log.renderSets[uint32_t(RS::CullMode)];
  EXPECT_EQ(g.SetRenderState(RS::CullMode, CullNone), uint32_t(CullNone));
  EXPECT_EQ(fake.log.renderSets[uint32_t(RS::CullMode)], sets);

  ASSERT_TRUE(g.SetVertexFormat2D(0));
  EXPECT_EQ(fake.device()->fvf, 0x1C4u);
  // Format 9 turns on stage 3 and leaves stage 4 off; the later change to 0x1C2 has to turn the
  // extra stages off again, from stage 1 on.
  ASSERT_TRUE(g.SetVertexFormat2D(9));
  EXPECT_EQ(fake.device()->fvf, 0x4C4u);
  EXPECT_EQ(fake.device()->stage(3, TSS::ColorOp), uint32_t(OpModulate));
  EXPECT_EQ(fake.device()->stage(4, TSS::AlphaOp), uint32_t(OpDisable));
  EXPECT_EQ(g.SetFVF(0x1C2), 0x4C4u);
  EXPECT_EQ(fake.device()->stage(1, TSS::ColorOp), uint32_t(OpDisable));
  ASSERT_TRUE(g.SetVertexFormat3D(1, 1));
  EXPECT_EQ(fake.device()->rs[uint32_t(RS::FogEnable)], 1u);
  EXPECT_EQ(fake.device()->rs[uint32_t(RS::FogColor)], 0xFFFFFFFFu);
  EXPECT_EQ(fake.device()->rs[uint32_t(RS::FogVertexMode)], uint32_t(FogLinear));

  // Components are clamped to 0..1 before packing: red 2.0 gives FF, green 0.5 gives 80, blue -1.0
  // gives 00, and alpha 1.0 leads as FF.
  ASSERT_TRUE(g.Clear(2.0f, 0.5f, -1.0f, 1.0f));
  EXPECT_EQ(fake.device()->cleared, 0xFFFF8000u);

  g.Release();
  EXPECT_EQ(g.SetRenderState(RS::CullMode, CullCCW), KdxGraphics::kNoDevice);
  EXPECT_FALSE(g.BeginScene(false, 0, 0, 0, 0));
  EXPECT_FALSE(g.ChangeScreenMode(true));
}

TEST_F(GraphicsTest, ScreenshotsBottomUpAndNumbered) {
  // 4x2 R5G6B5 back buffer: top row white, bottom row pure red, green, blue, black
  fake.config.backFormat = FmtR5G6B5;
  fake.config.backWidth = 4;
  fake.config.backHeight = 2;
  uint16_t px[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000};
  fake.config.backPixels.assign(reinterpret_cast<uint8_t*>(px), reinterpret_cast<uint8_t*>(px) + 16);

  char tmpl[] = "/tmp/kesh_shot_XXXXXX";
  std::string dir = std::string(mkdtemp(tmpl)) + "/";
  // Numbers 0 to 2 are taken, so the first shot becomes 00003. Removing 00000 then opens a gap
  // that the second shot must not fill.
  std::system(("mkdir -p " + dir + "ScreenShot && touch " + dir + "ScreenShot/SS_00000.bmp " + dir +
               "ScreenShot/SS_00001.bmp " + dir + "ScreenShot/SS_00002.bmp").c_str());
  ASSERT_TRUE(g.SaveScreenShot(dir.c_str()));
  std::remove((dir + "ScreenShot/SS_00000.bmp").c_str());
  ASSERT_TRUE(g.SaveScreenShot(dir.c_str()));
  std::ifstream in(dir + "ScreenShot/SS_00003.bmp", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A row is 4 * 3 = 12 bytes, already a multiple of four, so there is no row padding to count.
  ASSERT_EQ(b.size(), 54u + 4 * 2 * 3);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(b[2]), 54 + 24);
  EXPECT_EQ(uint8_t(b[10]), 54);
  EXPECT_EQ(uint8_t(b[28]), 24);
  // first stored row = bottom screen row, as blue, green, red
  const uint8_t bottom[12] = {0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0, 0, 0};
  // Channels are shifted up with the low bits left at zero: full green 0x07E0 is stored as FC and
  // full red 0xF800 as F8, not FF.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(uint8_t(b[54 + i]), bottom[i]) << i;
  EXPECT_EQ(uint8_t(b[54 + 12]), 0xF8);
  EXPECT_EQ(access((dir + "ScreenShot/SS_00004.bmp").c_str(), F_OK), 0);  // not 00000 again
  EXPECT_NE(access((dir + "ScreenShot/SS_00000.bmp").c_str(), F_OK), 0);

  // A back buffer format the writer does not take and a null folder are both refused.
  fake.config.backFormat = FmtA4R4G4B4;
  EXPECT_FALSE(g.SaveScreenShot(dir.c_str()));
  EXPECT_FALSE(g.SaveScreenShot(nullptr));
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
