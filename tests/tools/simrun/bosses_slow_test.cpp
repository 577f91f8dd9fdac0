#include <gtest/gtest.h>

#include "game/bosses/stage1.h"
#include "tests/tools/simrun/boss_fight.h"

using simruntest::Fight;
using simruntest::runBossScene;

// The scripted ship against the stage 1 boss, from the entry through both
// attacks to its escape: the same per-frame hashes twice in one process and
// at 1 and 8 threads.
TEST(BossScenes, TheStage1FightRepeatsAtOneAndEightThreads) {
    const int frames = 8600;
    const Fight one = runBossScene<strivalon::stage1::Boss>("boss1", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.sawAttack1);
    EXPECT_TRUE(one.sawAttack2);
    EXPECT_TRUE(one.sawEscape);
    EXPECT_TRUE(one.bossGone);
    EXPECT_EQ(runBossScene<strivalon::stage1::Boss>("boss1", 1, frames).hashes, one.hashes);
    EXPECT_EQ(runBossScene<strivalon::stage1::Boss>("boss1", 8, frames).hashes, one.hashes);
}
