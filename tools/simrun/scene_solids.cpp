// Scene "solids": a few thousand box enemies steered by controllers crash
// into each other and into moving ground pieces, take collision damage and
// are destroyed; parts hang under turning layers in their parent's group. A
// driver replaces what died, so the field stays full.
#include <cmath>
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

// Half side of the square where everything spawns and where Crashers turn back. With the view set
// below it ends 200 inside the left and right screen edges and 100 beyond the top and bottom.
const float kExtent = 1100.0f;

float rnd(float lo, float hi) { return lo + (hi - lo) * gameRandom(); }

// Declared ahead because the controller's base names Crasher while Crasher's constructor creates
// the controller; for the same reason the controller's methods are defined after Crasher.
class Crasher;

// Weaves its enemy along a sine and turns it back at the field's edge.
class Weave_Controler : public TControler<Crasher> {
public:
    explicit Weave_Controler(float phase) : phase_(phase) {}
    void onConstruct(ConstructMessage*) override;
    void onUpdate(UpdateMessage*) override;
    void onCollide(CollideMessage*) override { ++contacts_; }

private:
    float phase_;
    // Counts collision calls over the controller's whole life and is never reset; onUpdate() acts
    // on it.
    int contacts_ = 0;
};

class Crasher : public HaveVelocity<HaveDirection<Enemy>> {
public:
    explicit Crasher(float phase) { setControler(new Weave_Controler(phase)); }
    // The base update runs first, so the step uses the velocity it leaves behind. The step is
    // added to the relative position; z and w are carried over.
    void onUpdate(UpdateMessage* m) override {
        HaveVelocity<HaveDirection<Enemy>>::onUpdate(m);
        const vek::vector4 r = getRelativePosition();
        const vek::vector4& v = getVel();
        setPosition(vek::vector4(r.x + v.x, r.y + v.y, r.z, r.w));
    }
    void onCollide(CollideMessage* m) override {
        HaveVelocity<HaveDirection<Enemy>>::onCollide(m);
        takeCollisionDamage(m, this, 0.5f);
    }
    // No fragments: this scene is about the solids ("destruction" has them).
    int32_t getFractionCount() override { return 0; }
};

void Weave_Controler::onConstruct(ConstructMessage*) {
    Crasher* c = getObject();
    // Starts at speed 2 in the direction of phase_: 0 gives (2, 0), 1.57 gives about (0, 2).
    c->setVel(vek::vector4(std::cos(phase_) * 2.0f, std::sin(phase_) * 2.0f, 0.0f));
    c->setMaxSpeed(4.0f);
}

void Weave_Controler::onUpdate(UpdateMessage*) {
    Crasher* c = getObject();
    const vek::vector4& p = c->getPosition();
    vek::vector4 v = c->getVel();
    // Flips a component only while it still points outward. At x = 1102 with v.x = 2 it becomes
    // -2, and the next update leaves it alone even if x is still past the edge; without the sign
    // test it would flip back and forth out there.
    if ((p.x > kExtent && v.x > 0) || (p.x < -kExtent && v.x < 0)) v.x = -v.x;
    if ((p.y > kExtent && v.y > 0) || (p.y < -kExtent && v.y < 0)) v.y = -v.y;
    // A full sine cycle takes about 126 updates. The pushes of at most 0.05 add up to a change of
    // about 2 in v.y over half a cycle.
    phase_ += 0.05f;
    v.y += std::sin(phase_) * 0.05f;
    c->setVel(v);
    c->setDirection(v);
    // The 41st contact is the first to pass this test, and it takes effect at the next update, not
    // inside onCollide().
    if (contacts_ > 40) c->destroy();
}

// Ground pieces that slide up and down, turning slowly.
class Slider;
class Slide_Controler : public TControler<Slider> {
public:
    void onUpdate(UpdateMessage*) override;

private:
    int frames_ = 0;
};

class Slider : public MoveGround {
public:
    Slider() { setControler(new Slide_Controler); }
};

