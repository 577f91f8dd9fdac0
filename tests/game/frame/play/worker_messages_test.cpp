// Fragment-like objects that handle their own queue on the workers, post to
// each other across slices and die there. Under ThreadSanitizer this must
// run clean; at every worker count it must give the same frames.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/frame/play/game.h"
#include "tests/game/frame/play/testobjects.h"
#include "vek/collision.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// Counts every time an object had another messenger than it should.
std::atomic<int> wrongMessenger{0};

class Shard : public Solid {
public:
    Shard(const vek::vector4& p, const vek::vector4& v) : pos(p), vel(v), model(p, 4.0f) {
        getGame()->addObject(this);
    }
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    int32_t getType() override { return TYPE_SOLID | TYPE_FRACTION; }
    vek::ICollisionModel* getCollisionModel() override { return &model; }
    float getVolume() override { return 1.0f; }

    void asyncUpdate() override {
        IThreadSpecificMethod* tsm = getThreadSpecificMethod();
        // Its slice's messenger while it runs; another shard still has the main one.
        if (tsm == getGame()->getThreadSpecificMethod() || !dynamic_cast<ThreadSpecificMethodAsync*>(tsm)) ++wrongMessenger;
        if (peerSerial)
            if (GameObject* peer = getGame()->findObject(peerSerial))
                if (peer != this && peer->getThreadSpecificMethod() != getGame()->getThreadSpecificMethod()) ++wrongMessenger;
        int hits = 0;
        for (Message* m : getQueue()) {
            if (m->getType() != MESSAGE_COLLIDE) continue;
            ++hits;
            // Answers go to the other fragment, which runs on another slice.
            if (m->from) tsm->damage(this, m->from, 1.0f, this);
        }
        // An older shard, often in another slice, gets a push.
        GameObject* peer = peerSerial ? getGame()->findObject(peerSerial) : nullptr;
        if (peer && static_cast<uint32_t>(peer->getSerial()) == peerSerial) tsm->accel(this, peer, vek::vector4(0.01f, 0, 0, 0));
        if (hits >= 3 || life <= 0.0f) tsm->destroy(nullptr, this, 0);
        processMessages();
        pos.x += vel.x;
        pos.y += vel.y;
        model.set(pos, 4.0f);
    }
    void onDamage(DamageMessage* m) override { life -= m->amount; }
    void onAccel(AccelMessage* m) override { vel.x += m->vector.x; }

    vek::vector4 pos, vel;
    vek::matrix44 mat;
    vek::SimplePointCollisionModel model;
    float life = 3.0f;
    uint32_t peerSerial = 0;
};

uint64_t fnv(uint64_t h, const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Hashes of 40 frames of a crowd of shards, new ones joining every frame.
std::vector<uint64_t> run(int threads) {
    vek::Scheduler scheduler(threads, false);
    std::vector<uint64_t> hashes;
    {
        Game game{GameStartRecord()};
        uint32_t seed = 12345;
        auto rnd = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        // Serials count on across runs: hashes take them from the first.
        const int32_t base = Object::newSerial();
        uint32_t last = 0;
        auto spawn = [&](int n) {
            for (int i = 0; i < n; ++i) {
                Shard* s = new Shard(vek::vector4(rnd() * 200 - 100, rnd() * 200 - 100, 0, 1),
                                     vek::vector4(rnd() - 0.5f, rnd() - 0.5f, 0, 0));
                s->peerSerial = last;
                last = static_cast<uint32_t>(s->getSerial() - 250);
            }
        };
        spawn(1200);
        for (int f = 0; f < 40; ++f) {
            game.update();
            game.waitParallelPhase();
            uint64_t h = 1469598103934665603ull;
            for (GameObject* o : game.getObjects()) {
                const int32_t serial = o->getSerial() - base;
                h = fnv(h, &serial, sizeof serial);
                if (Shard* s = dynamic_cast<Shard*>(o)) {
                    const bool dead = s->isDead();
                    h = fnv(h, &s->life, sizeof s->life);
                    h = fnv(h, &s->pos.x, sizeof s->pos.x);
                    h = fnv(h, &dead, sizeof dead);
                    const size_t queued = s->getQueue().size();
                    h = fnv(h, &queued, sizeof queued);
                }
            }
            hashes.push_back(h);
            for (GameObject* o : game.getObjects())
                if (o->getThreadSpecificMethod() != game.getThreadSpecificMethod()) ++wrongMessenger;
            spawn(60);
        }
        game.destroyAllObjects();
    }
    return hashes;
}

TEST(WorkerMessages, SameFramesAtOneTwoAndEightWorkers) {
    const std::vector<uint64_t> one = run(1);
    ASSERT_EQ(one.size(), 40u);
    EXPECT_EQ(run(2), one);
    EXPECT_EQ(run(8), one);
    EXPECT_EQ(wrongMessenger.load(), 0);
}

} // namespace
