// Scene "roster": every enemy class and program the other scenes leave out,
// spawned as one wave every 600 frames around the ship: shells, eggs with their
// three programs, a ground carrying every kind of launching hatch and a laser
// turret, the heavy fighter's mine, missile and laser programs, the missile-shell
// carrier, a sliding Turtle, a falling turret, the sliding and defending
// WeakIterators, a Zab trigger, long and falling blocks. What still lives at
// frame 450 of a wave is destroyed.
#include <vector>

#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/carrier.h"
#include "game/enemies/egg.h"
#include "game/enemies/hatches.h"
#include "game/enemies/heavy.h"
#include "game/enemies/laserturret.h"
#include "game/enemies/shell.h"
#include "game/enemies/weak.h"
#include "game/enemies/zab.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

const vek::vector4 leftward(-1.0f, 0.0f, 0.0f);

class RosterDriver : public Optional {
public:
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        const uint32_t phase = getGame()->getFrame() % 600;
        if (phase == 1) spawnWave();
        if (phase == 450) {
            for (Watch& w : wave_)
                if (GameObject* o = w.get()) getThreadSpecificMethod()->destroy(nullptr, o, 0);
            wave_.clear();
        }
    }

private:
    template <class T>
    T* keep(T* o, float x, float y) {
        o->setPosition(vek::vector4(x, y, 0.0f, 1.0f));
        Watch w;
        w.set(o);
        wave_.push_back(w);
        return o;
    }
    template <class T>
    T* headed(T* o, float x, float y, const vek::vector4& d = leftward) {
        keep(o, x, y)->setDirection(d);
        return o;
    }
    // A hatch or turret mounted on the ground at (x, y) of it, facing up.
    template <class T>
    void mount(StaticGround* ground, T* o, float x) {
        o->setParent(ground);
        o->setGroup(ground->getGroup());
        o->setPosition(vek::vector4(x, 40.0f, 0.0f, 1.0f));
        o->setDirection(vek::vector4(0.0f, 1.0f, 0.0f));
    }

    void spawnWave() {
        Shell* blaster = headed(new Shell(RefPtr<IControler>(new Shell_Blaster(2))), 450.0f, 200.0f);
        headed(new Shell(RefPtr<IControler>(new Shell_GravityMissile(false))), 450.0f, -150.0f);
        Zab_EnemyTrigger* trigger = keep(new Zab_EnemyTrigger(blaster), 0.0f, 0.0f);
        trigger->setSpawnPoint(vek::vector4(350.0f, 0.0f, 0.0f, 1.0f));

        headed(new Egg(RefPtr<IControler>(new Egg_Mine(false))), 350.0f, 280.0f);
        headed(new Egg(RefPtr<IControler>(new Egg_Missile(true))), 350.0f, -280.0f);
        headed(new Egg(RefPtr<IControler>(new Egg_Laser)), 520.0f, 60.0f);

        StaticGround* ground = keep(new StaticGround, 250.0f, -420.0f);
        ground->setBox(vek::Box(vek::vector4(360.0f, 40.0f, 40.0f)));
        mount(ground, new SmallHatch(RefPtr<IControler>(new Hatch_Bolt(0))), -340.0f);
        mount(ground, new SmallHatch(RefPtr<IControler>(new Hatch_Bolt2(30))), -240.0f);
        mount(ground, new SmallHatch(RefPtr<IControler>(new Hatch_MiniMine(10))), -140.0f);
        mount(ground, new LargeHatch(RefPtr<IControler>(new Hatch_Laser(20))), -40.0f);
        mount(ground, new LargeHatch(RefPtr<IControler>(new Hatch_GenMissileShell(200, 0, false))), 80.0f);
        mount(ground, new LaserTurret(RefPtr<IControler>(new LaserTurret_Normal(40))), 240.0f);

        headed(new HeavyFighter(RefPtr<IControler>(new HeavyFighter_PutMines)), 650.0f, 320.0f);
        headed(new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles2)), 650.0f, -320.0f);
        headed(new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Laser(true))), 700.0f, 0.0f);

        keep(new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenMissileShell(true))), 350.0f, -50.0f);

        Turtle* turtle = keep(new Turtle(RefPtr<IControler>(new Turtle_Sliding(true))), 750.0f, 450.0f);
        turtle->setBound(vek::Box(vek::vector4(1000.0f, 1000.0f, 1000.0f)));
        keep(new FloatingTurret(RefPtr<IControler>(new FloatingTurret_Fall(vek::vector4(0.0f, -250.0f, 0.0f, 0.0f)))),
             -200.0f, 300.0f);

        keep(new WeakIterator(RefPtr<IControler>(new WeakIterator_Sliding2)), -500.0f, -650.0f);
        headed(new WeakIterator(RefPtr<IControler>(new WeakIterator_Defense)), 750.0f, 150.0f);

        LongBlock* l = keep(new LongBlock, 500.0f, 350.0f);
        l->setVel(vek::vector4(-1.2f, -0.3f, 0.0f));
        DynamicBlock* d = keep(new DynamicBlock, 150.0f, 350.0f);
        d->setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
        d->setVel(vek::vector4(-0.5f, 0.0f, 0.0f));
    }

    std::vector<Watch> wave_;
};

} // namespace

void spawnRosterScene(Game&) {
    setScroll(-0.5f, 0.0f, 0.0f);
    new RosterDriver;
}

} // namespace simrun
