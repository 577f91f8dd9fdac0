// The stage 1 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge, its attack and its destruction ("screens_boss1_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage1.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage1::Boss;

TEST_F(BossScreens, Stage1BossEntryAttackAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = dynamic_cast<Boss*>(stage1::createBoss());
    ASSERT_NE(boss, nullptr);

    run(300);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss1_entry");
    expectBlueGauge(shot);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 6, &Px::b), 13 * 13 * 40) << "the core is drawn";

    run(400);
    ASSERT_TRUE(boss->inAttack1());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(2);
    screenshot("boss1_attack");
    shot = grabBackBuffer();
    expectWhiteGaugeAt80(shot);

    defeat(boss, "boss1_destroyed");
}

} // namespace
} // namespace screenstest
