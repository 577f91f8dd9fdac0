// The stage 3 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge and the guards fading in, its attack with the guards, the laser
// bits and the cell wall, and its destruction ("screens_boss3_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage3.h"
#include "game/objects/weapons.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage3::Boss;

TEST_F(BossScreens, Stage3BossEntryAttackAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = dynamic_cast<Boss*>(stage3::createBoss());
    ASSERT_NE(boss, nullptr);

    run(230);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss3_entry");
    expectBlueGauge(shot);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 4, &Px::b), 9 * 9 * 120) << "the core is drawn, blue-white";

    // On to the first pattern's lasers.
    run(300);
    ASSERT_TRUE(boss->inAttack1());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    int bits = 0;
    for (int i = 0; i < 400 && bits == 0; ++i) {
        run(1);
        for (GameObject* o : game->getObjects())
            if (auto* b = dynamic_cast<LaserBit*>(o)) bits += b->getLaser() ? 1 : 0;
    }
    ASSERT_GT(bits, 0) << "a laser fired";
    run(20);
    screenshot("boss3_attack");
    shot = grabBackBuffer();
    expectWhiteGaugeAt80(shot);
    // The guard, faded in, shows over the backdrop.
    Boss::Guard* guard = boss->getGuard(0);
    ASSERT_NE(guard, nullptr);
    EXPECT_GT(guard->getOpacity(), 0.7f);
    const vek::vector2 g = screen(guard->getCenter());
    EXPECT_GT(brightest(shot, g), 60) << "the guard is drawn";
    EXPECT_GT(bluest(shot, screen(boss->getCore()->getCenter())), 150) << "the core, open, glows blue";

    defeat(boss, "boss3_destroyed");
}

} // namespace
} // namespace screenstest
