#pragma once
// The gimmicks' bench: a recorder of kept cues in place of the sound engine
// (one-shot plays are the bench's soundPlays), a player
// that records its damage and has a charge level, and typed solids to hit with.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/enemies/loopcue.h"
#include "tests/game/enemies/bench.h"

namespace test {

class CueRecorder : public strivalon::seam::CueDriver {
public:
    CueRecorder() { strivalon::seam::setCueDriver(this); }
    ~CueRecorder() override { strivalon::seam::setCueDriver(nullptr); }

    XactCueHandle play(const char* name) override {
        plays.push_back(name);
        XactCueHandle h = std::make_shared<s_xactCueData>(std::weak_ptr<platform::audio::Engine>(), ++lastId);
        live.insert(h.get());
        return h;
    }
    bool isPlaying(const XactCueHandle& h) override { return h && live.count(h.get()) != 0; }
    void stop(const XactCueHandle& h) override {
        ++stops;
        live.erase(h.get());
    }
    void setPitch(const XactCueHandle& h, float v) override {
        if (isPlaying(h)) pitches.push_back(v);
    }

    // A cue that ended by itself.
    void end(const XactCueHandle& h) { live.erase(h.get()); }

    std::vector<std::string> plays;
    std::vector<float> pitches;
    std::set<s_xactCueData*> live;
    int stops = 0;
    platform::audio::CueId lastId = 0;
};

// Player 0 with a charge level, recording what hurts it.
class GimmickPlayer : public TestPlayer {
public:
    int32_t getChargeLevel() override { return level; }
    void onDamage(strivalon::DamageMessage* m) override { damage.push_back(m->amount); }
    int32_t level = 0;
    std::vector<float> damage;
};

// A solid enemy whose type flags the test chooses (a fragment cube, say).
class TypedEnemy : public CountingEnemy {
public:
    explicit TypedEnemy(int32_t type) : type_(type) {
        setBox(cube(5));
        setLife(5000.0f);
    }
    int32_t getType() override { return type_; }

private:
    int32_t type_;
};

struct GimmickBench : Bench {
    // The objects go while the recorder still stands in for the engine.
    ~GimmickBench() { game.destroyAllObjects(); }
    GimmickPlayer* addGimmickPlayer(const vek::vector4& p) {
        GimmickPlayer* t = new GimmickPlayer;
        t->setPosition(p);
        game.player = t;
        return t;
    }
    void accel(strivalon::GameObject* from, strivalon::GameObject* to, const vek::vector4& v) {
        game.messenger()->accel(from, to, v);
    }
    CueRecorder cues;
};

} // namespace test
