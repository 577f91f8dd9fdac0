#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>

#include "arcade/frontend/sprites/arcade_texture.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/draw/gamedraw_overlay.h"
#include "tests/support/gl/gl_context.h"
#include "tests/support/gl/grab.h"
#include "vek/bitmap.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

vek::Bitmap hud(PlayPartOverlay& overlay, int continues, int hits)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GameScore score;
    score.totalScore = 1234.5f;
    score.continueCount = continues;
    if (hits) score.addHitCount(hits, 100);
    drawHud(&overlay, score, 340);
    return grabBackBuffer();
}

// Columns of the score band (picture y 8-24) that hold any lit pixel.
std::vector<int> litColumns(const vek::Bitmap& b)
{
    std::vector<int> cols;
    for (int x = 0; x < 320; ++x)
        for (int y = 8; y < 24; ++y)
            if (b(x, y).r > 128 || b(x, y).g > 128 || b(x, y).b > 128) {
                cols.push_back(x);
                break;
            }
    return cols;
}

} // namespace

// The HUD's score field: eight digits of 10 x score + continues, drawn in the
// 800 x 600 space (0.8 of it on the picture), digits 13 units apart.
TEST(HudGL, ScoreFieldOfEightDigitsEndsInTheContinueCount)
{
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    vek::setViewport(0, 0, 640, 480);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    LoadArcadeTextures(GetArcadeTextureMap(), std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir);
    ASSERT_GT(FindArcadeTexture("05_playpart")->CellCount(), 0) << "sheet 05_playpart not built";
    PlayPartOverlay overlay;

    const vek::Bitmap three = hud(overlay, 3, 1);
    EXPECT_TRUE(three.save("hud_continue3.png"));   // "00012343" and the chain gauge
    const vek::Bitmap none = hud(overlay, 0, 1);     // "00012340"
    const vek::Bitmap ten = hud(overlay, 12, 1);     // capped: "00012349"

    // Only the units digit (x 170 in the arcade space) differs.
    int firstDiff = -1, lastDiff = -1;
    for (int x = 0; x < 320; ++x)
        for (int y = 8; y < 24; ++y)
            if (three(x, y) != none(x, y)) {
                if (firstDiff < 0) firstDiff = x;
                lastDiff = x;
            }
    ASSERT_GE(firstDiff, 0) << "the continue count is not shown";
    EXPECT_GE(firstDiff, static_cast<int>(157 * 0.8f + 8)) << "digits before the last changed";
    EXPECT_LE(lastDiff, static_cast<int>((170 + 13) * 0.8f + 4));
    // Twelve continues show as 9, not as more digits.
    const std::vector<int> lit = litColumns(three);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(litColumns(ten).back(), lit.back());
    // The leading zeros fill the field from x 79 on: 1234 alone would start at 118.
    EXPECT_LE(lit.front(), static_cast<int>(92 * 0.8f));
    // The chain gauge below the score.
    EXPECT_EQ(three(20, 61).r, 255);

    // A hit count of 0 draws neither digits nor its label in the count row.
    const vek::Bitmap noHits = hud(overlay, 3, 0);
    int lit52 = 0;
    for (int x = 0; x < 320; ++x)
        for (int y = 38; y < 56; ++y) lit52 += noHits(x, y).r > 128 && y != 61;
    EXPECT_EQ(0, lit52);
}
