#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/stage4ex.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace {

struct ScriptedFight {
    std::vector<uint64_t> hashes;
    bool sawPhase2 = false, sawEscape = false, bossGone = false;
    int defeatFrame = -1, subCores = 0;
};

ScriptedFight runBoss4exScene(int threads, int frames) {
    ScriptedFight fight;
    simrun::run(simruntest::sceneRun("boss4ex", threads, frames), [&](uint32_t f, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<strivalon::stage4ex::Boss*>(obj);
            if (!b || b->isDead()) continue;
            boss = true;
            fight.sawPhase2 |= b->inPhase2();
            fight.sawEscape |= b->inEscapeState();
            if (fight.defeatFrame < 0 && b->inDestroyedState()) fight.defeatFrame = static_cast<int>(f);
        }
        fight.subCores = std::max(fight.subCores, static_cast<int>(strivalon::stage4ex::Boss::subCoreCount()));
        fight.bossGone = !boss;
    });
    return fight;
}

} // namespace

// The real script keeps sub-cores on the field and opens the drum again in
// its second phase; driven at the drum from the ship, they beat the boss
// well before its 210-second escape. The same per-frame hashes at 1 and 8
// threads, each in a fresh process, and twice in one.
TEST(BossScenes, TheStage4exFightIsWonAndRepeatsAtOneAndEightThreads) {
    const int frames = 12600;
    const ScriptedFight fight = runBoss4exScene(1, frames);
    EXPECT_GT(fight.subCores, 0);
    EXPECT_TRUE(fight.sawPhase2);
    EXPECT_FALSE(fight.sawEscape);
    EXPECT_GT(fight.defeatFrame, 0);
    EXPECT_LT(fight.defeatFrame, 12600 - 480);
    EXPECT_TRUE(fight.bossGone);
    // A second fight in this process plays as the first.
    EXPECT_EQ(runBoss4exScene(1, frames).hashes, fight.hashes);
    const std::string one = simruntest::simrunLines("boss4ex", 1, frames);
    ASSERT_NE(one.find("frame " + std::to_string(frames) + " "), std::string::npos) << one.substr(0, 2000);
    EXPECT_EQ(simruntest::simrunLines("boss4ex", 8, frames), one);
}
