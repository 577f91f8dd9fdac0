// Text textures with the real text layer, copied into a recording device's
// texture: rectangles, merge, outline copies, immediate and reveal copies.
#include "kesh/graphics/text_texture.h"

#include "fake_device.h"

#include <gtest/gtest.h>

#include <set>

using namespace d3d9;

namespace {

class TextTextureTest : public ::testing::Test {
protected:
  void TearDown() override { gdi::setFontSmoothing(true); }
  KdxgFontTextCreateParam param(int fontHeight = 16) {
    return {&window, &device, 256, 64, fontHeight, 0, 0, "Courier"};
  }
  // Creates the texture with mono glyphs, so that every pixel is a colour.
  void create(KdxgFontTextTexture& t, int extra = 0) {
    KdxgFontTextCreateParam p = param();
    p.charExtra = extra;
    ASSERT_TRUE(t.Create(p));
    gdi::setFontSmoothing(false);
  }
  FakeTexture& tex() { return *device.textures.back(); }
  static uint32_t at(const KdxgFontTextTexture& t, int x, int y) { return t.GetBits()[size_t(y) * t.GetWidth() + x]; }

  FakeConfig config;
  FakeLog log;
  FakeDevice device{config, log};
  Window window{"test", 640, 480};
};

TEST_F(TextTextureTest, CreationChecksItsParametersAndTheCellHeight) {
  KdxgFontTextTexture t;
  KdxgFontTextCreateParam p = param(7);
  EXPECT_FALSE(t.Create(p));
  p = param(), p.faceName = nullptr;
  EXPECT_FALSE(t.Create(p));
  p = param(), p.window = nullptr;
  EXPECT_FALSE(t.Create(p));
  p = param(), p.device = nullptr;
  EXPECT_FALSE(t.Create(p));
  ASSERT_TRUE(t.Create(param(8)));
  ASSERT_TRUE(t.Create(param(16)));
  EXPECT_TRUE(t.IsPending());
  EXPECT_TRUE(t.GetRects().empty());
  ASSERT_EQ(tex().w, 256u);
  EXPECT_EQ(tex().f, FmtA8R8G8B8);
  gdi::Size s;
  ASSERT_TRUE(t.MeasureText(s, "A", false));
  EXPECT_EQ(s.cy, 13);  // 16 - 16/16 - 16/8
  t.SetOutlineWidths(1, 0, 3, 2);
  gdi::Size m;
  t.MeasureText(m, "A", true);
  EXPECT_EQ(m.cx, s.cx + 1 + 3);
  EXPECT_EQ(m.cy, s.cy + 3 + 2);
}

TEST_F(TextTextureTest, CharacterExtraFollowsEveryCharacter) {
  KdxgFontTextTexture a, b;
  create(a, 0);
  create(b, 2);
  gdi::Size sa, sb;
  a.MeasureText(sa, "ABC", false);
  b.MeasureText(sb, "ABC", false);
  EXPECT_EQ(sb.cx - sa.cx, 6);
}

TEST_F(TextTextureTest, RectanglesAreClippedAndMergedOnOneLine) {
  KdxgFontTextTexture t;
  create(t);
  EXPECT_FALSE(t.DrawText(256, 0, "A", false, false));
  EXPECT_FALSE(t.DrawText(0, 64, "A", false, false));
  EXPECT_FALSE(t.DrawText(-1, 0, "A", false, false));
  EXPECT_FALSE(t.DrawText(0, 0, nullptr, false, false));
  EXPECT_TRUE(t.GetRects().empty());
  ASSERT_TRUE(t.DrawText(255, 60, "AB", false, false));
  ASSERT_EQ(t.GetRects().size(), 1u);
  EXPECT_EQ(t.GetRects()[0].right, 256);
  EXPECT_EQ(t.GetRects()[0].bottom, 64);

  ASSERT_TRUE(t.Clear());
  ASSERT_TRUE(t.DrawText(10, 5, "AB", false, true));
  ASSERT_TRUE(t.DrawText(t.GetLastRight(), t.GetLastTop(), "CD", false, true));
  ASSERT_EQ(t.GetRects().size(), 1u);
  gdi::Size s;
  t.MeasureText(s, "ABCD", false);
  EXPECT_EQ(t.GetRects()[0].right, 10 + s.cx);
  ASSERT_TRUE(t.DrawText(t.GetLastRight(), 5, "EF", false, false));  // no merge flag
  EXPECT_EQ(t.GetRects().size(), 2u);
  ASSERT_TRUE(t.DrawText(10, 30, "", false, false));
}

TEST_F(TextTextureTest, OneOutlineOffsetGivesOneShadowCopy) {
  KdxgFontTextTexture plain, shadow;
  create(plain);
  create(shadow);
  shadow.SetOutlineColor(0x202020);
  shadow.SetOutlineWidths(0, 0, 0, 2);
  ASSERT_TRUE(plain.DrawText(20, 10, "TEST", false, false));
  ASSERT_TRUE(shadow.DrawText(20, 10, "TEST", false, false));
  const KdxgTextRect& a = plain.GetRects()[0];
  const KdxgTextRect& b = shadow.GetRects()[0];
  EXPECT_EQ(b.left, a.left);
  EXPECT_EQ(b.top, a.top);
  EXPECT_EQ(b.right, a.right + 2);
  EXPECT_EQ(b.bottom, a.bottom + 2);
  std::set<std::pair<int, int>> text;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x)
      if (at(plain, x, y)) {
        ASSERT_EQ(at(plain, x, y), 0xFFFFFFu);
        text.insert({x, y});
      }
  ASSERT_GT(text.size(), 20u);
  int shadows = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      uint32_t p = at(shadow, x, y);
      if (text.count({x, y})) {
        EXPECT_EQ(p, 0xFFFFFFu);
      } else if (text.count({x - 2, y - 2})) {
        EXPECT_EQ(p, 0x202020u);
        ++shadows;
      } else {
        EXPECT_EQ(p, 0u) << x << "," << y;
      }
    }
  EXPECT_GT(shadows, 10);
}

