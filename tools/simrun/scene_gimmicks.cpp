// Scene "gimmicks": every terrain gimmick on the scrolling ground, crossed by
// enemy beams and drifting blocks, pushed now and then as the ship's impact
// attack would; presses and doors that have gone are built again.
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/gears.h"
#include "game/enemies/gimmicks.h"
#include "game/enemies/press.h"
#include "game/enemies/wheel.h"
#include "game/frame/play/game.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "game/objects/weapons.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }

// Builds the gears, the wheel, the beams and the like once and keeps no pointer to them; only
// presses and blocks are listed and replaced when dead. frame_ counts the driver's own updates and
// times the doors and pushes.
class GimmickDriver : public Optional {
public:
    void onConstruct(ConstructMessage*) override { build(); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        // Counted up before refill(), so the first update sees 1 and builds a door at once; the
        // next come at 181 and 361.
        ++frame_;
        refill();
        if (frame_ % 40 == 0) push();
    }

private:
    void build() {
        SmallGear* s = new SmallGear;
        s->setPosition(at(-200.0f, 150.0f));
        LargeGear* l = new LargeGear;
        l->setPosition(at(300.0f, 250.0f));
        l->returnPull = 0.01f;
        LaserGear* g = new LaserGear(60);
        g->setPosition(at(100.0f, -250.0f));
        g->mode = IGear::POSITIVE_ONLY;
        g->minAngle = -90.0f;
        g->maxAngle = 720.0f;

        PressTypeB* b = new PressTypeB(60);
        b->place(at(600.0f, 400.0f));
        Exband* e = new Exband;
        e->place(at(-500.0f, -150.0f));
        e->setOffset(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        Wheel* w = new Wheel;
        w->start = at(-1000.0f, -200.0f);
        Filter* f = new Filter;
        f->setPosition(at(200.0f, 50.0f));

        // Beams across the field; the blocks drift into the gears and presses.
        for (int i = 0; i < 6; ++i) {
            Laser* beam = new Laser(nullptr);
            // Six beams 120 apart, from y = -300 to y = 300.
            beam->setPosition(at(-900.0f, -300.0f + 120.0f * static_cast<float>(i)));
        }
    }

    void refill() {
        size_t n = 0;
        for (GameObject* o : presses_)
            if (!o->isDead()) presses_[n++] = o;
        presses_.resize(n);
        // The list size picks each press's arguments and place: an empty list gives 0, false and x
        // = 400, one entry gives 37, true and x = 550. The push_back therefore has to come after
        // both uses.
        while (presses_.size() < 2) {
            Press* p = new Press(static_cast<int32_t>(presses_.size()) * 37, presses_.size() == 1, false, true);
            p->place(at(400.0f + 150.0f * static_cast<float>(presses_.size()), -50.0f));
            presses_.push_back(p);
        }
        // Doors go by the count alone: one is built every 180 updates, whether or not an earlier
        // one still stands.
        if (frame_ % 180 == 1) {
            Door* d = new Door(30);
            d->place(at(500.0f, -350.0f));
        }
        n = 0;
        for (GameObject* o : blocks_)
            if (!o->isDead()) blocks_[n++] = o;
        blocks_.resize(n);
        while (blocks_.size() < 12) {
            MediumBlock* m = new MediumBlock;
            m->setBound(vek::Box(vek::vector4(-900, -600, -600), vek::vector4(900, 600, 600)));
            // next_ runs on through twelve rows from y = -400 to y = 370, so the first fill forms
            // a column and a later block takes the next row in turn. x = 800 lies inside the
            // bound, which ends at 900.
            m->setPosition(at(800.0f, -400.0f + 70.0f * static_cast<float>(next_++ % 12)));
            m->setVel(vek::vector4(-1.2f, 0.0f, 0.0f));
            blocks_.push_back(m);
        }
    }

    // The casts also match classes derived from these three.
    static bool answersPushes(GameObject* o) {
        return dynamic_cast<GearParts*>(o) || dynamic_cast<ExbandParts*>(o) || dynamic_cast<Wheel::PartsGround2*>(o);
    }

    // The ship's impact attack reaches the pieces that answer it.
    void push() {
        IGame* g = getGame();
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        GameObject* ship = g && g->getPlayerCount() > 0 ? g->getPlayer(0) : nullptr;
        if (!t) return;
        // push() runs at multiples of 40: at 40 the quotient is 1 and x gets +6, at 80 it is 2 and
        // x gets -6. The y part stays 4 both times.
        const float sign = (frame_ / 40) % 2 ? 1.0f : -1.0f;
        for (GameObject* o : g->getObjects()) {
            if (o->isDead() || !answersPushes(o)) continue;
            t->accel(ship, o, vek::vector4(6.0f * sign, 4.0f, 0.0f, 1.0f));
        }
        // And an explosion's push, which has no sender.
        accelInRadius(t, at(0.0f, 0.0f), 400.0f, 5.0f);
    }

    std::vector<GameObject*> presses_, blocks_;
    int32_t frame_ = 0;
    int next_ = 0;
};

} // namespace

// No input script is installed here, so the ship keeps whatever input is already in place.
void spawnGimmicksScene(Game&) {
    setScroll(-0.5f, 0.0f, 0.0f);
    new GimmickDriver;
}

} // namespace simrun
