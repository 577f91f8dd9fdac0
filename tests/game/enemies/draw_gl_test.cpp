/*
 * Draws enemies into a real GL window and reads the pixels back, so without a display these tests
 * fail instead of being skipped. One test lays out several enemies, runs the bench, draws them
 * with the same camera and looks for light around each one's projected position; the other probes
 * a single mine at chosen offsets. In both, the bench runs before drawing and the picture is
 * grabbed after the last draw.
 */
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
#include "tests/game/enemies/picture.h"
#include "tests/support/gl/gl_context.h"
#include "game/frame/draw/camera.h"
#include "vek/bitmap.h"

using namespace strivalon;

namespace {

// Each enemy in the picture "enemies.png"; a box at the left stands in for the ship.
TEST(EnemiesGL, EachEnemyIsDrawn) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    // A fixed sequence keeps the picture repeatable. It runs 0, 0.37, 0.74, 0.11 and so on, and
    // since 37 and 100 share no factor, each hundredth from 0 to 0.99 comes up twice in the 200
    // values.
    for (int i = 0; i < 200; ++i) bench.game.randoms.push_back(static_cast<float>((i * 37) % 100) / 100.0f);
    test::startPicture();

    std::vector<GameObject*> shown;
    std::vector<vek::vector4> at;
    // Returns the pointer with its own type, so callers can go on to use members that GameObject
    // may not have.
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
    const vek::Bitmap b = test::grabPicture();
    EXPECT_TRUE(b.save("enemies.png"));
    for (size_t i = 0; i < shown.size(); ++i) {
        // Uses the position after the run, not the one given to put, because enemies such as the
        // bolt move during the 60 frames.
        const vek::vector2 s = projectToScreen(shown[i]->getPosition());
        EXPECT_GT(test::litAround(b, static_cast<int>(s.x), static_cast<int>(s.y), 6), 10) << i;
    }
    takeGLError();
}

// The mine's spikes are drawn with its box: lit beyond the box along the axes,
// dark on the diagonal.
TEST(EnemiesGL, AMineDrawsItsSpikes) {
    std::string why;
    ASSERT_TRUE(openGLWindow(why)) << "no GL context (needs an X display): " << why;
    test::Bench bench;
    test::startPicture();
    Mine* m = new BurstMine;
    const vek::vector4 at(0, 0, 0, 1);
    m->setPosition(at);
    bench.run(1);
    vek::loadMatrix(GL_PROJECTION, vek::viewState().projection);
    vek::loadMatrix(GL_MODELVIEW, vek::viewState().modelview);
    m->draw();
    const vek::Bitmap b = test::grabPicture();
    auto lit = [&](float dx, float dy) {
        const vek::vector2 s = projectToScreen(at + vek::vector4(dx, dy, 0, 0));
        const vek::Pixel& p = b(static_cast<int>(s.x), static_cast<int>(s.y));
        // The channels are combined bitwise, not compared one by one: (8, 8, 8) gives 8 and counts
        // as dark, while (4, 8, 0) gives 12 and counts as lit.
        return (p.r | p.g | p.b) > 8;
    };
    EXPECT_TRUE(lit(0, 0));
    EXPECT_TRUE(lit(19, 0));
    EXPECT_TRUE(lit(0, -19));
    EXPECT_FALSE(lit(19, 19));
    // On the same axis 19 is lit and 30 is dark, so the spikes must end between the two.
    EXPECT_FALSE(lit(30, 0));
    takeGLError();
}

} // namespace
