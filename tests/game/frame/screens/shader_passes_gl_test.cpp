// With "shader" on, drawn by the App under Xvfb: the bloom halo about bright
// things, the blue trail the ship leaves, explosions.
#include "game/objects/impact.h"
#include "game/objects/sparks.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {
namespace {

class ShaderScreens : public ShipScreens {
protected:
    ShaderScreens() { configText = "vsync=0\nthread=2\nshader=1\nbloom=1.0\n"; }
};

TEST_F(ShaderScreens, BloomHaloBlueTrailAndExplosions) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    IConfig* config = app->getConfig();
    ASSERT_TRUE(config->shader);
    // The ship flies up for 40 drawn frames: its trail is left below it.
    flyUp(ship, 40);
    const vek::vector4 p = ship->getPosition();
    const vek::vector4 blast = offset(p, 160, -60);
    for (int i = 0; i < 6; ++i) {
        Explode* e = TCache<Explode>::getInstance().create();
        e->setPosition(blast);
    }
    createBigImpact(blast);
    frame();
    game->waitParallelPhase();
    glErrors();

    // The same frame without and with the passes.
    config->shader = false;
    app->draw();
    const vek::Bitmap plain = grabBackBuffer();
    config->shader = true;
    screenshot("shader_passes");
    const vek::Bitmap passes = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);

    const vek::vector2 s = screen(p);
    // Bloom: a halo of light beside the bright ship and its lock ring (radius
    // 20) where the plain frame is dark. The halo is measured over the ring's
    // edge: how bright it is a few pixels out moves with the ring's animation.
    const vek::vector2 side(s.x - 22, s.y);
    EXPECT_LT(sumAround(plain, side, 2, &Px::r), 25 * 4);
    EXPECT_GT(sumAround(passes, side, 4, &Px::r), sumAround(plain, side, 4, &Px::r) + 25 * 8)
        << "plain " << sumAround(plain, side, 4, &Px::r) << ", with the passes " << sumAround(passes, side, 4, &Px::r);
    // The blue trail below the ship, where it has been.
    const vek::vector2 below(s.x, s.y + 40);
    EXPECT_LT(sumAround(plain, below, 2, &Px::b), 25 * 10);
    EXPECT_GT(sumAround(passes, below, 2, &Px::b), 25 * 40);
    EXPECT_GT(sumAround(passes, below, 2, &Px::b), 3 * sumAround(passes, below, 2, &Px::r));
    // The explosions are lit in both; the halo makes them larger.
    const vek::vector2 e = screen(blast);
    EXPECT_GT(sumAround(plain, e, 6, &Px::r), 169 * 60);
    EXPECT_GT(sumAround(passes, e, 14, &Px::r), sumAround(plain, e, 14, &Px::r));
    // Far from anything bright the picture is unchanged.
    const vek::vector2 far(s.x - 200 < 20 ? s.x + 200 : s.x - 200, 200);
    EXPECT_NEAR(sumAround(passes, far, 2, &Px::g), sumAround(plain, far, 2, &Px::g), 25 * 6);
}

} // namespace
} // namespace screenstest