void Slide_Controler::onUpdate(UpdateMessage*) {
    Slider* s = getObject();
    // The speed swings between -1.5 and 1.5 with a period of about 314 updates; the heading runs
    // at 0.3 of that rate, one turn in about 1047.
    const float t = static_cast<float>(++frames_) * 0.02f;
    s->setVel(vek::vector4(0.0f, std::sin(t) * 1.5f, 0.0f));
    s->setDirection(vek::vector4(std::cos(t * 0.3f), std::sin(t * 0.3f), 0.0f));
}

// A turning layer with an armoured hub and parts in the hub's group.
class Wheel : public RotLayer {};

class Hub : public Enemy {};
class Spoke : public ChildEnemy {};

class Driver : public Optional {
public:
    Driver(int enemies, int grounds, int wheels) : enemies_(enemies), grounds_(grounds), wheels_(wheels) {}

    void onConstruct(ConstructMessage*) override { fill(); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        fill();
    }

private:
    template <class T>
    static void dropDead(std::vector<T*>& list) {
        // Compacts in place and keeps the order: n never passes the read position, so no unread
        // entry is overwritten. A, dead, C becomes A, C with n = 2.
        size_t n = 0;
        for (T* o : list)
            if (!o->isDead()) list[n++] = o;
        list.resize(n);
    }

    // Serves both as first fill and as refill, since onConstruct() calls it with empty lists. The
    // dead must be dropped first, or they would count towards the targets and not be replaced.
    void fill() {
        dropDead(crashers_);
        dropDead(sliders_);
        dropDead(hubs_);
        while (static_cast<int>(crashers_.size()) < enemies_) {
            Crasher* c = new Crasher(rnd(0.0f, 6.28f));
            const float half = rnd(4.0f, 14.0f);
            c->setBox(vek::Box(vek::vector4(half, half, half)));
            c->setLife(rnd(2.0f, 6.0f));
            c->setPosition(vek::vector4(rnd(-kExtent, kExtent), rnd(-kExtent, kExtent), 0.0f));
            crashers_.push_back(c);
        }
        while (static_cast<int>(sliders_.size()) < grounds_) {
            Slider* s = new Slider;
            s->setBox(vek::Box(vek::vector4(rnd(20.0f, 60.0f), rnd(5.0f, 15.0f), 20.0f)));
            s->setPosition(vek::vector4(rnd(-kExtent, kExtent), rnd(-kExtent, kExtent), 0.0f));
            sliders_.push_back(s);
        }
        // Wheels are counted through their hubs: a dead hub brings a whole new wheel, hub and six
        // spokes, while a lost spoke is not replaced as long as its hub lives.
        while (static_cast<int>(hubs_.size()) < wheels_) {
            Wheel* w = new Wheel;
            w->setPosition(vek::vector4(rnd(-kExtent, kExtent), rnd(-kExtent, kExtent), 0.0f));
            w->setRotateSpeed(rnd(-2.0f, 2.0f));
            Hub* h = new Hub;
            h->setBox(vek::Box(vek::vector4(15.0f, 15.0f, 15.0f)));
            h->setLife(40.0f);
            h->setParent(w);
            for (int k = 0; k < 6; ++k) {
                Spoke* s = new Spoke;
                s->setBox(vek::Box(vek::vector4(8.0f, 3.0f, 3.0f)));
                s->setLife(10.0f);
                ChildEnemy::joinParent(h, s);
                // Sixth parts of a turn on a circle of radius 24: k = 1 gives about (12, 20.8).
                const float a = static_cast<float>(k) * 1.0472f;
                s->setPosition(vek::vector4(std::cos(a) * 24.0f, std::sin(a) * 24.0f, 0.0f));
            }
            hubs_.push_back(h);
        }
    }

    int enemies_, grounds_, wheels_;
    std::vector<Crasher*> crashers_;
    std::vector<Slider*> sliders_;
    std::vector<Hub*> hubs_;
};

} // namespace

void spawnSolidsScene(Game&) {
    setSceneView(1300.0f, 1000.0f);
    setScroll(0.0f, 0.0f, 0.0f);
    new Driver(2400, 300, 40);
}

} // namespace simrun
