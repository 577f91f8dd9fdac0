#pragma once
// A Game with a player for the boss tests, stepped one frame at a time.
#include <memory>

#include "game/frame/play/game.h"
#include "vek/scheduler.h"

namespace bosstest {

struct Harness {
    explicit Harness(int32_t level = 1, int threads = 1);
    ~Harness();
    void frame() {
        game->update();
        game->waitParallelPhase();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the object is dead (at most limit).
    int framesUntilDead(strivalon::GameObject* o, int limit) {
        int n = 0;
        while (!o->isDead() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }

    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<strivalon::Game> game;
};

} // namespace bosstest
