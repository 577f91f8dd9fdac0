#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/objects/fraction.h"
#include "game/objects/sparks.h"
#include "tests/game/objects/fakegame.h"
#include "tests/support/gl/gl_context.h"
#include "vek/glstate.h"

using namespace strivalon;
using test::FakeGame;

namespace {

// The brightest channel of a pixel of the window (y up from the bottom).
int brightness(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return std::max(p[0], std::max(p[1], p[2]));
}

// Sprites and fragment cubes drawn through their batches, without textures
// (no resource store): pixels appear where they are and nowhere else.
TEST(EffectsDraw, SpriteAndFragmentBatchesReachTheScreen) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    FakeGame game;
    game.billboard = billboardMatrix(vek::vector4(0, 0, 1000), vek::vector4(0, 0, 0));
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-320, 320, -240, 240, -2000, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    spawnFlash(vek::vector4(-100, 0, 0), 16.0f);
    spawnRedRing(vek::vector4(100, 100, 0))->alpha = 1.0f;
    Fraction* f = TCache<Fraction>::getInstance().create();
    f->setPosition(vek::vector4(100, -100, 0));
    scrollAccel = vek::vector4(0, 0, 0, 0);
    f->setAccel(vek::vector4(0, 0, 0, 0));
    f->sync();   // the snapshot the drawer reads

    ParticleSet<Flash>::getCurrent()->draw();
    ParticleSet<RedRing>::getCurrent()->draw();   // size 0 until its first update: invisible
    BatchDrawer<Fraction>::getCurrent()->draw();
    glFinish();
    EXPECT_EQ(takeGLError(), 0u);

    EXPECT_GT(brightness(320 - 100, 240), 200);        // the flash, 32 x 32 around (-100, 0)
    EXPECT_GT(brightness(320 + 100, 240 - 100), 20);   // the lit cube
    EXPECT_EQ(brightness(320 + 100, 240 + 100), 0);
    EXPECT_EQ(brightness(320, 240), 0);
    EXPECT_EQ(brightness(320 - 100 + 20, 240), 0);     // outside the flash
}

} // namespace
