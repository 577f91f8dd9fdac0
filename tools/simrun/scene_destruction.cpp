// Scene "destruction" (level 4): a stage-sized field of big box enemies
// that travel from right to left. After an opening wave of 12, one breaks
// every 300 frames into hundreds of fragments and explosion sprites; two
// frames later a push wave and an impact fling the fragments, and the fast
// ones break the enemies they strike. Destroyed enemies are replaced.
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/enemy.h"
#include "game/objects/impact.h"
#include "game/objects/layer.h"
#include "game/objects/sparks.h"
#include "tools/simrun/scenes.h"
#include "vek/glstate.h"

namespace simrun {

using namespace strivalon;

namespace {

const float kWidth = 750.0f, kHeight = 550.0f;

float rnd(float lo, float hi) { return lo + (hi - lo) * gameRandom(); }

// Travels with the stage from right to left; leaves by the bound.
class Hulk : public Enemy {
public:
    void onUpdate(UpdateMessage* m) override {
        Enemy::onUpdate(m);
        const vek::vector4 r = getRelativePosition();
        setPosition(vek::vector4(r.x - 1.5f, r.y, r.z, r.w));
    }
    void onCollide(CollideMessage* m) override {
        Enemy::onCollide(m);
        takeCollisionDamage(m, this, 0.05f);
    }
};

class Breaker : public Optional {
public:
    explicit Breaker(int enemies) : count_(enemies) {}

    void onConstruct(ConstructMessage*) override { fill(-kWidth); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        const uint32_t frame = getGame()->getFrame();
        for (size_t i = 0; i < pushes_.size();) {
            if (pushes_[i].frame == frame) {
                accelInRadius(t, pushes_[i].at, 260.0f, 7.0f);
                createMediumImpact(pushes_[i].at);   // sound, a softer push, the ring, the light
                pushes_.erase(pushes_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // An opening wave of 12, then one every 300 frames.
        const bool wave = frame <= 24 && frame % 2 == 0;
        if ((wave || frame % 300 == 0) && !hulks_.empty()) {
            Hulk* h = hulks_[(frame / 2) % hulks_.size()];
            if (!h->isDead()) {
                t->destroy(nullptr, h, 0);
                pushes_.push_back(Push{frame + 2, h->getPosition()});
                spawnFlash(h->getPosition(), 40.0f);
            }
        }
        fill(kWidth);
    }

private:
    struct Push {
        uint32_t frame;
        vek::vector4 at;
    };

    // New enemies enter between fromX and the right edge.
    void fill(float fromX) {
        size_t n = 0;
        for (Hulk* h : hulks_)
            if (!h->isDead()) hulks_[n++] = h;
        hulks_.resize(n);
        while (static_cast<int>(hulks_.size()) < count_) {
            Hulk* h = new Hulk;
            const float half = rnd(25.0f, 35.0f);
            h->setBox(vek::Box(vek::vector4(half, half, half)));
            h->setLife(rnd(10.0f, 30.0f));
            h->setPosition(vek::vector4(rnd(fromX, kWidth + 300.0f), rnd(-kHeight, kHeight), 0.0f));
            hulks_.push_back(h);
        }
    }

    int count_;
    std::vector<Hulk*> hulks_;
    std::vector<Push> pushes_;
};

} // namespace

void setSceneView(float halfWidth, float halfHeight) {
    vek::viewState().modelview = vek::matrix44();
    vek::viewState().projection = vek::orthoMatrix(-halfWidth, halfWidth, -halfHeight, halfHeight, -2000, 2000);
}

void spawnDestructionScene(Game&) {
    setSceneView(800.0f, 600.0f);
    setScroll(0.0f, 0.0f, 0.0f);
    scrollAccel = vek::vector4(-0.01f, 0.0f, 0.0f, 0.0f);
    new Breaker(40);
}

} // namespace simrun
