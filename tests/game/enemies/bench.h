#pragma once
// The enemy bench: the fake Game with a scriptable player, a random source
// that counts its draws, and helpers that deliver collisions and run frames.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/enemies/common.h"
#include "game/frame/resource/resource.h"
#include "vek/glstate.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/solids.h"

namespace test {

// The weapons the enemies left behind since the last Bench was made, in order.
inline std::vector<strivalon::seam::WeaponCall>& weaponCalls() {
    static std::vector<strivalon::seam::WeaponCall> calls;
    return calls;
}

// The sound cues played since the last Bench was made, in order.
inline std::vector<std::string>& soundPlays() {
    static std::vector<std::string> plays;
    return plays;
}

class BenchGame : public FakeGame {
public:
    float getRandom() override {
        ++draws;
        return FakeGame::getRandom();
    }
    int32_t getPlayerCount() override { return player ? 1 : 0; }
    strivalon::IPlayer* getPlayer(int i) override { return i == 0 ? player : nullptr; }
    vek::vector4 getPlayerPosition(int) override { return defaultTarget; }

    // A paused Game steps its objects but not its frame clock.
    uint32_t getFrame() override { return clockStopped ? stoppedAt : FakeGame::getFrame() - skipped; }
    void stopClock() {
        stoppedAt = getFrame();
        clockStopped = true;
    }
    void startClock() {
        skipped = FakeGame::getFrame() - stoppedAt;
        clockStopped = false;
    }
    bool clockStopped = false;
    uint32_t stoppedAt = 0, skipped = 0;

    int64_t draws = 0;
    TestPlayer* player = nullptr;
    vek::vector4 defaultTarget{0, 0, 0, 1};
};

struct Bench {
    BenchGame game;

    // A camera on the z axis that shows about 640 by 480 units of the play
    // plane, so that screen-margin removal works without GL.
    Bench() {
        vek::viewState().projection = vek::perspectiveMatrix(45.0, 640.0 / 480.0, 10.0, 10000.0);
        vek::viewState().modelview =
            vek::lookAtMatrix(vek::vector4(0, 0, 580, 1), vek::vector4(0, 0, 0, 1), vek::vector3(0, 1, 0));
        weaponCalls().clear();
        strivalon::seam::weaponCallRecorder = [](const strivalon::seam::WeaponCall& c) { weaponCalls().push_back(c); };
        soundPlays().clear();
        strivalon::soundPlayRecorder = [](const char* cue) { soundPlays().push_back(cue); };
    }
    ~Bench() {
        strivalon::soundPlayRecorder = nullptr;
        strivalon::seam::weaponCallRecorder = nullptr;
    }
    // How often the cue was played.
    int played(const std::string& cue) const {
        return static_cast<int>(std::count(soundPlays().begin(), soundPlays().end(), cue));
    }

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
    // Frames run until o is dead (at most max); o is then still readable
    // until the end of the next frame.
    int runUntilDead(strivalon::GameObject* o, int max) {
        int n = 0;
        while (n < max && !o->isDead()) {
            game.update();
            ++n;
        }
        return n;
    }
    // A collide message to `to` from `from` with the normal pointing at `to`.
    void collide(strivalon::GameObject* from, strivalon::GameObject* to, const vek::vector4& normal,
                 float depth = 1.0f) {
        game.messenger()->collide(from, to, to->getPosition(), normal, depth);
    }
};

} // namespace test
