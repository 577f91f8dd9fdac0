/*
 * Draws text through OpenGL and reads the result back. One test compares the alpha bytes of a
 * string's texture with the canvas it was laid out on, and checks that a second text leaves the
 * first texture alive. The other builds a ranking row, draws it on a black 640 by 480 view and
 * counts shadow, text and stray pixels. Both take the font from the global holder, which the
 * fixture fills after opening a window; without a window they are skipped.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "arcade/frontend/font/jf_font_string.h"
#include "tests/support/gl/gl_context.h"

namespace {

const std::string kBuiltFont = std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeFontPath;

class FontStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!openGLWindow(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(JfFont::Load(kBuiltFont));
    }
};

// w and h must be the texture's real size, because glGetTexImage writes the whole level whatever
// the vector holds.
std::vector<uint8_t> alphaOf(unsigned texture, int w, int h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With the default alignment of 4, rows of a width such as 30 would be padded to 32 bytes and
    // overrun the w * h buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

} // namespace

TEST_F(FontStringTest, TextureHoldsTheLaidOutTextAndEntriesAlternate) {
    const JfFont& font = *GetFontHolder().font;
    JfFontString s;
    s.SetText(false, "A1", font);
    const unsigned first = s.Current().texture.Name();
    ASSERT_NE(0u, first);
    // Two half-width letters of 12 pixels make 24; the texture side is the next power of two, 32.
    EXPECT_EQ(24, s.Current().width);
    EXPECT_EQ(32, s.Current().texture.Width());
    EXPECT_EQ(32, s.Current().texture.Height());
    EXPECT_EQ(s.Current().texture.Canvas().Pixels(), alphaOf(first, 32, 32));
    int ink = 0;
    for (uint8_t a : s.Current().texture.Canvas().Pixels()) ink += a > 0;
    EXPECT_GT(ink, 40);
    // The next text goes to the other entry; the first texture is kept.
    s.SetText(true, "\x93\x8c\x8b\x9e", font);
    EXPECT_NE(first, s.Current().texture.Name());
    EXPECT_EQ(GL_TRUE, glIsTexture(first));
    EXPECT_EQ(0u, takeGLError());
}

TEST_F(FontStringTest, RowDrawsTheShadowAroundTheText) {
    JfRankRow row;
    row.rank = 1;
    row.name = "ABC";
    row.score = 12345;
    row.text2 = "X";
    row.text3 = "SHOP";
    row.color = 1;
    row.Build();
    ASSERT_NE(nullptr, row.line1);
    EXPECT_EQ(static_cast<int>(MeasureText(RankRowLine(1, "ABC", 12345, "X", false).c_str(), *GetFontHolder().font,
                                           false).width),
              row.line1->Current().width);

    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    row.Draw(20, 100);
    glFinish();
    std::vector<uint8_t> px(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Shadow pixels (58, 17, 7) and top-colour text pixels (yellow) appear in the row's band only.
    int shadow = 0, text = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * 640 + x) * 4];
            // glReadPixels starts at the bottom row, so y = 379 is row 100 from the top.
            const int top = 479 - y;
            const bool lit = p[0] | p[1] | p[2];
            if (lit && (top < 96 || top > 128 || x < 16)) ++outside;
            if (p[0] == 58 && p[1] == 17 && p[2] == 7) ++shadow;
            if (p[0] > 240 && p[1] > 200 && p[2] < 40) ++text;
        }
    EXPECT_GT(shadow, 100);
    EXPECT_GT(text, 20);
    EXPECT_EQ(0, outside);
    EXPECT_EQ(0u, takeGLError());
}
