// Text textures with the real text layer, copied into a recording device's
// texture: rectangles, merge, outline copies, immediate and reveal copies.
#include "kesh/graphics/text_texture.h"

#include "fake_device.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <set>
#include <string>

using namespace d3d9;

namespace {

// Fixture for text textures drawn on a recording device. The device is built from config and log,
// so those two must stay declared before it.
class TextTextureTest : public ::testing::Test {
protected:
  // Font smoothing is a setting shared by the whole process, and create() turns it off, so it is
  // put back here or later tests would draw mono glyphs.
  void TearDown() override { gdi::setFontSmoothing(true); }
  KdxgFontTextCreateParam param(int fontHeight = 16) {
    return {&window, &device, 256, 64, fontHeight, 0, 0, "Courier"};
  }
  // Creates the texture with mono glyphs, so that every pixel is a colour.
  void create(KdxgFontTextTexture& t, int extra = 0) {
    // Smoothing goes off only after Create has succeeded. A failed ASSERT leaves just this helper,
    // not the calling test, which would then go on with an unusable texture.
    KdxgFontTextCreateParam p = param();
    p.charExtra = extra;
    ASSERT_TRUE(t.Create(p));
    gdi::setFontSmoothing(false);
  }
  // This is the newest texture on the device. With two text textures in one test it belongs to the
  // one created last.
  FakeTexture& tex() { return *device.textures.back(); }
  // Reads the text layer's own pixels, stored row by row, not the device's copy. On a 256 wide
  // texture (4, 2) is index 2 * 256 + 4 = 516. There is no bounds check, so callers stay inside
  // the texture.
  static uint32_t at(const KdxgFontTextTexture& t, int x, int y) { return t.GetBits()[size_t(y) * t.GetWidth() + x]; }

