// The stage 5 boss in a play drawn by the App under Xvfb: its entry with the
// core fading in, an attack of its first phase and its destruction
// ("screens_boss5_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage5.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage5::Boss;

TEST_F(BossScreens, Stage5BossEntryAttackAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = dynamic_cast<Boss*>(stage5::createBoss());
    ASSERT_NE(boss, nullptr);

    run(330);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss5_entry");
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    // The core and its parts, tinted blue, whichever way they have turned.
    const long coreBlue = sumAround(shot, core, 60, &Px::b), coreRed = sumAround(shot, core, 60, &Px::r);
    EXPECT_GT(coreBlue, 121 * 121 * 10) << "the core is drawn";
    EXPECT_GT(coreBlue, coreRed + coreRed / 10) << "blue";
    // The full gauge: the core can be hurt, so it is not blue.
    expectWhiteGauge(shot, 330);

    run(700);
    ASSERT_EQ(boss->getPhase(), 1);
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(2);
    screenshot("boss5_attack");
    shot = grabBackBuffer();
    // The gauge fill, drawn over the play (what lies behind may show through).
    expectWhiteGauge(shot, 300);

    defeat(
        boss, "boss5_destroyed",
        [&](const vek::Bitmap& burnt) {
            // The core glows orange as it burns out.
            const vek::vector2 burning = screen(boss->getCore()->getCenter());
            const long burnRed = sumAround(burnt, burning, 60, &Px::r), burnBlue = sumAround(burnt, burning, 60, &Px::b);
            EXPECT_GT(burnRed, burnBlue + burnBlue / 2);
        },
        400, 120);
}

} // namespace
} // namespace screenstest
