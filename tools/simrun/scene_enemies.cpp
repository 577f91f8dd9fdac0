// Scene "enemies": blocks, fighters, mines, missiles, bolts and Zabs spawned
// as the stages do, homing on the ship; a driver replaces what is gone.
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/bolt.h"
#include "game/enemies/fighter.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/enemies/zab.h"
#include "game/frame/input/input.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "tools/simrun/scene.h"

namespace simrun {

using namespace strivalon;

namespace {

float rnd(float lo, float hi) { return lo + (hi - lo) * gameRandom(); }

const vek::Box sceneBound(vek::vector4(-600, -1000, -1000), vek::vector4(1500, 1000, 1000));

// Holds the population at 60: onConstruct() fills the field and each update tops it up by as many
// objects as have died. The list holds plain pointers, so a dead object must still be readable at
// the next fill, where isDead() drops it.
class EnemyDriver : public Optional {
public:
    void onConstruct(ConstructMessage*) override { fill(); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        fill();
    }

private:
    // Returns the object as its own type, so the caller can go straight on with that type's
    // setters.
    template <class T>
    T* place(T* o, float x, float y) {
        o->setBound(sceneBound);
        o->setPosition(vek::vector4(x, y, 0.0f, 1.0f));
        return o;
    }

    // Each case adds exactly one object to list_, and the loop in fill() relies on that to end. A
    // further kind must do the same and needs the modulus raised.
    void spawnOne(int kind) {
        const float y = rnd(-200.0f, 200.0f);
        switch (kind % 9) {
        case 0: {
            MediumBlock* b = place(new MediumBlock, 400.0f, y);
            b->setVel(vek::vector4(rnd(-1.5f, -0.5f), rnd(-0.5f, 0.5f), 0.0f));
            b->setAccel(vek::vector4(-0.02f, 0.0f, 0.0f));
            list_.push_back(b);
            break;
        }
        case 1: {
            LargeBlock* b = place(new LargeBlock, 450.0f, y);
            b->setVel(vek::vector4(-1.5f, 0.0f, 0.0f));
            b->setAccel(vek::vector4(-0.02f, 0.0f, 0.0f));
            list_.push_back(b);
            break;
        }
        case 2: {
            Fighter* f = place(new Fighter(RefPtr<IControler>(new Fighter_Straight(1.6f, false))), 400.0f, y);
            f->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
            list_.push_back(f);
            break;
        }
        case 3: {
            Fighter* f = place(new Fighter(RefPtr<IControler>(new Fighter_Rush(90.0f, false))), 300.0f, y);
            f->setDirection(vek::vector4(-1.0f, rnd(-0.5f, 0.5f), 0.0f));
            list_.push_back(f);
            break;
        }
        case 4: {
            // Kinds 4, 13, 22 and so on land here. Nine is odd, so their parity alternates: 4
            // gives a GravityMine, 13 a BurstMine. The casts give both branches one type.
            MineBase* m = place(kind % 2 ? static_cast<MineBase*>(new BurstMine)
                                         : static_cast<MineBase*>(new GravityMine),
                                300.0f, y);
            m->setVel(vek::vector4(-1.0f, 0.0f, 0.0f));
            list_.push_back(m);
            break;
        }
        case 5: {
            Missile* m = place(new BurstMissile(false), 300.0f, y);
            m->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
            m->setLaunchOffset(vek::vector4(0.0f, rnd(-50.0f, 50.0f), 0.0f, 0.0f));
            list_.push_back(m);
            break;
        }
        case 6: {
            Bolt* b = place(new Bolt(RefPtr<IControler>(new Bolt_Rush)), 300.0f, y);
            b->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
            list_.push_back(b);
            break;
        }
        case 7:
            list_.push_back(place(createRushZab(vek::vector4(250.0f, y, 0.0f, 1.0f), false), 250.0f, y));
            break;
        default:
            list_.push_back(
                place(createStraightZab(vek::vector4(250.0f, y, 0.0f, 1.0f), vek::vector4(-1, 0, 0)), 250.0f, y));
            break;
        }
    }

    void fill() {
        // Moves the live objects to the front in order and cuts the tail: {a, dead, c} ends with n
        // = 2 and becomes {a, c}.
        size_t n = 0;
        for (GameObject* o : list_)
            if (!o->isDead()) list_[n++] = o;
        list_.resize(n);
        while (list_.size() < 60) spawnOne(next_++);
    }

    std::vector<GameObject*> list_;
    // Never reset, so a replacement is the next kind in turn, not the kind that died. The first
    // fill uses 0 to 59: seven each of kinds 0 to 5, six each of 6 to 8.
    int next_ = 0;
};

// Every 300 frames: the laser held for 120 while weaving up and down, a lock-on
// held for 60 and released (rays), the charge released, a sweep left and right.
uint16_t shipScript(uint32_t n) {
    // The stretches without input keep the actions apart: button 1 is let go at t = 190, before
    // button 3 goes down at 200. Up and down get 60 frames each, left and right 30 each, so the
    // directions balance over a cycle.
    const uint32_t t = n % 300;
    uint16_t w = 0;
    if (t < 120) w |= inputButton(0) | (t < 30 || t >= 90 ? kInputUp : kInputDown);
    else if (t >= 130 && t < 190) w |= inputButton(1);
    else if (t >= 200 && t < 202) w |= inputButton(3);
    else if (t >= 210 && t < 240) w |= kInputLeft;
    else if (t >= 240 && t < 270) w |= kInputRight;
    return w;
}

} // namespace

void spawnEnemiesScene(Game&) {
    setScroll(-0.5f, 0.0f, 0.0f);
    new EnemyDriver;
    scriptShipInput(shipScript);
}

} // namespace simrun