  FakeConfig config;
  FakeLog log;
  FakeDevice device{config, log};
  Window window{"test", 640, 480};
};

TEST_F(TextTextureTest, CreationChecksItsParametersAndTheCellHeight) {
  KdxgFontTextTexture t;
  // A cell height of 7 is refused and 8 below is accepted, which pins the lower limit. The cases
  // after this start again from valid parameters and spoil one field, so a refusal can have only
  // that cause.
  KdxgFontTextCreateParam p = param(7);
  EXPECT_FALSE(t.Create(p));
  p = param(), p.faceName = nullptr;
  EXPECT_FALSE(t.Create(p));
  p = param(), p.window = nullptr;
  EXPECT_FALSE(t.Create(p));
  p = param(), p.device = nullptr;
  EXPECT_FALSE(t.Create(p));
  ASSERT_TRUE(t.Create(param(8)));
  // A second Create on the same object must succeed too. It leaves the texture pending but without
  // rectangles.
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
  // Two extra pixels for three characters give 6. Spacing only between the characters would give
  // 4, so the last one counts as well.
  EXPECT_EQ(sb.cx - sa.cx, 6);
}

TEST_F(TextTextureTest, RectanglesAreClippedAndMergedOnOneLine) {
  KdxgFontTextTexture t;
  create(t);
  // On a 256 by 64 texture, x = 256 and y = 64 are the first positions outside. A refused call
  // must leave no rectangle behind, or the next Update would copy an area nobody drew.
  EXPECT_FALSE(t.DrawText(256, 0, "A", false, false));
  EXPECT_FALSE(t.DrawText(0, 64, "A", false, false));
  EXPECT_FALSE(t.DrawText(-1, 0, "A", false, false));
  EXPECT_FALSE(t.DrawText(0, 0, nullptr, false, false));
  EXPECT_TRUE(t.GetRects().empty());
  // The start (255, 60) is inside, so the call succeeds although nearly all of the text falls
  // outside. The rectangle is cut at 256 and 64, the exclusive right and bottom ends.
  ASSERT_TRUE(t.DrawText(255, 60, "AB", false, false));
  ASSERT_EQ(t.GetRects().size(), 1u);
  EXPECT_EQ(t.GetRects()[0].right, 256);
  EXPECT_EQ(t.GetRects()[0].bottom, 64);

  ASSERT_TRUE(t.Clear());
  ASSERT_TRUE(t.DrawText(10, 5, "AB", false, true));
  // This starts exactly where the last text ended, on the same line and with the merge flag, so
  // the first rectangle is widened instead of a second one being added. Its right end is then 10
  // plus the width of "ABCD" measured in one go.
  ASSERT_TRUE(t.DrawText(t.GetLastRight(), t.GetLastTop(), "CD", false, true));
  ASSERT_EQ(t.GetRects().size(), 1u);
  gdi::Size s;
  t.MeasureText(s, "ABCD", false);
  EXPECT_EQ(t.GetRects()[0].right, 10 + s.cx);
  ASSERT_TRUE(t.DrawText(t.GetLastRight(), 5, "EF", false, false));  // no merge flag
  EXPECT_EQ(t.GetRects().size(), 2u);
  // Empty text counts as success, unlike the null pointer above.
  ASSERT_TRUE(t.DrawText(10, 30, "", false, false));
}

TEST_F(TextTextureTest, OneOutlineOffsetGivesOneShadowCopy) {
  KdxgFontTextTexture plain, shadow;
  create(plain);
  create(shadow);
  shadow.SetOutlineColor(0x202020);
  // Only the last width is set, and it moves the copy by 2 both right and down. The rectangle must
  // grow by 2 at its right and bottom edges, or the shadow would not be copied in full.
  shadow.SetOutlineWidths(0, 0, 0, 2);
  ASSERT_TRUE(plain.DrawText(20, 10, "TEST", false, false));
  ASSERT_TRUE(shadow.DrawText(20, 10, "TEST", false, false));
  const KdxgTextRect& a = plain.GetRects()[0];
  const KdxgTextRect& b = shadow.GetRects()[0];
  EXPECT_EQ(b.left, a.left);
  EXPECT_EQ(b.top, a.top);
  EXPECT_EQ(b.right, a.right + 2);
  EXPECT_EQ(b.bottom, a.bottom + 2);
  // The positions of the plain text serve as the reference: a text pixel at (20, 12) predicts a
  // shadow pixel at (22, 14).
  std::set<std::pair<int, int>> text;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x)
      if (at(plain, x, y)) {
        ASSERT_EQ(at(plain, x, y), 0xFFFFFFu);
        text.insert({x, y});
      }
  // Guards against an empty drawing, with which the pixel comparison below would prove nothing.
  ASSERT_GT(text.size(), 20u);
  int shadows = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      uint32_t p = at(shadow, x, y);
      // Text is looked up before shadow because the two overlap and the text lies on top. A
      // position that is in both sets must be white. Near the left and top edges x - 2 and y - 2
      // go negative, which is simply not found in the set.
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
  // The opaque background is 0x010101 and not 0, because a zero pixel counts as untouched and
  // stays transparent in the copy.
  ASSERT_TRUE(t.DrawText(4, 4, "A", true, false));  // opaque: background 0x010101
  // Update(0) copies the whole rectangle at once and then drops it, while the pixels gain alpha
  // 0xFF on the way. The pixel at x = 3, just left of the rectangle, shows that nothing beside it
  // changes.
  ASSERT_TRUE(t.Update(0));
  EXPECT_TRUE(t.GetRects().empty());
  EXPECT_EQ(tex().pixel(4, 4), 0xFF010101u);
  EXPECT_EQ(tex().pixel(3, 4), 0u);
  EXPECT_EQ(tex().pixel(100, 40), 0u);
  bool white = false;
  // The cell is 13 rows high, so rows 4 to 16 cover the glyph.
  for (int y = 4; y < 17; ++y)
    for (int x = 4; x < 20; ++x) white |= tex().pixel(uint32_t(x), uint32_t(y)) == 0xFFFFFFFFu;
  EXPECT_TRUE(white);
  // Clear empties both the text layer and the device's texture, with no Update needed in between.
  ASSERT_TRUE(t.Clear());
  EXPECT_EQ(tex().pixel(4, 4), 0u);
  EXPECT_EQ(at(t, 4, 4), 0u);
}

