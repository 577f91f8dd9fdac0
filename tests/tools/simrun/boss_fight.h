// A boss's harness scene run frame by frame: its hashes and the states the
// boss went through.
#pragma once
#include <cstdint>
#include <vector>

#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace simruntest {

// Filled by runBossScene: one hash for each callback from the run, and flags that start false. The
// four saw flags stay set once raised, while bossGone is overwritten on every call and so ends up
// describing the last frame.
struct Fight {
    std::vector<uint64_t> hashes;
    bool sawAttack1 = false, sawAttack2 = false, sawEscape = false, sawDestroyed = false, bossGone = false;
};

// B is the boss class to look for in the game's object list; it must offer isDead and the four
// state queries used below.
template <class B>
Fight runBossScene(const char* name, int threads, int frames) {
    Fight fight;
    simrun::run(sceneRun(name, threads, frames), [&](uint32_t, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<B*>(obj);
            // A boss already marked dead counts as absent even while the list still holds it.
            if (!b || b->isDead()) continue;
            boss = true;
            fight.sawAttack1 |= b->inAttack1();
            fight.sawAttack2 |= b->inAttack2();
            fight.sawEscape |= b->inEscapeState();
            fight.sawDestroyed |= b->inDestroyedState();
        }
        fight.bossGone = !boss;
    });
    return fight;
}

} // namespace simruntest
