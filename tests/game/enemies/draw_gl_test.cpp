#include <gtest/gtest.h>
#include <GL/glew.h>

#include <string>
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/bolt.h"
#include "game/enemies/fighter.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/enemies/zab.h"
#include "tests/game/enemies/bench.h"
#include "tests/support/gl/gl_context.h"
#include "game/frame/draw/camera.h"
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

// Each enemy in the picture "enemies.png"; a box at the left stands in for the ship.
TEST(EnemiesGL, EachEnemyIsDrawn) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    for (int i = 0; i < 200; ++i) bench.game.randoms.push_back(static_cast<float>((i * 37) % 100) / 100.0f);
    vek::setViewport(0, 0, 640, 480);
    vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
    vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    takeGLError();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<GameObject*> shown;
    std::vector<vek::vector4> at;
    auto put = [&](auto* o, float x, float y) {
        o->setPosition(vek::vector4(x, y, 0, 1));
        shown.push_back(o);
        at.push_back(vek::vector4(x, y, 0, 1));
        return o;
    };
    put(new MediumBlock, -150, 120);
    put(new LargeBlock, 0, 120);
    put(new LongBlock, 150, 100);
    Fighter* f = put(new Fighter(RefPtr<IControler>(new Fighter_Straight(0, false))), -150, -20);
    f->setDirection(vek::vector4(-1, 0, 0));
    put(new BurstMine, 0, -20);
    put(new GravityMine, 60, -20);
    put(new BurstMissile(false), 120, -20);
    put(new Bolt(RefPtr<IControler>(new Bolt_Straight)), -100, -130);
    Zab* z = put(createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0)), 50, -130);
    StaticGround* ship = put(new StaticGround, -260, 0);
    ship->setBox(vek::Box(vek::vector4(20, 8, 8)));
    bench.run(60);  // the Zab fades in
    EXPECT_GT(z->getFade(), 0.8f);
    // The camera again before each object, as the frame's draw does.
    for (GameObject* o : shown) {
        vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
        vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
        o->draw();
    }
    const vek::Bitmap b = grab();
    EXPECT_TRUE(b.save("enemies.png"));
    for (size_t i = 0; i < shown.size(); ++i) {
        const vek::vector2 s = projectToScreen(shown[i]->getPosition());
        EXPECT_GT(litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 6), 10) << i;
    }
    takeGLError();
}

} // namespace
