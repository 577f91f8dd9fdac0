#pragma once
// A Game with a player for the boss tests, stepped one frame at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/bosses/framework.h"
#include "game/frame/play/game.h"
#include "vek/scheduler.h"

namespace bosstest {

// A script file of the test's own, removed with it.
struct ScriptFile {
    explicit ScriptFile(const std::string& text) {
        char tmpl[] = "/tmp/boss_testXXXXXX";
        const int fd = mkstemp(tmpl);
        path = tmpl;
        if (fd >= 0) {
            const ssize_t n = write(fd, text.data(), text.size());
            (void)n;
            close(fd);
        }
    }
    ~ScriptFile() { std::remove(path.c_str()); }
    std::string path;
};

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

    // The core opens on the next frame: till then it cannot be hurt and the
    // escape timer stands full; then the timer runs.
    void expectCoreOpensNextFrame(strivalon::BossBase* boss, strivalon::IBossCore* core) {
        EXPECT_TRUE(core->isCoreInvincible());
        EXPECT_EQ(boss->getEscapeTimer(), 10800);
        frame();
        EXPECT_FALSE(core->isCoreInvincible());
        frames(10);
        EXPECT_EQ(boss->getEscapeTimer(), 10800 - 10);
    }

    std::unique_ptr<vek::Scheduler> scheduler;
    std::unique_ptr<strivalon::Game> game;
};

// The objects of class T made since the last call, in creation order.
template <class T>
std::vector<T*> newObjects(strivalon::Game& g, int32_t& lastSerial) {
    std::vector<T*> found;
    int32_t newest = lastSerial;
    for (strivalon::GameObject* o : g.getObjects()) {
        T* t = dynamic_cast<T*>(o);
        if (!t || o->getSerial() <= lastSerial) continue;
        found.push_back(t);
        newest = std::max(newest, o->getSerial());
    }
    lastSerial = newest;
    return found;
}

// The living objects of class T.
template <class T>
int countLive(strivalon::Game& g) {
    int n = 0;
    for (strivalon::GameObject* o : g.getObjects())
        if (dynamic_cast<T*>(o) && !o->isDead()) ++n;
    return n;
}

} // namespace bosstest
