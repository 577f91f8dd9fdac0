#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>

#include "game/frame/draw/gamedraw.h"
#include "game/frame/draw/gamedraw_overlay.h"
#include "tests/support/gl/gl_context.h"
#include "kgui/font.h"
#include "vek/bitmap.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

// The window's back buffer, row 0 at the top.
vek::Bitmap grab()
{
    vek::Bitmap b(640, 480);
    std::vector<unsigned char> rows(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const unsigned char* p = &rows[((479 - y) * 640 + x) * 4];
            b(x, y) = vek::Pixel(p[0], p[1], p[2], 255);
        }
    return b;
}

vek::Bitmap hud(kgui::Font& font, int continues)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GameScore score;
    score.totalScore = 1234.5f;
    score.continueCount = continues;
    score.addHitCount(1, 100);
    PlayOverlayStandIn overlay(&font);
    drawHud(&overlay, score, 340);
    return grab();
}

// Columns of the text band (y 16-56) that hold any lit pixel.
std::vector<int> litColumns(const vek::Bitmap& b)
{
    std::vector<int> cols;
    for (int x = 0; x < 320; ++x)
        for (int y = 16; y < 56; ++y)
            if (b(x, y).r > 128) {
                cols.push_back(x);
                break;
            }
    return cols;
}

} // namespace

TEST(HudGL, ScoreEndsInTheContinueCount)
{
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    vek::setViewport(0, 0, 640, 480);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    kgui::Font font(std::string(STRIVALON_BINARY_DIR) + "/game/resource/VL-Gothic-Regular.ttf", 24);

    const vek::Bitmap three = hud(font, 3);
    EXPECT_TRUE(three.save("hud_continue3.png"));   // "12343" and the chain gauge
    const vek::Bitmap none = hud(font, 0);           // "12340"
    const vek::Bitmap ten = hud(font, 12);           // capped: "12349"

    const std::vector<int> lit = litColumns(three);
    ASSERT_FALSE(lit.empty()) << "no score drawn";
    // The digits 1234 come out alike; only the last glyph differs.
    int firstDiff = -1, lastDiff = -1;
    for (int x = 0; x < 320; ++x)
        for (int y = 16; y < 56; ++y)
            if (three(x, y) != none(x, y)) {
                if (firstDiff < 0) firstDiff = x;
                lastDiff = x;
            }
    ASSERT_GE(firstDiff, 0);
    const int glyph = (lit.back() - lit.front()) / 5;
    EXPECT_GT(firstDiff, lit.back() - 2 * glyph) << "digits before the last changed";
    EXPECT_LE(lastDiff, lit.back() + glyph);
    // Twelve continues show as 9, not as more digits.
    EXPECT_LE(litColumns(ten).back(), lit.back() + glyph / 2);
    // The chain gauge below the score.
    EXPECT_EQ(three(20, 61).r, 255);
}