TEST_F(TextTextureTest, RevealMovesFourPixelsAndAddsAlpha32PerTransfer) {
  KdxgFontTextTexture t;
  create(t);
  // an opaque text 40 pixels wide or more: every pixel of its rectangle is non-zero
  std::string text = "WWWW";
  // The comma in the loop condition below measures first and then tests the width, so s holds the
  // size of the current text at every test.
  gdi::Size s;
  while (t.MeasureText(s, text.c_str(), false), s.cx < 40) text += "W";
  ASSERT_TRUE(t.DrawText(8, 8, text.c_str(), true, false));
  // The right end is kept as a copy because the rectangle is gone by the end of the test. Row 12
  // lies inside the text, which covers rows 8 to 20.
  const int left = 8, right = t.GetRects()[0].right, y = 12;
  ASSERT_TRUE(t.Update(1));
  EXPECT_EQ(t.GetRects()[0].revealEdge, left + 4);
  EXPECT_EQ(tex().pixel(left, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 3, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 4, y), 0u);
  // The second transfer adds another 32 to the columns already shown and starts the next four:
  // columns 8 to 11 are at 64, columns 12 to 15 at 32.
  ASSERT_TRUE(t.Update(1));
  EXPECT_EQ(t.GetRects()[0].revealEdge, left + 8);
  EXPECT_EQ(tex().pixel(left, y) >> 24, 64u);
  EXPECT_EQ(tex().pixel(left + 4, y) >> 24, 32u);
  EXPECT_EQ(tex().pixel(left + 8, y), 0u);
  // a column is opaque on its eighth step; the rectangle goes once nothing fades
  const int steps = (right - left + 3) / 4 + 7;
  // Two transfers are already done, hence the start at 2. For a width of 40 the last columns
  // appear on transfer 10 and need 7 more, which makes 17 in all. Eight times 32 would be 256, so
  // the alpha stops at 255.
  for (int i = 2; i < steps; ++i) ASSERT_TRUE(t.Update(1));
  ASSERT_EQ(t.GetRects().size(), 1u);
  EXPECT_EQ(t.GetRects()[0].revealEdge, right);
  for (int x = left; x < right; ++x) EXPECT_EQ(tex().pixel(uint32_t(x), uint32_t(y)) >> 24, 255u) << x;
  // The rectangle outlives the transfer that made its last column opaque. It takes one more, which
  // finds nothing left to fade, to remove it.
  ASSERT_TRUE(t.Update(1));
  EXPECT_TRUE(t.GetRects().empty());
}

TEST_F(TextTextureTest, JapaneseTextComesFromTheFallbackFont) {
  KdxgFontTextTexture t;
  create(t);
  ASSERT_TRUE(t.DrawText(0, 0, "日本語テスト", false, false));
  gdi::Size s;
  t.MeasureText(s, "日本語テスト", false);
  // Six characters at no less than 10 pixels each. The count of lit pixels below then shows that
  // glyphs were drawn and not just blank space of the right width.
  EXPECT_GE(s.cx, 6 * 10);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < s.cx; ++x) lit += at(t, x, y) != 0;
  EXPECT_GT(lit, 100);
  // a broken sequence is one replacement character per byte, never a read past the end
  EXPECT_EQ(gdi::decodeUtf8("\xE6\x97", 2), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
  // The literal is split because "a" is a hex digit and would otherwise be taken into the escape.
  // The three bytes give 0x6000 + 0x5C0 + 0x25 = 0x65E5.
  EXPECT_EQ(gdi::decodeUtf8("\xE6\x97\xA5" "a", 4), (std::vector<uint32_t>{0x65E5, 'a'}));
  // Decoded loosely, these two bytes would give 0x2F, a slash, which has a one-byte form. The
  // longer form has to be rejected.
  EXPECT_EQ(gdi::decodeUtf8("\xC0\xAF", 2), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));  // overlong
}

