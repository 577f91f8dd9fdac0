// The stage 2 boss in a play drawn by the App under Xvfb: its entry with the
// blue gauge, the plates about the core and the corridor coming in, its
// attack with the corridor's lit pieces and blocks, and its destruction
// ("screens_boss2_*.png").
#include "game/bosses/bosses.h"
#include "game/bosses/stage2.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage2::Boss;
using strivalon::stage2::LGround;

TEST_F(BossScreens, Stage2BossEntryAttackAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = dynamic_cast<Boss*>(stage2::createBoss());
    ASSERT_NE(boss, nullptr);

    run(470);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss2_entry");
    expectBlueGauge(shot);
    const vek::vector2 core = screen(boss->getCore()->getCenter());
    EXPECT_GT(sumAround(shot, core, 4, &Px::b), 9 * 9 * 120) << "the core is drawn, blue-white";

    // Into the first attack, its waves and fighters, with the corridor.
    run(300);
    ASSERT_TRUE(boss->inAttack1());
    boss->getCore()->setLife(0.8f * boss->getMaxLife());
    run(60);
    screenshot("boss2_attack");
    shot = grabBackBuffer();
    // Hits from the fight flash it red: the fill alone is checked.
    EXPECT_LT(at(shot, 56 + 550 * 8 / 10 + 20, 30).r, 100) << "no fill beyond the life";
    // The floor and ceiling pieces on screen, 20 inside their inner faces,
    // are drawn by the lit-ground renderer.
    int pieces = 0;
    for (GameObject* o : game->getObjects()) {
        auto* g = dynamic_cast<LGround*>(o);
        if (!g || g->isDead()) continue;
        const vek::vector4& at = g->getPosition();
        const vek::vector2 p = screen(vek::vector4(at.x + 90.0f, at.y > 0.0f ? at.y + 20.0f : at.y - 20.0f, 0.0f));
        if (p.x < 300.0f || p.x > 600.0f || p.y < 20.0f || p.y > 460.0f) continue;
        ++pieces;
        EXPECT_GT(brightest(shot, p), 40) << "a corridor piece at " << p.x << ", " << p.y;
    }
    EXPECT_GT(pieces, 0);
    EXPECT_GT(bluest(shot, screen(boss->getCore()->getCenter())), 150) << "the core, open, glows blue";

    defeat(boss, "boss2_destroyed");
}

} // namespace
} // namespace screenstest
