#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/stage1.h"
#include "game/bosses/stage5.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace {

struct Fight {
    std::vector<uint64_t> hashes;
    bool sawAttack1 = false, sawAttack2 = false, sawEscape = false, bossGone = false;
};

Fight runBossScene(const char* name, int threads, int frames) {
    Fight fight;
    simrun::run(simruntest::sceneRun(name, threads, frames), [&](uint32_t, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<strivalon::stage1::Boss*>(obj);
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

// The scripted ship against the stage 5 boss, driven through its three
// phases and both moves to its destruction: the same per-frame hashes twice
// in one process and at 1 and 8 threads.
TEST(BossScenes, TheStage5FightRepeatsAtOneAndEightThreads) {
    const int frames = 4600;
    struct Seen {
        std::vector<uint64_t> hashes;
        bool phase[4] = {false, false, false, false};
        bool destroyed = false, gone = false;
    };
    auto fight = [&](int threads) {
        Seen seen;
        simrun::run(simruntest::sceneRun("boss5", threads, frames), [&](uint32_t, size_t, float, uint64_t h) {
            seen.hashes.push_back(h);
            bool boss = false;
            for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
                auto* b = dynamic_cast<strivalon::stage5::Boss*>(obj);
                if (!b || b->isDead()) continue;
                boss = true;
                if (b->getPhase() > 0) seen.phase[b->getPhase()] = true;
                seen.destroyed |= b->inDestroyedState();
            }
            seen.gone = !boss;
        });
        return seen;
    };
    const Seen one = fight(1);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(one.phase[1] && one.phase[2] && one.phase[3]);
    EXPECT_TRUE(one.destroyed);
    EXPECT_TRUE(one.gone);
    EXPECT_EQ(fight(1).hashes, one.hashes);
    EXPECT_EQ(fight(8).hashes, one.hashes);
}