TEST_F(TextTextureTest, ImmediateCopyMakesEveryNonZeroPixelOpaque) {
  KdxgFontTextTexture t;
  create(t);
  ASSERT_TRUE(t.DrawText(4, 4, "A", true, false));  // opaque: background 0x010101
  ASSERT_TRUE(t.Update(0));
  EXPECT_TRUE(t.GetRects().empty());
  EXPECT_EQ(tex().pixel(4, 4), 0xFF010101u);
  EXPECT_EQ(tex().pixel(3, 4), 0u);
  EXPECT_EQ(tex().pixel(100, 40), 0u);
  bool white = false;
  for (int y = 4; y < 17; ++y)
    for (int x = 4; x < 20; ++x) white |= tex().pixel(uint32_t(x), uint32_t(y)) == 0xFFFFFFFFu;
  EXPECT_TRUE(white);
  ASSERT_TRUE(t.Clear());
  EXPECT_EQ(tex().pixel(4, 4), 0u);
  EXPECT_EQ(at(t, 4, 4), 0u);
}

TEST_F(TextTextureTest, RevealMovesFourPixelsAndAddsAlpha32PerTransfer) {
  KdxgFontTextTexture t;
  create(t);
  // an opaque text 40 pixels wide or more: every pixel of its rectangle is non-zero
  std::string text = "WWWW";
  gdi::Size s;
  while (t.MeasureText(s, text.c_str(), false), s.cx < 40) text += "W";
  ASSERT_TRUE(t.DrawText(8, 8, text.c_str(), true, false));
  const int left = 8, right = t.GetRects()[0].right, y = 12;
  ASSERT_TRUE(t.Update(1));
  EXPECT_EQ(t.GetRects()[0].revealEdge, left + 4);
  EXPECT_EQ(tex().pixel(left, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 3, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 4, y), 0u);
  ASSERT_TRUE(t.Update(1));
  EXPECT_EQ(t.GetRects()[0].revealEdge, left + 8);
  EXPECT_EQ(tex().pixel(left, y) >> 24, 64u);
  EXPECT_EQ(tex().pixel(left + 4, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 8, y), 0u);
  // a column is opaque on its eighth step; the rectangle goes once nothing fades
  const int steps = (right - left + 3) / 4 + 7;
  for (int i = 2; i < steps; ++i) ASSERT_TRUE(t.Update(1));
  ASSERT_EQ(t.GetRects().size(), 1u);
  EXPECT_EQ(t.GetRects()[0].revealEdge, right);
  for (int x = left; x < right; ++x) EXPECT_EQ(tex().pixel(uint32_t(x), uint32_t(y)) >> 24, 255u) << x;
  ASSERT_TRUE(t.Update(1));
  EXPECT_TRUE(t.GetRects().empty());
}

TEST_F(TextTextureTest, JapaneseTextComesFromTheFallbackFont) {
  KdxgFontTextTexture t;
  create(t);
  ASSERT_TRUE(t.DrawText(0, 0, "日本語テスト", false, false));
  gdi::Size s;
  t.MeasureText(s, "日本語テスト", false);
  EXPECT_GE(s.cx, 6 * 10);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < s.cx; ++x) lit += at(t, x, y) != 0;
  EXPECT_GT(lit, 100);
  // a broken sequence is one replacement character per byte, never a read past the end
  EXPECT_EQ(gdi::decodeUtf8("\xE6\x97", 2), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
  EXPECT_EQ(gdi::decodeUtf8("\xE6\x97\xA5" "a", 4), (std::vector<uint32_t>{0x65E5, 'a'}));
  EXPECT_EQ(gdi::decodeUtf8("\xC0\xAF", 2), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));  // overlong
}

}  // namespace
