#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/bosses/stage5.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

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
