// Scene "worldtree": scrolled layers cross the field from right to left; each
// carries a turning child layer with spinning, tumbling, steered and falling
// children. A driver replaces every layer that leaves the bound and pushes
// the children around it every 15 frames.
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "game/objects/motion.h"
#include "game/objects/spin.h"
#include "tools/simrun/scenes.h"
#include "vek/collision.h"

namespace simrun {

using namespace strivalon;

namespace {

float rnd(float lo, float hi) { return lo + (hi - lo) * gameRandom(); }

// Registers the object from the constructor, so the classes below need no addObject() call of
// their own. At that moment the object is still a Joined<T>: overrides of a class derived from it,
// such as Faller::sync(), are not yet in effect.
template <class T>
class Joined : public T {
public:
    Joined() { getGame()->addObject(this); }
};

// Moves itself by its velocity, turns about its axis.
class Spark : public Joined<HaveSpinAttrib<HaveVelocity<HaveParent<HavePosition<IEffect>>>>> {
public:
    void onUpdate(UpdateMessage* m) override {
        Joined::onUpdate(m);
        // Steps in the parent's frame, so the path turns and scrolls along with the layers above.
        const vek::vector4 r = getRelativePosition();
        const vek::vector4& v = getVel();
        setPosition(vek::vector4(r.x + v.x, r.y + v.y, r.z + v.z, r.w));
    }
};

class Tumbler : public Joined<HaveSpinAttrib2<HaveParent<HavePosition<IEffect>>>> {};

// Faces where it goes.
class Steered : public Joined<HaveDirection<HaveVelocity<HaveParent<HavePosition<IEffect>>>>> {
public:
    void onUpdate(UpdateMessage* m) override {
        Joined::onUpdate(m);
        const vek::vector4 r = getRelativePosition();
        const vek::vector4& v = getVel();
        setPosition(vek::vector4(r.x + v.x, r.y + v.y, r.z, r.w));
        // A zero velocity has no direction; the last heading stays.
        if (v.length() > 0.0f) setDirection(v);
    }
};

class BallSolid : public Solid {
public:
    // Points at a member, so the model lives exactly as long as the object and has to be refreshed
    // when it moves.
    vek::ICollisionModel* getCollisionModel() override { return &model; }
    float getVolume() override { return volume; }
    int32_t getType() override { return TYPE_SOLID | TYPE_ENEMY; }

    vek::SimplePointCollisionModel model;
    float volume = 1000.0f;
};

// Falls into the plane and bounces off the others.
class Faller : public Joined<HaveFallAttrib<HaveVelocity<HaveParent<HavePosition<BallSolid>>>>> {
public:
    // The base syncs first, then the model takes the resulting position; without this the
    // collision point would stay where it was last set.
    void sync() override {
        Joined::sync();
        model.set(getPosition(), 8.0f);
    }
};

class Driver : public Optional {
public:
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        // The reference to the pointer lets the new layer take the dead one's slot, so the vector
        // keeps its size. Replacements enter at the right, 1900, and scroll left.
        for (ScrolledLayer*& l : layers_)
            if (l->isDead()) l = spawnLayer(1900.0f);
        // Each push goes to the next slot: frame 30 takes layer 2, and with 16 layers each one's
        // turn comes every 240 frames. The modulo needs a non-empty list, so start() must have run
        // with a count above zero.
        if (getGame()->getFrame() % 15 != 0) return;
        // A push around one layer's origin, in world space.
        ScrolledLayer* l = layers_[(getGame()->getFrame() / 15) % layers_.size()];
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        const vek::vector4 c = l->getPosition();
        ObjectIterator& it = t->getObjectsInRadius(vek::Sphere(c, 150.0f));
        while (it.hasNext()) {
            GameObject* o = it.next();
            if (o == this || isLayer(o)) continue;
            // A unit vector away from the centre, halved and flattened: an object at (30, 40, 0)
            // from c gets (0.3, 0.4, 0).
            const vek::vector4 d = (o->getPosition() - c).normalized();
            t->accel(this, o, vek::vector4(d.x * 0.5f, d.y * 0.5f, 0.0f, 0.0f));
        }
        it.reset();
    }

    // Spreads the first layers over the whole width, so the field is populated from the start and
    // not only from the right edge.
    void start(int count) {
        for (int i = 0; i < count; ++i) layers_.push_back(spawnLayer(rnd(-1900.0f, 1900.0f)));
    }

private:
    // Builds one tree: the scrolled layer, the turning layer under it and 16 children under that,
    // four of each kind.
    ScrolledLayer* spawnLayer(float x) {
        ScrolledLayer* l = new ScrolledLayer;
        l->setPosition(vek::vector4(x, rnd(-600.0f, 600.0f), 0.0f));
        ChildRotLayer* turn = new ChildRotLayer;
        turn->setParent(l);
        turn->setRotateSpeed(rnd(-3.0f, 3.0f));
        for (int k = 0; k < 16; ++k) {
            // Both vectors are drawn before the switch, so each child uses up the same draws here,
            // even a Tumbler, which ignores v.
            const vek::vector4 p(rnd(-120.0f, 120.0f), rnd(-120.0f, 120.0f), rnd(-30.0f, 30.0f));
            const vek::vector4 v(rnd(-1.0f, 1.0f), rnd(-1.0f, 1.0f), 0.0f, 0.0f);
            switch (k % 4) {
            case 0: {
                Spark* s = new Spark;
                s->setParent(turn);
                s->setPosition(p);
                s->setVel(v);
                s->setRotateSpeed(rnd(1.0f, 10.0f));
                break;
            }
            case 1: {
                Tumbler* t = new Tumbler;
                t->setParent(turn);
                t->setPosition(p);
                t->setSpinSpeed(rnd(2.0f, 12.0f));
                break;
            }
            case 2: {
                Steered* s = new Steered;
                s->setParent(turn);
                s->setPosition(p);
                s->setVel(v);
                s->setAccel(vek::vector4(0.0f, -0.01f, 0.0f));
                s->setMaxSpeed(3.0f);
                break;
            }
            default: {
                Faller* f = new Faller;
                f->setParent(turn);
                f->setPosition(p);
                f->setVel(v);
                // The two rules together give the four Fallers (k = 3, 7, 11, 15) every
                // combination: 3 heavy and sliding, 7 light, 11 heavy, 15 light and sliding.
                f->volume = k % 8 == 3 ? 30000.0f : 1000.0f;
                f->setSlideOnContact(k % 3 == 0);
                break;
            }
            }
        }
        return l;
    }

    std::vector<ScrolledLayer*> layers_;
};

} // namespace

void spawnWorldTreeScene(Game&) {
    setSceneView(2000.0f, 1500.0f);
    setScroll(-3.0f, 0.25f, 0.0f);
    Driver* d = new Driver;
    // Makes 16 trees, 256 children in all, before the driver's first update needs them.
    d->start(16);
}

} // namespace simrun
