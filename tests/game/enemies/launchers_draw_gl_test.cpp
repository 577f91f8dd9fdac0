/*
 * Draws five launchers into a real GL window, saves the picture and checks that pixels are lit
 * where each should appear. The window has to exist before anything is drawn. The objects are
 * placed, opened and run for 120 frames, then drawn once by hand, and the grabbed bitmap is
 * sampled at their projected centres.
 */
#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>
#include <vector>

#include "game/enemies/carrier.h"
#include "game/enemies/egg.h"
#include "game/enemies/hatches.h"
#include "game/enemies/laserturret.h"
#include "game/enemies/shell.h"
#include "game/frame/draw/camera.h"
#include "tests/game/enemies/bench.h"
#include "tests/game/enemies/picture.h"
#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"

using namespace strivalon;
using test::litAround;

namespace {

// The launchers in the picture "launchers.png": shell (pods open), small
// hatch (lid open), egg (halves open), laser turret (open, glowing) and, below,
// the large carrier with its six hatches.
TEST(LaunchersGL, EachLauncherIsDrawn) {
    std::string why;
    // Without a display the test fails here rather than being skipped, and why carries the reason.
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    test::startPicture();

    // The launchers that take a controller get an empty one, so no program opens them; the open
    // calls below do it.
    Shell* shell = new Shell(RefPtr<IControler>());
    shell->setPosition(vek::vector4(-220, 170, 0, 1));
    shell->setDirection(vek::vector4(-1, 0, 0));
    SmallHatch* hatch = new SmallHatch;
    hatch->setPosition(vek::vector4(-110, 150, 0, 1));
    Egg* egg = new Egg(RefPtr<IControler>());
    egg->setPosition(vek::vector4(40, 170, 0, 1));
    LaserTurret* turret = new LaserTurret(RefPtr<IControler>());
    turret->setPosition(vek::vector4(180, 170, 0, 1));
    LargeCarrier* carrier = new LargeCarrier(RefPtr<IControler>());
    carrier->setPosition(vek::vector4(-30, -90, 0, 1));
    bench.run(1);
    shell->openPods();
    hatch->open();
    egg->openPods();
    turret->open();
    // Long enough for the slow parts: the lid must be fully up and the glow past half before
    // drawing.
    bench.run(120);
    EXPECT_NEAR(hatch->getLidHeight(), 25.0f, 1e-4f);
    EXPECT_GT(turret->getGlowColor().z, 0.5f);
    // The camera again before each object, as the frame's draw does.
    for (GameObject* o : bench.game.getObjects()) {
        // Layers are left out; the remaining objects are drawn in the order of the game's list.
        if (isLayer(o)) continue;
        // Both matrices are loaded afresh, so whatever one object leaves in them cannot shift the
        // next.
        vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
        vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
        o->draw();
    }
    const vek::Bitmap b = test::grabPicture();
    EXPECT_TRUE(b.save("launchers.png"));
    // The index printed on failure points into this list: 0 to 3 are the small launchers, 4 and 5
    // the carrier, 6 and 7 its first and last hatch.
    const vek::vector4 centres[] = {shell->getCenter(), hatch->getCenter(), egg->getCenter(), turret->getCenter(),
                                    carrier->getPosition(), carrier->getCenter(),
                                    carrier->getHatch(0)->getCenter(), carrier->getHatch(5)->getCenter()};
    for (size_t i = 0; i < sizeof centres / sizeof centres[0]; ++i) {
        const vek::vector2 s = projectToScreen(centres[i]);
        // Asks for more than 10 lit pixels near the point, not for a match with a stored image, so
        // small changes of shape or color still pass.
        EXPECT_GT(litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 6), 10) << i;
    }
    takeGLError();
}

} // namespace
