#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/stage2ex.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace {

struct ScriptedFight {
    std::vector<uint64_t> hashes;
    bool sawPhase1 = false, sawPhase2 = false, sawEnd = false, bossGone = false;
    int lastFrame = 0;
};

ScriptedFight runBoss2exScene(int threads, int frames) {
    ScriptedFight fight;
    simrun::run(simruntest::sceneRun("boss2ex", threads, frames), [&](uint32_t f, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<strivalon::stage2ex::Boss*>(obj);
            if (!b || b->isDead()) continue;
            boss = true;
            fight.lastFrame = static_cast<int>(f);
            fight.sawPhase1 |= b->inPhase1();
            fight.sawPhase2 |= b->inPhase2();
            fight.sawEnd |= b->inEscapeState() || b->inDestroyedState();
        }
        fight.bossGone = !boss;
    });
    return fight;
}

} // namespace

// The scripted ship against the stage02 boss and its script from the run
// directory, through both phases to its end; the same per-frame hashes at 1
// and 8 threads, each in a fresh process, and twice in one.
TEST(BossScenes, TheStage2exFightRepeatsAtOneAndEightThreads) {
    const int frames = 9400;
    const ScriptedFight fight = runBoss2exScene(1, frames);
    EXPECT_TRUE(fight.sawPhase1);
    EXPECT_TRUE(fight.sawPhase2);
    EXPECT_TRUE(fight.sawEnd);
    EXPECT_TRUE(fight.bossGone);
    // A second fight in this process plays as the first.
    EXPECT_EQ(runBoss2exScene(1, frames).hashes, fight.hashes);
    const std::string one = simruntest::simrunLines("boss2ex", 1, frames);
    ASSERT_NE(one.find("frame " + std::to_string(frames) + " "), std::string::npos) << one.substr(0, 2000);
    EXPECT_EQ(simruntest::simrunLines("boss2ex", 8, frames), one);
}
