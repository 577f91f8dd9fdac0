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
#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"

using namespace strivalon;

namespace {

vek::Bitmap grab() {
    std::vector<unsigned char> rows(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    vek::Bitmap b(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const unsigned char* p = &rows[((479 - y) * 640 + x) * 4];
            b(x, y) = vek::Pixel(p[0], p[1], p[2], 255);
        }
    return b;
}

int litAround(const vek::Bitmap& b, int cx, int cy, int r) {
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480 && (b(x, y).r | b(x, y).g | b(x, y).b) > 8) ++n;
    return n;
}

// The launchers in the picture "launchers.png": shell (pods open), small
// hatch (lid open), egg (halves open), laser turret (open, glowing) and, below,
// the large carrier with its six hatches.
TEST(LaunchersGL, EachLauncherIsDrawn) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    vek::setViewport(0, 0, 640, 480);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    takeGLError();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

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
    bench.run(120);
    EXPECT_NEAR(hatch->getLidHeight(), 25.0f, 1e-4f);
    EXPECT_GT(turret->getGlowColor().z, 0.5f);
    // The camera again before each object, as the frame's draw does.
    for (GameObject* o : bench.game.getObjects()) {
        if (isLayer(o)) continue;
        vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
        vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
        o->draw();
    }
    const vek::Bitmap b = grab();
    EXPECT_TRUE(b.save("launchers.png"));
    const vek::vector4 centres[] = {shell->getCenter(), hatch->getCenter(), egg->getCenter(), turret->getCenter(),
                                    carrier->getPosition(), carrier->getCenter(),
                                    carrier->getHatch(0)->getCenter(), carrier->getHatch(5)->getCenter()};
    for (size_t i = 0; i < sizeof centres / sizeof centres[0]; ++i) {
        const vek::vector2 s = projectToScreen(centres[i]);
        EXPECT_GT(litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 6), 10) << i;
    }
    takeGLError();
}

} // namespace
