// The stage02 boss with its script in a play drawn by the App under Xvfb:
// its entry (a white gauge, never blue) and its fight with the bits out
// ("screens_boss2ex_*.png").
#include "game/bosses/stage2ex.h"
#include "tests/game/bosses/boss_screens.h"

namespace screenstest {
namespace {

using strivalon::stage2ex::Boss;

TEST_F(BossScreens, Stage2exBossEntryAndFight) {
    ASSERT_NO_FATAL_FAILURE(startBossPlay());
    Boss* boss = new Boss(STRIVALON_BINARY_DIR "/game/resource/arcade/script/boss2ex.nut");

    run(290);
    ASSERT_TRUE(boss->inEntry());
    vek::Bitmap shot = shoot("boss2ex_entry");
    // The core cannot be hurt yet, but the gauge stays white.
    const Px gauge = at(shot, 330, 30);
    EXPECT_GT(gauge.r, 120);
    EXPECT_LT(gauge.b, gauge.r + 40);

    bool opened = false;
    for (int i = 0; i < 12 && !opened; ++i) {
        run(60);
        for (int b = 0; b < 4; ++b) opened |= boss->getBit(b) && !boss->getBit(b)->isDocked();
    }
    ASSERT_TRUE(opened);
    run(30);
    screenshot("boss2ex_fight");
    EXPECT_EQ(glErrors(), 0u);
}

} // namespace
} // namespace screenstest
