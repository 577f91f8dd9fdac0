// The stage 4 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge, its attack with both arms down and its destruction
// ("screens_boss4_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage4.h"
#include "game/frame/play/scrollstate.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {
namespace {

using strivalon::stage4::ArmBase;
using strivalon::stage4::Boss;

TEST_F(ShipScreens, Stage4BossEntryAttackAndDestruction) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    setScroll(0.0f, 0.0f, 0.0f);
    Boss* boss = dynamic_cast<Boss*>(stage4::createBoss());
    ASSERT_NE(boss, nullptr);
    // The gauge's colour moves at each draw: the last 60 frames are drawn.
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ship->setInvincible(100);
            frame(i >= n - 60);
        }
        game->waitParallelPhase();
    };

    run(100);
    ASSERT_TRUE(boss->inEntry());
    screenshot("boss4_entry");
    vek::Bitmap shot = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);
    const Px entryGauge = at(shot, 330, 30);
    EXPECT_GT(entryGauge.b, 150);
    EXPECT_GT(entryGauge.b, entryGauge.r + 60);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 6, &Px::b), 13 * 13 * 40) << "the core is drawn";

    run(20 + 200);
    ASSERT_TRUE(boss->inAttack1());
    ASSERT_TRUE(boss->armsInPlace());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(2);
    screenshot("boss4_attack");
    shot = grabBackBuffer();
    const Px attackGauge = at(shot, 300, 30);
    EXPECT_GT(attackGauge.r, 120);
    EXPECT_GT(attackGauge.g, 120);
    EXPECT_LT(at(shot, 56 + 550 * 8 / 10 + 20, 30).r, 100) << "no fill beyond the life";
    // Each arm's tall outer plate stands beside the frame, mirrored.
    for (int i = 0; i < 2; ++i) {
        ArmBase* arm = boss->getArm(i);
        const float side = i == 0 ? 1.0f : -1.0f;
        const vek::vector4 plate = vek::matrix44::transform(arm->getMatrix(), vek::vector4(170.0f, 0.0f, 25.0f));
        const vek::vector4 gap = vek::matrix44::transform(arm->getMatrix(), vek::vector4(270.0f, 0.0f, 25.0f));
        EXPECT_GT(side * (plate.x - boss->getCore()->getPosition().x), 250.0f) << i;
        EXPECT_GT(brightest(shot, screen(plate)), darkest(shot, screen(gap)) + 20) << "arm " << i;
    }

    boss->getCore()->setLife(0.0f);
    run(260);
    ASSERT_TRUE(boss->inDestroyedState());
    screenshot("boss4_destroyed");
    shot = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);
    // The frame's top plate glows orange.
    const vek::vector2 top =
        screen(vek::matrix44::transform(boss->getPart(0)->getMatrix(), vek::vector4(0.0f, 105.0f, 35.0f)));
    const Px glow = at(shot, static_cast<int>(top.x), static_cast<int>(top.y));
    EXPECT_GT(glow.r, glow.b + 60);
    const int32_t serial = boss->getSerial();
    run(200);
    EXPECT_EQ(liveBySerial(serial), nullptr) << "gone after its kill";
}

} // namespace
} // namespace screenstest
