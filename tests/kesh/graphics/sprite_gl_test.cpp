// Sprites, the text texture and the coin display drawn by the OpenGL device:
// pixel checks on the back buffer, and screenshots kept in the build folder.
#include "kesh/graphics/camera.h"
#include "kesh/graphics/coin.h"
#include "kesh/graphics/sprite.h"
#include "kesh/graphics/text_texture.h"

#include "digits.h"
#include "gl_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

using namespace d3d9;

namespace {

// Adds one orthographic camera, shared by all tests of the suite, to the window and graphics
// object of the base fixture.
class SpriteGLTest : public KeshGLTest {
protected:
  static void SetUpTestSuite() {
    // Static functions are hidden, not overridden, so the base version has to be called by hand,
    // and first, because the camera is created on g.
    KeshGLTest::SetUpTestSuite();
    camera = new KdxgCamera_Ortho;
    ASSERT_TRUE(camera->Create(g));
  }
  static void TearDownTestSuite() {
    // The camera goes before the graphics object it was created on.
    delete camera;
    KeshGLTest::TearDownTestSuite();
  }
  // Keeps the picture as build/kesh-shots/<name>/ScreenShot/SS_00000.bmp.
  void keepShot(const std::string& name) {
    std::string dir = std::string(STRIVALON_BINARY_DIR) + "/kesh-shots/";
    mkdir(dir.c_str(), 0777);
    dir += name + "/";
    mkdir(dir.c_str(), 0777);
    // SaveScreenShot takes a number after those already present, so shots of an earlier run are
    // removed to get SS_00000 again. The mkdir results are ignored because the folders may exist
    // already.
    std::filesystem::remove_all(dir + "ScreenShot");
    EXPECT_TRUE(g->SaveScreenShot(dir.c_str()));
  }
  Texture* solid(uint32_t argb) {
    Texture* t = nullptr;
    EXPECT_EQ(dev()->CreateTexture(64, 64, 1, 0, FmtA8R8G8B8, Pool::Managed, &t), Result::Ok);
    LockedRect lr;
    t->LockRect(0, lr, nullptr, 0);
    // Rows are stepped by the pitch the lock returned, which may be larger than 64 * 4 = 256
    // bytes.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &argb, 4);
    t->UnlockRect(0);
    return t;
  }