// ---- Whole glyphs with the faces a machine may have ----

// The installed font file of that name, as fontconfig lists it; empty when there is none.
std::string installedFont(const std::string& name) {
  std::string found;
  // An empty pattern matches every font, and the object set limits the answer to file paths. The
  // null configuration passed to FcFontList means the current one, so the result depends on
  // whether an OnlyFonts is alive.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* set = FcFontList(nullptr, all, os);
  for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) != FcResultMatch) continue;
    // The string belongs to the font set, so it is copied before the set is destroyed.
    const std::string file = reinterpret_cast<const char*>(f);
    // The size test keeps the subtraction from wrapping around. The slash makes the whole file
    // name match, not just its end: for "/a/b.ttf" and "b.ttf" the comparison starts at 8 - 5 - 1
    // = 2.
    if (file.size() > name.size() && file.compare(file.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
      found = file;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(all);
  return found;
}

// Reads the first family name from the font file itself, without regard to the current
// configuration. The result is empty when the file cannot be read or names no family.
std::string familyOf(const std::string& file) {
  std::string family;
  int count = 0;
  if (FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count)) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &f) == FcResultMatch) family = reinterpret_cast<const char*>(f);
    FcPatternDestroy(p);
  }
  return family;
}

// While it lives, fontconfig knows only these font files, so the text layer
// takes exactly them for the face and the Japanese fallback.
class OnlyFonts {
public:
  // Holding a reference to the previous configuration keeps it alive while another one is current,
  // so the destructor can bring it back.
  explicit OnlyFonts(const std::vector<std::string>& files) : saved_(FcConfigReference(nullptr)), own_(FcConfigCreate()) {
    // The call stands left of ok_, so the remaining files are still added after a failure, and one
    // failure is enough to keep ok_ false.
    for (const std::string& f : files) ok_ = FcConfigAppFontAddFile(own_, reinterpret_cast<const FcChar8*>(f.c_str())) && ok_;
    ok_ = FcConfigSetCurrent(own_) && ok_;
  }
  ~OnlyFonts() {
    // The previous configuration becomes current again before the two references taken by the
    // constructor are given back.
    FcConfigSetCurrent(saved_);
    FcConfigDestroy(saved_);
    FcConfigDestroy(own_);
  }
  bool ok() const { return ok_; }

private:
  FcConfig* saved_;
  FcConfig* own_;
  bool ok_ = true;
};

// A font file's name without its directory, and the package to name in the message when the test
// is skipped.
struct Face {
  const char* file;
  const char* package;
};

// GoogleTest finds this through the namespace of Face, so it has to stay next to it. Without it a
// failure would show the raw bytes of the two pointers.
void PrintTo(const Face& f, std::ostream* os) { *os << f.file; }

class TextFaceTest : public TextTextureTest, public ::testing::WithParamInterface<Face> {};

// The faces Courier becomes on Debian (TrueType), the Japanese faces the
// project installs, and a CFF and a Type 1 face (with ghostscript's fonts).
INSTANTIATE_TEST_SUITE_P(Faces, TextFaceTest,
                         ::testing::Values(Face{"DejaVuSansMono.ttf", "fonts-dejavu-core"},
                                           Face{"VL-Gothic-Regular.ttf", "fonts-vlgothic"},
                                           Face{"VL-PGothic-Regular.ttf", "fonts-vlgothic"},
                                           Face{"NimbusMonoPS-Regular.otf", "fonts-urw-base35"},
                                           Face{"NimbusMonoPS-Regular.t1", "fonts-urw-base35"}),
                         [](const ::testing::TestParamInfo<Face>& i) {
                           // Test names may hold only letters, digits and underscores, so
                           // "VL-Gothic-Regular.ttf" becomes "VL_Gothic_Regular_ttf". The cast is
                           // needed because isalnum is undefined for negative char values.
                           std::string n;
                           for (const char* c = i.param.file; *c; ++c) n += std::isalnum(uint8_t(*c)) ? *c : '_';
                           return n;
                         });

