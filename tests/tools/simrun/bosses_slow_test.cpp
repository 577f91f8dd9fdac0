#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/stage1.h"
#include "game/bosses/stage4.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace {

struct Fight {
    std::vector<uint64_t> hashes;
    bool sawAttack1 = false, sawAttack2 = false, sawEscape = false, bossGone = false;
};

template <class Boss = strivalon::stage1::Boss>
Fight runBossScene(const char* name, int threads, int frames) {
    Fight fight;
    simrun::run(simruntest::sceneRun(name, threads, frames), [&](uint32_t, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<Boss*>(obj);
            if (!b || b->isDead()) continue;
            boss = true;
            fight.sawAttack1 |= b->inAttack1();
            fight.sawAttack2 |= b->inAttack2();
            fight.sawEscape |= b->inEscapeState();
        }
        fight.bossGone = !boss;
    });
    return fight;
}

} // namespace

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
