// The stage 1 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge, its attack and its destruction ("screens_boss1_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage1.h"
#include "game/frame/play/scrollstate.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {
namespace {

using strivalon::stage1::Boss;

TEST_F(ShipScreens, Stage1BossEntryAttackAndDestruction) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    setScroll(0.0f, 0.0f, 0.0f);
    Boss* boss = dynamic_cast<Boss*>(stage1::createBoss());
    ASSERT_NE(boss, nullptr);
    // The gauge's colour moves at each draw: the last 60 frames are drawn.
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ship->setInvincible(100);
            frame(i >= n - 60);
        }
        game->waitParallelPhase();
    };

    run(300);
    ASSERT_TRUE(boss->inEntry());
    screenshot("boss1_entry");
    vek::Bitmap shot = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);
    // The full gauge is blue while the core cannot be hurt.
    const Px entryGauge = at(shot, 330, 30);
    EXPECT_GT(entryGauge.b, 150);
    EXPECT_GT(entryGauge.b, entryGauge.r + 60);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 6, &Px::b), 13 * 13 * 40) << "the core is drawn";

    run(400);
    ASSERT_TRUE(boss->inAttack1());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(2);
    screenshot("boss1_attack");
    shot = grabBackBuffer();
    // The gauge is white now and ends at 80 %.
    const Px attackGauge = at(shot, 300, 30);
    EXPECT_GT(attackGauge.r, 120);
    EXPECT_GT(attackGauge.g, 120);
    EXPECT_LT(at(shot, 56 + 550 * 8 / 10 + 20, 30).r, 100) << "no fill beyond the life";

    boss->getCore()->setLife(0.0f);
    run(260);
    ASSERT_TRUE(boss->inDestroyedState());
    screenshot("boss1_destroyed");
    EXPECT_EQ(glErrors(), 0u);
    const int32_t serial = boss->getSerial();
    run(200);
    EXPECT_EQ(liveBySerial(serial), nullptr) << "gone after its kill";
}

} // namespace
} // namespace screenstest