TEST_P(TextFaceTest, GlyphsAreWholeInsideTheCopiedRectanglesAndTextIsSolid) {
  // Both files must be looked up before OnlyFonts takes effect, since afterwards fontconfig no
  // longer lists the installed fonts.
  const std::string file = installedFont(GetParam().file), ja = installedFont("VL-Gothic-Regular.ttf");
  if (file.empty()) GTEST_SKIP() << GetParam().file << " is not installed (package " << GetParam().package << ")";
  if (ja.empty()) GTEST_SKIP() << "VL-Gothic-Regular.ttf is not installed (package fonts-vlgothic)";
  // When the tested face is the Japanese font itself, it is added only once.
  OnlyFonts only(file == ja ? std::vector<std::string>{file} : std::vector<std::string>{file, ja});
  ASSERT_TRUE(only.ok());
  const std::string family = familyOf(file);
  ASSERT_FALSE(family.empty()) << file;

  // as the test mode sets it up, with smoothing on
  KdxgFontTextTexture t;
  KdxgFontTextCreateParam p{&window, &device, 512, 128, 16, 2, 2, family.c_str()};
  ASSERT_TRUE(t.Create(p)) << family;
  t.SetTextColor(0xFFFFFF);
  t.SetOutlineColor(0x202020);
  t.SetOutlineWidths(0, 0, 0, 2);
  const char* const lines[] = {"完了がテモ認証中の読み込み", "[認証完了] RFIDカード", "EXIT TEST MENU Wjgy|_"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.DrawText(8, 8 + 32 * i, lines[i], false, false));
  ASSERT_EQ(t.GetRects().size(), 3u);
  int outside = 0, latinInk = 0, latinSolid = 0, japaneseSolid = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 512; ++x) {
      const uint32_t px = at(t, x, y);
      if (!px) continue;
      // Finds the rectangle that holds this pixel, with right and bottom exclusive. Ink outside
      // all of them would be missing on screen, because Update copies only rectangles.
      int in = -1;
      for (size_t r = 0; r < t.GetRects().size(); ++r) {
        const KdxgTextRect& k = t.GetRects()[r];
        if (x >= k.left && x < k.right && y >= k.top && y < k.bottom) in = int(r);
      }
      if (in < 0) {
        // Reports the first five positions only; the total is checked after the loop.
        if (++outside <= 5) ADD_FAILURE() << "pixel at " << x << "," << y << " is not copied";
        continue;
      }
      if (px == 0x202020) continue;  // the shadow
      // Smoothed edges lie between the text colour and what is behind them, so they count as ink
      // but not as solid. Of 400 ink pixels in the Latin line, at least 100 must be pure white.
      if (in == 2) ++latinInk, latinSolid += px == 0xFFFFFF;
      if (in == 0) japaneseSolid += px == 0xFFFFFF;
    }
  EXPECT_EQ(outside, 0);
  // white strokes, not a grey haze
  EXPECT_GE(latinSolid * 4, latinInk) << latinSolid << " of " << latinInk;
  EXPECT_GT(japaneseSolid, 100);

  // what is copied is what was drawn
  ASSERT_TRUE(t.Update(0));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 512; ++x) {
      const uint32_t px = at(t, x, y);
      // Update leaves the text layer's pixels in place, so they can still be compared here. Zero
      // stays transparent and everything else gets full alpha, grey edge pixels included.
      ASSERT_EQ(tex().pixel(uint32_t(x), uint32_t(y)), px ? px | 0xFF000000u : 0u) << x << "," << y;
    }
}

}  // namespace

