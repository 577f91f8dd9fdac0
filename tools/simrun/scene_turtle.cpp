// Scene "turtle" (level 4): two Turtles slide in and, 120 frames later, are
// destroyed with all their pieces (thousands of fragments); new ones come
// every 300 frames. A FloatingTurret, a heavy fighter and a WeakIterator
// fly about the ship meanwhile and are replaced when gone.
#include "game/enemies/armor.h"
#include "game/enemies/heavy.h"
#include "game/enemies/weak.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

class TurtleDriver : public Optional {
public:
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        const uint32_t frame = getGame()->getFrame();
        if (frame % 300 == 1)
            for (int i = 0; i < 2; ++i) turtles_[i].set(spawnTurtle(i));
        if (frame % 300 == 121)
            for (Watch& w : turtles_)
                if (GameObject* t = w.get()) getThreadSpecificMethod()->destroy(nullptr, t, 0);
        if (!turret_.get()) {
            FloatingTurret* f = new FloatingTurret(RefPtr<IControler>(new FloatingTurret_Wait));
            f->setPosition(vek::vector4(250.0f, -400.0f, 0.0f, 1.0f));
            turret_.set(f);
        }
        if (!heavy_.get()) {
            HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles));
            h->setPosition(vek::vector4(700.0f, 150.0f, 0.0f, 1.0f));
            h->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
            heavy_.set(h);
        }
        if (!weak_.get()) weak_.set(spawnWeak(side_ = !side_));
    }

private:
    static Turtle* spawnTurtle(int i) {
        Turtle* t = new Turtle(RefPtr<IControler>(new Turtle_Wait(250.0f, false)));
        t->setBound(vek::Box(vek::vector4(1000.0f, 1000.0f, 1000.0f)));
        t->setPosition(vek::vector4(i ? 300.0f : -300.0f, i ? 450.0f : -450.0f, 0.0f, 1.0f));
        t->setDirection(vek::vector4(0.0f, i ? -1.0f : 1.0f, 0.0f));
        return t;
    }
    static WeakIterator* spawnWeak(bool side) {
        WeakIterator* w = new WeakIterator(RefPtr<IControler>(new WeakIterator_Sliding(side)));
        w->setPosition(vek::vector4(side ? 700.0f : -700.0f, 100.0f, 0.0f, 1.0f));
        return w;
    }

    Watch turtles_[2], turret_, heavy_, weak_;
    bool side_ = false;
};

} // namespace

void spawnTurtleScene(Game&) {
    setSceneView(800.0f, 600.0f);
    setScroll(-0.5f, 0.0f, 0.0f);
    new TurtleDriver;
}

} // namespace simrun
