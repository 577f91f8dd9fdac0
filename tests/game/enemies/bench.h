#pragma once
// The enemy bench: the fake Game with a scriptable player, a random source
// that counts its draws, and helpers that deliver collisions and run frames.
#include <cstdint>

#include "game/enemies/common.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/solids.h"

namespace test {

class BenchGame : public FakeGame {
public:
    float getRandom() override {
        ++draws;
        return FakeGame::getRandom();
    }
    int32_t getPlayerCount() override { return player ? 1 : 0; }
    strivalon::IPlayer* getPlayer(int i) override { return i == 0 ? player : nullptr; }
    vek::vector4 getPlayerPosition(int) override { return defaultTarget; }

    int64_t draws = 0;
    TestPlayer* player = nullptr;
    vek::vector4 defaultTarget{0, 0, 0, 1};
};

struct Bench {
    BenchGame game;

    // A player at p (it joins the Game's list like any object).
    TestPlayer* addPlayer(const vek::vector4& p) {
        TestPlayer* t = new TestPlayer;
        t->setPosition(p);
        game.player = t;
        return t;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) game.update();
    }
    // A collide message to `to` from `from` with the normal pointing at `to`.
    void collide(strivalon::GameObject* from, strivalon::GameObject* to, const vek::vector4& normal,
                 float depth = 1.0f) {
        game.messenger()->collide(from, to, to->getPosition(), normal, depth);
    }
};

} // namespace test
