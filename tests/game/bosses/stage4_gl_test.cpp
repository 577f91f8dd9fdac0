// The stage 4 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge, its attack with both arms down and its destruction
// ("screens_boss4_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage4.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage4::ArmBase;
using strivalon::stage4::Boss;

TEST_F(BossScreens, Stage4BossEntryAttackAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = dynamic_cast<Boss*>(stage4::createBoss());
    ASSERT_NE(boss, nullptr);

    run(100);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss4_entry");
    expectBlueGauge(shot);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 6, &Px::b), 13 * 13 * 40) << "the core is drawn";

    run(20 + 200);
    ASSERT_TRUE(boss->inAttack1());
    ASSERT_TRUE(boss->armsInPlace());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(2);
    screenshot("boss4_attack");
    shot = grabBackBuffer();
    expectWhiteGaugeAt80(shot);
    // Each arm's tall outer plate stands beside the frame, mirrored.
    for (int i = 0; i < 2; ++i) {
        ArmBase* arm = boss->getArm(i);
        const float side = i == 0 ? 1.0f : -1.0f;
        const vek::vector4 plate = vek::matrix44::transform(arm->getMatrix(), vek::vector4(170.0f, 0.0f, 25.0f));
        const vek::vector4 gap = vek::matrix44::transform(arm->getMatrix(), vek::vector4(270.0f, 0.0f, 25.0f));
        EXPECT_GT(side * (plate.x - boss->getCore()->getPosition().x), 250.0f) << i;
        EXPECT_GT(brightest(shot, screen(plate)), darkest(shot, screen(gap)) + 20) << "arm " << i;
    }

    defeat(boss, "boss4_destroyed", [&](const vek::Bitmap& burnt) {
        // The frame's top plate glows, warm; the impacts' zoom of the shown
        // picture brightens it towards white.
        const vek::vector2 top =
            screen(vek::matrix44::transform(boss->getPart(0)->getMatrix(), vek::vector4(0.0f, 105.0f, 35.0f)));
        const Px glow = at(burnt, static_cast<int>(top.x), static_cast<int>(top.y));
        EXPECT_GT(glow.r, 200);
        EXPECT_GT(glow.r, glow.b + 20);
    });
}

} // namespace
} // namespace screenstest
