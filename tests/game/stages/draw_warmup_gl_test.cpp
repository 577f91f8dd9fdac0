// The draw's warm-up before a play's first frame (the driver's first-use work
// of the draw list, with each count of extra packed lights): the picture of
// that frame and of later ones as without it, the play's objects untouched.
#include <chrono>
#include <cstring>

#include "game/enemies/mines.h"
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

// Every object's serial, position and death, folded.
uint64_t playState(Game& game) {
    uint64_t h = 1469598103934665603ull;
    auto fold = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (GameObject* o : game.getObjects()) {
        const int32_t serial = o->getSerial();
        const vek::vector4 p = o->getPosition();
        const bool dead = o->isDead();
        fold(&serial, sizeof serial);
        fold(&p, sizeof p);
        fold(&dead, sizeof dead);
    }
    return h;
}

bool samePicture(const vek::Bitmap& a, const vek::Bitmap& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::memcmp(a.data(), b.data(), sizeof(*a.data()) * a.getWidth() * a.getHeight()) == 0;
}

TEST_F(BackgroundScreens, DrawWarmUpLeavesPicturesAndPlayAsTheyWere) {
    Player* ship = startPlay();   // not drawn yet: the panel has not warmed up
    ASSERT_NE(ship, nullptr);
    const uint64_t before = playState(*game);
    const auto t0 = std::chrono::steady_clock::now();
    app->draw();   // the panel's first draw: the warm-up, then the frame
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const vek::Bitmap first = grabBackBuffer();
    EXPECT_EQ(playState(*game), before);
    app->draw();   // the same frame again, without it
    EXPECT_TRUE(samePicture(first, grabBackBuffer())) << "the first frame";

    // Later frames with impacts' lights on and a mine in its hit flash (the
    // flash counts its draws; some parts' explosions follow the count): a
    // warm-up between two draws of one frame.
    for (int i = 0; i < 90; ++i) frame(true);
    BurstMine* mine = new BurstMine();
    mine->setPosition(offset(ship->getPosition(), 200, 60));
    frame();
    game->waitParallelPhase();
    mine->setDamage(1.0f);
    app->draw();
    const vek::Bitmap plain = grabBackBuffer();
    // The pixel it draws into, marked with a colour and depth no frame leaves there.
    GLfloat clearColour[4], clearDepth = 1.0f;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(0.3);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClearDepth(clearDepth);
    GLuint depth = 0, depthAfter = 1;
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
    const vek::Bitmap marked = grabBackBuffer();
    ASSERT_FALSE(samePicture(marked, plain)) << "the mark shows";
    const uint64_t state = playState(*game);
    const int32_t flash = mine->getFlashCount();
    ASSERT_EQ(flash, 1) << "the mine is drawn";
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double ms = game->warmUpDraw();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(playState(*game), state);
    EXPECT_EQ(mine->getFlashCount(), flash);
    EXPECT_TRUE(samePicture(marked, grabBackBuffer())) << "nothing of it reaches the picture";
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depthAfter);
    EXPECT_EQ(depthAfter, depth);
    app->draw();
    EXPECT_TRUE(samePicture(plain, grabBackBuffer())) << "the frame drawn again";
    EXPECT_EQ(mine->getFlashCount(), flash + 1);
    EXPECT_EQ(glErrors(), 0u);
    std::printf("warm-up %.1f ms (first frame with it %.1f ms)\n", ms, firstMs);
}

} // namespace
} // namespace screenstest
