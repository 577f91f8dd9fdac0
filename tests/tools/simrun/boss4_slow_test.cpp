#include <gtest/gtest.h>

#include "game/bosses/stage4.h"
#include "tests/tools/simrun/boss_fight.h"

using simruntest::Fight;
using simruntest::runBossScene;

// The same for the stage 4 boss, whose core the ship's weapons cannot hurt:
// the entry, the first phase with its arms and spawns, and the escape once
// the timer has run out and both arms are in place.
TEST(BossScenes, TheStage4FightRepeatsAtOneAndEightThreads) {
    using strivalon::stage4::Boss;
    const int frames = 11400;
    const Fight one = runBossScene<Boss>("boss4", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.sawAttack1);
    EXPECT_TRUE(one.sawEscape);
    EXPECT_TRUE(one.bossGone);
    EXPECT_EQ(runBossScene<Boss>("boss4", 1, frames).hashes, one.hashes);
    EXPECT_EQ(runBossScene<Boss>("boss4", 8, frames).hashes, one.hashes);
}
