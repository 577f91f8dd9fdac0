// The warning band inverts the picture behind it; with the reverse-subtract
// equation it is darkened by (0.8, 0.8, 0.6) as well.
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>

#include "game/frame/draw/camera.h"
#include "game/objects/overlays.h"
#include "tests/game/objects/fakegame.h"
#include "tests/support/gl/gl_context.h"
#include "tests/support/gl/grab.h"
#include "vek/bitmap.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {

// Thirds of (0.2, 0.4, 1), black and white, then the warning at full band.
vek::Bitmap drawWarning(Warning& w) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Blending is off so that the thirds reach the buffer with their own colours, whatever blend
    // state an earlier draw left. It goes back on before the warning is drawn over them.
    glDisable(GL_BLEND);
    glColor3f(0.2f, 0.4f, 1.0f);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(0, 0), vek::vector2(213, 480));
    glColor3f(1, 1, 1);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(426, 0), vek::vector2(640, 480));
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    w.draw();
    return grabBackBuffer();
}

} // namespace

TEST(WarningGL, BandInvertsThePictureAndSubtractsWhereSupported) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    vek::setViewport(0, 0, 640, 480);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    test::FakeGame game;
    Warning* w = new Warning(L"BOSS");
    for (int i = 0; i < 40; ++i) game.update();
    // The pixel rows below depend on this: a band of 80 either side of the middle row 240 gives
    // 160 to 320.
    ASSERT_FLOAT_EQ(w->getBand(), 80.0f);

    // The switch is static, so it is set before each drawing. No update runs between the two, so
    // the pictures can differ only by the blend equation.
    Warning::useBlendSubtract = false;
    const vek::Bitmap plain = drawWarning(*w);
    EXPECT_TRUE(plain.save("warning_inverted.png"));
    Warning::useBlendSubtract = true;
    const vek::Bitmap sub = drawWarning(*w);
    EXPECT_TRUE(sub.save("warning_subtract.png"));

    // outside the band (y 160-320) the picture is untouched
    EXPECT_NEAR(plain(100, 100).r, 51, 2);
    EXPECT_NEAR(plain(100, 100).b, 255, 2);
    EXPECT_EQ(plain(500, 400).g, 255);
    // inside it: 1 - colour
    EXPECT_NEAR(plain(100, 240).r, 204, 2);
    // Green 0.4 becomes 0.6, and 0.6 x 255 = 153. Full blue becomes 0.
    EXPECT_NEAR(plain(100, 240).g, 153, 2);
    EXPECT_NEAR(plain(100, 240).b, 0, 2);
    EXPECT_EQ(plain(500, 240).r, 0);
    // Rows 165 and 155 lie five either side of the edge at 160: one is fully inverted, the other
    // untouched.
    EXPECT_EQ(plain(100, 165).r, plain(100, 240).r);
    EXPECT_NEAR(plain(100, 155).r, 51, 2);
    if (GLEW_EXT_blend_subtract && glBlendEquation) {
        // then (0.8, 0.8, 0.6) less, not below 0
        EXPECT_NEAR(sub(100, 240).r, 0, 2);
        EXPECT_NEAR(sub(100, 240).g, 0, 2);
        EXPECT_NEAR(sub(100, 240).b, 0, 2);
        // The inverted red of 204 is exactly 0.8 x 255, so the subtraction takes all of it. Green
        // would go to 0.6 - 0.8 and stops at 0.
        EXPECT_NEAR(plain(100, 240).r - sub(100, 240).r, 204, 2);
        EXPECT_NEAR(sub(100, 100).r, 51, 2);
        EXPECT_NEAR(sub(320, 240).r, 51, 2);   // black: white inverted, then (0.2, 0.2, 0.4)
        EXPECT_NEAR(sub(320, 240).b, 102, 2);
        EXPECT_EQ(plain(320, 240).r, 255);
    } else {
        // Without the extension, asking for the subtraction must leave the plain inversion.
        EXPECT_EQ(sub(100, 240).r, plain(100, 240).r);
    }
    game.destroyAllObjects();
}
