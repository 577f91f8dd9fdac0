#include <gtest/gtest.h>

#include "game/bosses/stage2.h"
#include "tests/tools/simrun/boss_fight.h"

using simruntest::Fight;
using simruntest::runBossScene;

// The stage 2 boss with the scene's blows at its core, through both attacks
// to its destruction: the same per-frame hashes twice in one process and at
// 1 and 8 threads.
TEST(BossScenes, TheStage2FightRepeatsAtOneAndEightThreads) {
    const int frames = 3900;
    using strivalon::stage2::Boss;
    const Fight one = runBossScene<Boss>("boss2", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.sawAttack1);
    EXPECT_TRUE(one.sawAttack2);
    EXPECT_TRUE(one.sawDestroyed);
    EXPECT_FALSE(one.sawEscape);
    EXPECT_TRUE(one.bossGone);
    EXPECT_EQ(runBossScene<Boss>("boss2", 1, frames).hashes, one.hashes);
    EXPECT_EQ(runBossScene<Boss>("boss2", 8, frames).hashes, one.hashes);
}
