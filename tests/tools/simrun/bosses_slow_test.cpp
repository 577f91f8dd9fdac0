#include <gtest/gtest.h>

#include "game/bosses/stage3.h"
#include "tests/tools/simrun/boss_fight.h"

using simruntest::Fight;
using simruntest::runBossScene;

// The scripted ship against the stage 1 boss, from the entry through both
// attacks to its escape: the same per-frame hashes twice in one process and
// at 1 and 8 threads.
TEST(BossScenes, TheStage1FightRepeatsAtOneAndEightThreads) {
    const int frames = 8600;
    const Fight one = runBossScene("boss1", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.sawAttack1);
    EXPECT_TRUE(one.sawAttack2);
    EXPECT_TRUE(one.sawEscape);
    EXPECT_TRUE(one.bossGone);
    EXPECT_EQ(runBossScene("boss1", 1, frames).hashes, one.hashes);
    EXPECT_EQ(runBossScene("boss1", 8, frames).hashes, one.hashes);
}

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