  static KdxgCamera_Ortho* camera;
};

KdxgCamera_Ortho* SpriteGLTest::camera = nullptr;

TEST_F(SpriteGLTest, TextTextureShowsThroughTheMenuSpriteWithItsShadow) {
  // as the test-mode scene sets it up
  KdxgFontTextTexture text;
  ASSERT_TRUE(text.Create({window, dev(), 1024, 512, 16, 2, 2, "Courier"}));
  text.SetTextColor(0xFFFFFF);
  text.SetBackColor(0x202020);
  text.SetOutlineColor(0x202020);
  text.SetOutlineWidths(0, 0, 0, 2);
  KdxgLSpriteCtrl sprites(1024);
  ASSERT_TRUE(sprites.Create(g, textures));
  KdxgS2Type s;
  s.Init(0);
  s.kind = 1;
  s.texture = text.GetTexture();
  // The sprite's y is its bottom edge. At -32 the 512-pixel texture ends at 480, the top of the
  // screen, so texel row 0 meets screen row 0 and the last 32 rows fall below the screen.
  s.x = 0, s.y = 480 - 512;
  ASSERT_TRUE(sprites.CreateSprite(s).IsValid());

  const char* japanese = "テストモード　日本語";
  ASSERT_TRUE(text.Clear());
  ASSERT_TRUE(text.DrawText(100, 100, "TEST", false, false));
  ASSERT_TRUE(text.DrawText(100, 130, japanese, false, false));
  text.Update(0);
  ASSERT_TRUE(g->BeginScene(true, 0, 0, 0, 1));
  ASSERT_TRUE(sprites.BeginDraw());
  ASSERT_TRUE(sprites.DrawSprites(true, 0));
  ASSERT_TRUE(sprites.EndDraw());
  ASSERT_TRUE(g->EndScene());
  // Read before Present, since a buffer swap need not keep the back buffer's content.
  auto px = readBack();
  keepShot("text");

  // texel (x, y) lands on pixel (x, y)
  const uint32_t* bits = text.GetBits();
  int mismatches = 0;
  for (int y = 0; y < 480; y += 1)
    for (int x = 0; x < 640; x += 1) {
      // Rows of the text bitmap are 1024 texels apart. Only texels with alpha 255 are expected to
      // show their colour; all others must leave the black of the clear.
      uint32_t t = bits[size_t(y) * 1024 + x];
      mismatches += rgb(px, x, y) != (t >> 24 == 255 ? t & 0xFFFFFF : 0u);
    }
  EXPECT_EQ(mismatches, 0);

  // "TEST": white from (100, 100) on, its shadow 2 pixels right and down
  int minX = 640, minY = 480, white = 0, shadow = 0;
  for (int y = 95; y < 125; ++y)
    for (int x = 95; x < 200; ++x) {
      uint32_t p = rgb(px, x, y);
      if (p == 0xFFFFFF) {
        ++white;
        minX = std::min(minX, x), minY = std::min(minY, y);
        // The pixel two right and down of a white one is either shadow or another white part of
        // the letter, so it is only required not to be black. The reverse check below is strict:
        // each shadow pixel needs a white one two left and up.
        EXPECT_NE(rgb(px, x + 2, y + 2), 0u) << x << "," << y;
      } else if (p == 0x202020) {
        ++shadow;
        EXPECT_EQ(rgb(px, x - 2, y - 2), 0xFFFFFFu) << x << "," << y;
      }
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(shadow, 10);
  EXPECT_GE(minX, 100);
  EXPECT_LE(minX, 103);
  EXPECT_GE(minY, 100);
  EXPECT_LE(minY, 104);
  int japaneseWhite = 0;
  gdi::Size js;
  text.MeasureText(js, japanese, false);
  EXPECT_EQ(js.cx, 10 * (13 + 2));  // ten full-width characters of the 13-pixel cell, 2 extra each
  // Counts bright pixels by their blue byte; the 0x20 of the shadow stays below the limit of 0x80.
  for (int y = 130; y < 150; ++y)
    for (int x = 100; x < 100 + js.cx; ++x) japaneseWhite += (rgb(px, x, y) & 0xFF) >= 0x80;
  EXPECT_GT(japaneseWhite, 150);
  EXPECT_EQ(rgb(px, 100 + js.cx + 10, 140), 0u);
  EXPECT_TRUE(g->Present());
}

TEST_F(SpriteGLTest, DepthOrderFiveThreeOneOverlaps) {
  KdxgLSpriteCtrl sprites(16);
  ASSERT_TRUE(sprites.Create(g, textures));
  Texture* red = solid(0xFFFF0000);
  Texture* green = solid(0xFF00FF00);
  Texture* blue = solid(0xFF0000FF);
  const struct {
    Texture* t;
    float depth, x, y;
  } made[] = {{red, 5, 100, 300}, {green, 1, 140, 260}, {blue, 3, 120, 280}};
  // Created in the order red, green, blue, so drawing by creation would leave blue on top of
  // green; only sorting by depth gives the colours checked below.
  for (const auto& m : made) {
    KdxgS2Type s;
    s.Init(0);
    s.kind = 1;
    s.texture = m.t;
    s.depth = m.depth;
    s.x = m.x, s.y = m.y;  // y up: the bottom-left corner
    ASSERT_TRUE(sprites.CreateSprite(s).IsValid());
  }
  ASSERT_TRUE(g->BeginScene(true, 0, 0, 0, 1));
  sprites.BeginDraw();
  ASSERT_TRUE(sprites.DrawSprites(false, 0));
  sprites.EndDraw();
  g->EndScene();
  auto px = readBack();
  keepShot("depth");
  // screen y = 480 - world y; red covers x 100..164, screen rows 116..180
  EXPECT_EQ(rgb(px, 105, 120), 0xFF0000u);  // red alone
  EXPECT_EQ(rgb(px, 125, 150), 0x0000FFu);  // blue over red
  // Column 150, row 170 lies inside all three squares: green covers columns 140..204 and rows
  // 156..220.
  EXPECT_EQ(rgb(px, 150, 170), 0x00FF00u);  // green over both
  EXPECT_EQ(rgb(px, 200, 215), 0x00FF00u);  // green alone
  EXPECT_EQ(rgb(px, 99, 120), 0u);
  red->Release(), green->Release(), blue->Release();
  EXPECT_TRUE(g->Present());
}

TEST_F(SpriteGLTest, CoinDisplayFromAGeneratedDigitTexture) {
  Bytes d = makeDigitTexture();
  ASSERT_TRUE(textures->LoadTexture({0, "_VORN_SYS_CREDIT_0", d.data(), d.size()}));
  KdxgTexture* digits = textures->Find("_VORN_SYS_CREDIT_0");
  uint32_t now = 0;
  KCoinCreditCtrl credits(1, 2);
  credits.Reset();
  KdxgCoinCreditCtrl display;
  // The display reads the test's own counter, so blinking depends on the values set here and not
  // on real time.
  display.SetClock([&] { return now; });
  KdxgCoinCreditParam p;
  p.graphics = g;
  p.credits = &credits;
  p.layouts = {{digits, 400, 440, 520, 420}};
  ASSERT_TRUE(display.Create(p));

  // the frame shown at each glyph of the first line, read from its colour
  auto shown = [&](std::vector<int>& frames) {
    EXPECT_TRUE(g->BeginScene(true, 0, 0, 0, 1));
    display.Update();
    EXPECT_TRUE(display.DrawAll());  // in the default cull mode
    g->EndScene();
    auto px = readBack();
    frames.clear();
    int x = 400;
    // The list only supplies the advance widths. Each digit place uses the width of digit 0,
    // whichever digit is drawn there.
    for (int k : {13, 0, 10, 0, 11, 0, 12}) {
      uint32_t c = rgb(px, x + 3, 448);
      // Stays -1 when no frame has this colour, which is how a hidden glyph is recognised.
      int frame = -1;
      for (int f = 0; f < 29; ++f)
        if ((digitColour(f) & 0xFFFFFF) == c) frame = f;
      frames.push_back(frame);
      x += digitWidth(k);
    }
    return px;
  };
  std::vector<int> f;
  credits.Update(true);  // 1 coin: remainder 1 of 2
  shown(f);
  keepShot("coin");
  EXPECT_EQ(f, (std::vector<int>{13, 0, 10, 1, 11, 2, 12}));
  // 31 coins at two a credit would make 15 credits and one coin over; the credits stop at 9 and
  // the remainder is still shown as 1 of 2.
  for (int i = 0; i < 30; ++i) credits.Update(true);
  EXPECT_EQ(credits.GetCredits(), 9);
  shown(f);
  EXPECT_EQ(f, (std::vector<int>{13, 9, 10, 1, 11, 2, 12}));

  // blinking without credits: shown for 1200 of 1500 ms
  KCoinCreditCtrl none(1, 2);
  none.Reset();
  p.credits = &none;
  // Creating the same display again switches it to the counter that has no credits.
  ASSERT_TRUE(display.Create(p));
  display.SetBlinkFirst(true);
  // The glyphs are still drawn at 1200 and gone at 1201, so the visible span includes its last
  // millisecond.
  now = 1200;
  shown(f);
  EXPECT_EQ(f[0], 13);
  now = 1201;
  auto px = shown(f);
  EXPECT_EQ(f[0], -1);
  EXPECT_EQ(rgb(px, 403, 448), 0u);
  now = 1600;  // a new period began at 1201
  shown(f);
  EXPECT_EQ(f[0], -1);
  now = 1700;
  shown(f);
  EXPECT_EQ(f[0], 13);
  EXPECT_TRUE(g->Present());
}

}  // namespace
