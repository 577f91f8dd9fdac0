#pragma once
// A boss scene run with its per-frame hashes and the states its boss went
// through.
#include <vector>

#include "game/bosses/stage1.h"
#include "game/frame/play/game.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace simruntest {

struct Fight {
    std::vector<uint64_t> hashes;
    bool sawAttack1 = false, sawAttack2 = false, sawEscape = false, sawDestroyed = false, bossGone = false;
};

template <class B = strivalon::stage1::Boss>
Fight runBossScene(const char* name, int threads, int frames) {
    Fight fight;
    simrun::run(sceneRun(name, threads, frames), [&](uint32_t, size_t, float, uint64_t h) {
        fight.hashes.push_back(h);
        bool boss = false;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<B*>(obj);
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
