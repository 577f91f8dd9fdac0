#include <gtest/gtest.h>

#include "game/bosses/stage3.h"
#include "tests/tools/simrun/boss_fight.h"

using simruntest::Fight;
using simruntest::runBossScene;

// The stage 3 boss with the scene's blows at its core, through both attacks
// to its destruction.
TEST(BossScenes, TheStage3FightRepeatsAtOneAndEightThreads) {
    const int frames = 5300;
    using strivalon::stage3::Boss;
    const Fight one = runBossScene<Boss>("boss3", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.sawAttack1);
    EXPECT_TRUE(one.sawAttack2);
    EXPECT_FALSE(one.sawEscape);
    EXPECT_TRUE(one.bossGone);
    EXPECT_EQ(runBossScene<Boss>("boss3", 1, frames).hashes, one.hashes);
    EXPECT_EQ(runBossScene<Boss>("boss3", 8, frames).hashes, one.hashes);
}
