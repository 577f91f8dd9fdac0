/*
 * Runs the four scenes of stage 4, each driven through progress(). Scenes 1 to 3 place their
 * objects from row tables, then step state_ as scrollPosition_ passes fixed limits; Scene4 has no
 * table and spawns blocks and ships while it scrolls. custom() turns table rows into this stage's
 * own actors, linkages and elevators, with r.p[0] as the usual selector and ref() giving the
 * objects they depend on. Actors count updates, often only after a delay or once watched objects
 * have died, act at set counts and then kill themselves. Linkages turn a gear's angle into the
 * height or size of a ground.
 */
#include "game/stages/stage4/scenes.h"

#include <cmath>
#include <vector>

#include "game/enemies/zab.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/objectarrays.h"
#include "game/objects/stageeffects.h"
#include "vek/vector.h"

namespace strivalon {
namespace stage4 {

namespace {
vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }

template <size_t N>
size_t rowCount(const Row (&)[N]) { return N; }


// The actors read a null pointer as gone, so this has to run on a watched pointer in each update
// before anything tests it.
template <class T>
void clearIfDead(T*& o) {
    if (o && o->isDead()) o = nullptr;
}

// A Zab burst: the Zabs of every step whose count has come, at the actor's
// position plus their offsets; true once the last step is done.
struct Step {
    int32_t count;
    float x, y;
};
// Steps are matched by equality, so the caller has to raise count by exactly one per update; a
// skipped value loses its Zabs. Several steps may share a count and then appear together. The
// mirror flags negate an offset: {60, 0} with mirrorX lands 60 left of p.
template <size_t N>
void burst(const Step (&steps)[N], int32_t count, const vek::vector4& p, bool mirrorX = false, bool mirrorY = false) {
    for (const Step& s : steps)
        if (s.count == count) createRushZab(at(p.x + (mirrorX ? -s.x : s.x), p.y + (mirrorY ? -s.y : s.y)), true);
}

const vek::Box kElevatorBound(vek::vector4(-800.0f, -1000.0f, -1000.0f), vek::vector4(3000.0f, 1000.0f, 1000.0f));
// Falling pieces of Scene3 can start high: a row at y 1570 built after 500 of downward scroll sits
// near 1070, above the 1000 limit of kElevatorBound but inside the 3000 here.
const vek::Box kFallBound(vek::vector4(-800.0f, -1000.0f, -1000.0f), vek::vector4(2000.0f, 3000.0f, 1000.0f));

typedef Row R;
} // namespace

// ---- Scene1

void Scene1::Act1::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    ++count_;
    if (count_ == 60) {
        static const float start[7][2] = {{500, 350}, {400, -450}, {300, 550}, {200, -650},
                                          {100, 750}, {0, -850},   {-100, 950}};
        const vek::vector4 p = getPosition();
        for (int i = 0; i < 7; ++i) {
            const float d = (i % 2 == 1) ? 1.0f : -1.0f;
            float ox = start[i][0], oy = start[i][1];
            for (int k = 0; k < 5; ++k) {
                spawnStraightFighter(at(p.x + ox, p.y + oy), vek::vector4(0.0f, d, 0.0f, 1.0f));
                oy -= d * 80.0f;
            }
        }
    } else if (count_ == 550) {
        for (float y : {130.0f, -130.0f}) {
            HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles()));
            h->setPosition(at(-600.0f, y));
            h->setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
        }
    } else if (count_ == 580) {
        spawnArrow(at(230.0f, 60.0f), 480, 270.0f, 0.5f, 2);
    } else if (count_ == 600) {
        killSelf();
    }
}

// Waits until the four watched hatches are gone, then sends a mirrored pair of Zabs every 30
// updates. Counts 60, 90 and on to 240 pick entries 0 to 6 of off, so changing the range or the
// spacing means resizing the table too. The count stands still while a hatch lives.
void Scene1::Act2::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    for (GameObject*& w : watched_) clearIfDead(w);
    if (!watched_[0] && !watched_[1] && !watched_[2] && !watched_[3]) {
        static const float off[7][2] = {{250, 200}, {180, 200}, {110, 200}, {60, 200},
                                        {60, 150},  {60, 100},  {60, 50}};
        ++count_;
        const vek::vector4 p = getPosition();
        if (count_ >= 60 && count_ <= 240 && (count_ - 60) % 30 == 0) {
            const float* o = off[(count_ - 60) / 30];
            createRushZab(at(p.x + o[0], p.y + o[1]), true);
            createRushZab(at(p.x + o[0], p.y - o[1]), true);
        }
        if (count_ == 240) killSelf();
    }
    // Gives up when the scroll has carried the actor far left, whether or not its hatches were
    // destroyed; otherwise it could go on waiting for hatches that survive.
    if (getPosition().x < -600.0f) killSelf();
}

void Scene1::Act3::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    clearIfDead(hatch_);
    if (!hatch_) {
        // One, two, then three Zabs spread away from the actor's position, and the mirror flags
        // pick the quadrant: 0, 0 goes right and up, 1, 1 goes left and down.
        static const Step steps[6] = {{30, 0, 0}, {70, 60, 0}, {70, 0, 60}, {110, 60, 60}, {110, 120, 0}, {110, 0, 120}};
        ++count_;
        burst(steps, count_, getPosition(), mirrorX_, mirrorY_);
        if (count_ == 110) killSelf();
    }
    if (getPosition().x < -600.0f) killSelf();
}

Scene1::Linkage1::Linkage1(IGear* gear, GameObject* ground) : Linkage(gear, ground), gear_(gear), lift_(new Layer()) {
    // The ground moves to a layer of its own, so link() can slide it by moving the layer and leave
    // the ground's own position alone.
    if (Ground* g = dynamic_cast<Ground*>(ground)) g->setParent(findLayer(lift_));
    gear->minAngle = 0.0f;
    gear->maxAngle = 1080.0f;
    gear->returnPull = 0.04f;
    gear->mode = IGear::POSITIVE_ONLY;
}

void Scene1::Linkage1::link() {
    if (lift_->isDead()) return;
    // The factor is 100 / 1080, so the full 1080 degrees of the gear lift the ground by 100 units,
    // and half of that, 540, by 50. The height is set from the angle each time, not added up, so
    // the ground sinks again when the gear turns back.
    lift_->setPosition(vek::vector4(0.0f, 0.09259259f * gear_->getRotate(), 0.0f, 1.0f));
}

namespace {
// Counting starts at 1 because a row with an empty p list has p[0] = 0, which must not match a
// selector.
enum { S1_ACT1 = 1, S1_LINK1, S1_ACT2, S1_ACT3 };
// The last list in a row holds refs, counted from 1 within this table: {5, 4} on the S1_LINK1 row
// means the gear in the fifth row and the ground in the fourth. A row added in the middle changes
// the numbers of those after it, so refs to them have to be raised as well.
const R kScene1[] = {
    {R::CUSTOM, 0, 0, {}, {S1_ACT1}, {}},
    {R::GROUND, 600, 0, {0, 50, -45, 120, 500, 45}, {}, {}},
    {R::GROUND, 600, 0, {0, -500, -45, 120, -50, 45}, {}, {}},
    {R::GROUND, 600, 0, {5, -50, -35, 115, 50, 35}, {}, {}},
    {R::SMALL_GEAR, 560, 80, {}, {}, {}},
    {R::CUSTOM, 0, 0, {}, {S1_LINK1}, {5, 4}},
    {R::GROUND, 720, 0, {0, 250, -35, 300, 500, 35}, {}, {}},
    {R::T1_HATCH, 60, 250, {0, -1}, {175, 0, 750, 120}, {7}},
    {R::T1_HATCH, 170, 250, {0, -1}, {175, 0, 740, 120}, {7}},
    {R::GROUND, 720, 0, {0, -500, -35, 440, -250, 35}, {}, {}},
    {R::T1_HATCH, 60, -250, {0, 1}, {175, 1, 750, 120}, {10}},
    {R::T1_HATCH, 170, -250, {0, 1}, {175, 1, 740, 120}, {10}},
    {R::CUSTOM, 720, 0, {}, {S1_ACT2}, {8, 9, 11, 12}},
    {R::LARGE_GEAR, 1420, 0, {}, {}, {}},
    {R::GROUND, 720, 0, {300, 60, -35, 440, 500, 35}, {}, {}},
    {R::GROUND, 720, 0, {300, -500, -35, 440, -60, 35}, {}, {}},
    {R::LASER_HATCH, 440, -220, {1, 0}, {0, 0, 1200}, {16}},
    {R::CUSTOM, 1210, -240, {}, {S1_ACT3, 0, 0}, {17}},
    {R::GROUND, 720, 0, {440, -500, -35, 1000, -280, 35}, {}, {}},
    {R::LASER_HATCH, 920, -280, {0, 1}, {0, 0, 1250}, {19}},
    {R::CUSTOM, 1670, -240, {}, {S1_ACT3, 1, 0}, {20}},
    {R::GROUND, 720, 0, {900, 350, -35, 1200, 500, 35}, {}, {}},
    {R::GROUND, 720, 0, {1105, 250, -15, 1195, 350, 15}, {}, {}},
    {R::SMALL_HATCH, 1105, 300, {-1, 0}, {}, {23}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {24, 23}},
    {R::GROUND, 720, 0, {1000, -500, -35, 1200, 250, 35}, {}, {}},
    {R::LASER_HATCH, 1000, 220, {-1, 0}, {0, 0, 1300}, {26}},
    {R::CUSTOM, 1670, 240, {}, {S1_ACT3, 1, 1}, {27}},
    {R::GROUND, 720, 0, {440, 280, -25, 900, 500, 25}, {}, {}},
    {R::LASER_HATCH, 480, 280, {0, -1}, {0, 0, 1350}, {29}},
    {R::CUSTOM, 1210, 240, {}, {S1_ACT3, 0, 1}, {30}},
};
} // namespace

Scene1::Scene1() = default;

GameObject* Scene1::custom(const Row& r, const vek::vector4& p) {
    switch (r.p[0]) {
    case S1_ACT1: return new Act1(p);
    // The cast checks nothing, so the first ref of this row must be a gear: a wrong number in the
    // table is undefined behaviour rather than a null.
    case S1_LINK1: return new Linkage1(static_cast<IGear*>(ref(r, 0)), ref(r, 1));
    case S1_ACT2: return new Act2(p, ref(r, 0), ref(r, 1), ref(r, 2), ref(r, 3));
    case S1_ACT3: return new Act3(p, ref(r, 0), r.p[1] != 0, r.p[2] != 0);
    }
    return nullptr;
}

void Scene1::progress(int32_t) {
    measure();
    if (state_ == 0) {
        build(kScene1, rowCount(kScene1), vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
        state_ = 1;
    }
    const float x = scrollPosition_.x;
    if (x > -600.0f && x < -500.0f)
        if (IGame* g = getGame()) g->setCameraRange(50.0f, 200.0f, -50.0f, -100.0f);
    // At 0.5 units per update, a scroll from zero gets here after 2840 updates.
    if (state_ == 1 && x <= -1420.0f) {
        state_ = 2;
        end();
    } else if (state_ == 2 && x <= -1000.0f) {
        end();
    }
}

// ---- Scene2

void Scene2::Act1::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    // While the delay runs, count_ stands still, so the step counts are measured from its end. The
    // scroll check at the bottom runs in both cases, and can end the actor before it has sent a
    // Zab.
    if (delay_ > 0) {
        --delay_;
    } else {
        static const Step steps[18] = {
            {60, 50, -330},   {100, 110, -330}, {140, 170, -330}, {180, 230, -330}, {220, 280, -330},
            {260, 340, -330}, {800, 50, 330},   {840, 110, 330},  {880, 170, 330},  {920, 230, 330},
            {960, 290, 330},  {1000, 350, 330}, {1500, 350, 100}, {1500, 350, 170}, {1500, 350, 240},
            {1500, 350, -100}, {1500, 350, -170}, {1500, 350, -240}};
        ++count_;
        burst(steps, count_, getPosition());
        if (count_ == 1500) killSelf();
    }
    if (getPosition().x < -600.0f) killSelf();
}

Scene2::Act2::Act2(GameObject* ground, SmallHatch* small, LargeHatch* large, int32_t delay, bool down)
    : lift_(new Layer()), ground_(ground), small_(small), large_(large), delay_(delay), down_(down) {
    if (Ground* g = dynamic_cast<Ground*>(ground)) g->setParent(findLayer(lift_));
}

void Scene2::Act2::onUpdate(UpdateMessage*) {
    clearIfDead(ground_);
    clearIfDead(small_);
    clearIfDead(large_);
    clearIfDead(lift_);
    if (!lift_) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
        return;
    }
    if (delay_ > 0) {
        --delay_;
        return;
    }
    const int32_t n = count_++;
    // f rises from 0 to 1 over 120 updates as half a cosine wave, since 1.5 degrees times 120 is
    // 180. Adding the differences of neighbouring values makes the total one stroke: 200 units
    // down or up, slow at both ends and fastest, about 2.6 units per update, in the middle.
    auto f = [](int32_t k) { return (1.0f - std::cos(1.5f * vek::degToRad * static_cast<float>(k))) / 2.0f; };
    const float s = down_ ? 1.0f : -1.0f;
    vek::vector4 r = lift_->getRelativePosition();
    r.y += s * 200.0f * (f(n) - f(n + 1));
    lift_->setPosition(r);
    if (n == 0) {
        if (small_) small_->setControler(RefPtr<IControler>(new Hatch_Bolt2(240)));
        if (large_) large_->setControler(RefPtr<IControler>(new Hatch_GenMissileShell(300, 0, true)));
    }
    // count_ is already raised here, so 120 means that the step for n = 119 has been made and the
    // stroke is whole.
    if (count_ == 120)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

// Limits the gear to the range from -500 to 0 that the two link() formulas are made for. Past it
// the box would turn inside out: at -600, Linkage1 would put min.y at 20, above the max.y of 0.
Scene2::GateLinkage::GateLinkage(IGear* gear, Ground* ground) : Linkage(gear, ground), gear_(gear), ground_(ground) {
    gear->minAngle = -500.0f;
    gear->maxAngle = 0.0f;
    gear->mode = IGear::NEGATIVE_ONLY;
}

// Only the lower edge moves, with the upper one held at 0. Angle 0 gives min.y = -100, a full
// gate; -250 gives -50; -500 gives 0, a gate of no height. The table therefore lists this ground
// with a height of zero, and link() fills in the real size.
void Scene2::Linkage1::link() {
    vek::Box b = ground_->getBox();
    b.min.y = -100.0f - 0.2f * gear_->getRotate();
    ground_->setBox(b);
}

void Scene2::Linkage2::link() {
    vek::Box b = ground_->getBox();
    b.max.y = 100.0f + 0.2f * gear_->getRotate();
    ground_->setBox(b);
}

namespace {
enum { S2_ELEVATOR = 1, S2_ACT2, S2_ACT1, S2_LINK1, S2_LINK2 };
// Coordinates are written for a scroll of zero; build() adds the scroll at the time. Hatches and
// turrets count from the ground their ref names, so the hatch at 60, 265 with ref 5 sits at 760,
// 265.
const R kScene2[] = {
    {R::GROUND, 500, 0, {0, 400, -15, 200, 500, 15}, {}, {}},
    {R::GROUND, 500, 0, {0, -600, -15, 200, -100, 15}, {}, {}},
    {R::CUSTOM, 600, 300, {}, {S2_ELEVATOR, 0}, {}},
    {R::GROUND, 700, 0, {0, 300, -35, 150, 500, 35}, {}, {}},
    {R::GROUND, 700, 0, {60, 100, -30, 150, 300, 30}, {}, {}},
    {R::BOLT_HATCH, 60, 265, {-1, 0}, {0, 0, 1030}, {5}},
    {R::BOLT_HATCH, 60, 200, {-1, 0}, {0, 0, 1060}, {5}},
    {R::BOLT_HATCH, 60, 135, {-1, 0}, {0, 0, 1090}, {5}},
    {R::GROUND, 700, 0, {0, 50, -35, 150, 100, 35}, {}, {}},
    {R::GROUND, 700, 0, {5, -50, -30, 95, 50, 30}, {}, {}},
    {R::TURRET, 5, 0, {-1, 0}, {0, 0, 600}, {10}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {11, 10}},
    {R::GROUND, 700, 0, {0, -100, -35, 150, -50, 35}, {}, {}},
    {R::GROUND, 700, 0, {0, -300, -30, 40, -100, 30}, {}, {}},
    {R::GROUND_IN_GROUP, 700, 0, {40, -300, -25, 145, -100, 25}, {}, {14}},
    {R::GROUND, 700, 0, {0, -500, -35, 150, -300, 35}, {}, {}},
    {R::LARGE_HATCH, 40, -240, {1, 0}, {}, {14}},
    {R::SMALL_HATCH, 40, -140, {1, 0}, {}, {14}},
    {R::CUSTOM, 0, 0, {}, {S2_ACT2, 1400, 1}, {15, 18, 17}},
    {R::CUSTOM, 850, 0, {}, {S2_ACT1}, {}},
    {R::GROUND, 850, 0, {100, 150, -20, 150, 250, 20}, {}, {}},
    {R::GROUND, 850, 0, {100, 0, -20, 225, 50, 20}, {}, {}},
    {R::BOLT_HATCH, 140, 0, {0, -1}, {0, 0, 1200}, {22}},
    {R::GROUND, 850, 0, {175, -50, -20, 300, 0, 20}, {}, {}},
    {R::BOLT_HATCH, 260, 0, {0, 1}, {0, 0, 1600}, {24}},
    {R::GROUND, 850, 0, {250, -250, -20, 300, -150, 20}, {}, {}},
    {R::GROUND, 1255, -50, {0, 0, -25, 40, 0, 25}, {}, {}},
    {R::LASER_GEAR, 1000, -190, {}, {1700}, {}},
    {R::CUSTOM, 0, 0, {}, {S2_LINK2}, {28, 27}},
    {R::GROUND, 1305, 50, {0, 0, -25, 40, 0, 25}, {}, {}},
    {R::LASER_GEAR, 1100, 190, {}, {2200}, {}},
    {R::CUSTOM, 0, 0, {}, {S2_LINK1}, {31, 30}},
    {R::GROUND, 1250, 0, {0, 300, -35, 150, 500, 35}, {}, {}},
    {R::GROUND, 1250, 0, {110, 100, -30, 150, 300, 30}, {}, {}},
    {R::GROUND_IN_GROUP, 1250, 0, {5, 100, -25, 110, 300, 25}, {}, {34}},
    {R::GROUND, 1250, 0, {0, 50, -35, 150, 100, 35}, {}, {}},
    {R::LARGE_HATCH, 110, 240, {-1, 0}, {}, {34}},
    {R::SMALL_HATCH, 110, 140, {-1, 0}, {}, {34}},
    {R::CUSTOM, 0, 0, {}, {S2_ACT2, 2100, 0}, {35, 38, 37}},
    {R::GROUND, 1250, 0, {0, -500, -35, 150, -50, 35}, {}, {}},
    {R::GROUND, 1250, 0, {150, 100, -15, 350, 500, 15}, {}, {}},
    {R::GROUND, 1250, 0, {150, -500, -15, 350, -400, 15}, {}, {}},
    {R::CUSTOM, 1500, 0, {}, {S2_ELEVATOR, 1}, {}},
    {R::GROUND, 1600, 0, {0, 0, -35, 200, 500, 35}, {}, {}},
    {R::GROUND, 1600, 0, {60, -200, -30, 200, 0, 30}, {}, {}},
    {R::BOLT_HATCH, 60, -35, {-1, 0}, {0, 0, 2030}, {45}},
    {R::BOLT_HATCH, 60, -100, {-1, 0}, {0, 0, 2060}, {45}},
    {R::BOLT_HATCH, 60, -165, {-1, 0}, {0, 0, 2090}, {45}},
    {R::GROUND, 1600, 0, {0, -250, -35, 200, -200, 35}, {}, {}},
    {R::GROUND, 1600, 0, {5, -350, -15, 95, -250, 15}, {}, {}},
    {R::TURRET, 5, -300, {-1, 0}, {0, 0, 3000}, {50}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {51, 50}},
    {R::GROUND, 1600, 0, {0, -600, -35, 200, -350, 35}, {}, {}},
};
} // namespace

Scene2::Scene2() = default;

GameObject* Scene2::custom(const Row& r, const vek::vector4& p) {
    switch (r.p[0]) {
    case S2_ELEVATOR: {
        VElevator* e = new VElevator();
        e->setPosition(p);
        e->setBound(kElevatorBound);
        if (e->getGear()) e->getGear()->mode = IGear::NEGATIVE_ONLY;
        elevators_[r.p[1]] = e;
        return e;
    }
    case S2_ACT2:
        // The refs here are ground, small hatch, large hatch, while the table builds the large one
        // first, hence 15, 18, 17. Swapped refs would become null in the casts, and the hatches
        // would keep their empty controllers.
        return new Act2(ref(r, 0), dynamic_cast<SmallHatch*>(ref(r, 1)), dynamic_cast<LargeHatch*>(ref(r, 2)),
                        r.p[1], r.p[2] != 0);
    case S2_ACT1: return new Act1(p);
    case S2_LINK1: return new Linkage1(static_cast<IGear*>(ref(r, 0)), static_cast<Ground*>(ref(r, 1)));
    case S2_LINK2: return new Linkage2(static_cast<IGear*>(ref(r, 0)), static_cast<Ground*>(ref(r, 1)));
    }
    return nullptr;
}

void Scene2::progress(int32_t f) {
    measure();
    auto gearOf = [this](int i) -> GameObject* {
        VElevator* e = dynamic_cast<VElevator*>(elevators_[i]);
        return e ? e->getGear() : nullptr;
    };
    if (f == 380) arrowOn(gearOf(0), -30.0f, 40.0f, 225.0f, 480);
    if (f == 1160) spawnArrow(at(330.0f, -150.0f), 360, 270.0f, 0.5f, 2);
    if (f == 1320) spawnArrow(at(360.0f, 220.0f), 360, 270.0f, 0.5f, 2);
    if (f == 1980) arrowOn(gearOf(1), -30.0f, 40.0f, 225.0f, 540);
    if (state_ == 0) {
        build(kScene2, rowCount(kScene2), scrollPosition_);
        state_ = 1;
    }
    if (state_ == 1 && scrollPosition_.x < -1300.0f) {
        state_ = 2;
        end();
    }
}

// ---- Scene3

namespace {
// Floor, then the steps of each generator.
struct ZabGen {
    float floor;
    int32_t last;
    Step steps[25];
};
// Entries are grouped by count, and last must equal the highest one: a smaller value cuts off the
// later Zabs, a larger one delays the actor's end. The fourth generator fills all 25 places, so a
// longer wave needs a bigger array.
const ZabGen kZabGens[4] = {
    {-150.0f, 540, {{300, 0, 150}, {300, 0, 50}, {300, 0, -50}, {300, 0, -150},
                    {420, 0, 150}, {420, 0, 50}, {420, 0, -50}, {420, 0, -150},
                    {540, 0, 150}, {540, 0, 50}, {540, 0, -50}, {540, 0, -150}}},
    {-250.0f, 180, {{60, 210, 50}, {60, 210, -50}, {100, 140, 50}, {100, 140, -50},
                    {140, 70, 50}, {140, 70, -50}, {180, 0, 50}, {180, 0, -50}}},
    {-200.0f, 180, {{60, -210, 70}, {60, -210, 0}, {60, -210, -70}, {100, -140, 70}, {100, -140, 0}, {100, -140, -70},
                    {140, -70, 70}, {140, -70, 0}, {140, -70, -70}, {180, 0, 70}, {180, 0, 0}, {180, 0, -70}}},
    {-300.0f, 190, {{60, 30, -120}, {60, 30, -60}, {60, 30, 0}, {60, 30, 60}, {60, 30, 120},
                    {90, 90, -120}, {90, 90, -60}, {90, 90, 0}, {90, 90, 60}, {90, 90, 120},
                    {120, 150, -120}, {120, 150, -60}, {120, 150, 0}, {120, 150, 60}, {120, 150, 120},
                    {150, 210, -120}, {150, 210, -60}, {150, 210, 0}, {150, 210, 60}, {150, 210, 120},
                    {190, 270, -120}, {190, 270, -60}, {190, 270, 0}, {190, 270, 60}, {190, 270, 120}}},
};
} // namespace

void Scene3::GenZab::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    clearIfDead(watched_);
    // kind_ runs from 1 to 4 as in the table rows; a 0 would read in front of the array.
    const ZabGen& g = kZabGens[kind_ - 1];
    if (!watched_) {
        ++count_;
        // Unused entries are count 0, never reached.
        burst(g.steps, count_, getPosition());
        if (count_ == g.last) killSelf();
    }
    if (getPosition().y < g.floor) killSelf();
}

// Holds the reserve hatches back until the three guards are gone, then gives them a controller,
// destroys the ground and ends. If the ground goes first, the actor ends without waking the
// reserves. The table names two large hatches, three bolt hatches and the ground the bolt hatches
// sit on, in that order.
void Scene3::Act3::onUpdate(UpdateMessage*) {
    for (GameObject*& r : reserves_) clearIfDead(r);
    for (GameObject*& g : guards_) clearIfDead(g);
    clearIfDead(ground_);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    if (!ground_) {
        t->kill(nullptr, this);
        return;
    }
    if (guards_[0] || guards_[1] || guards_[2]) return;
    for (GameObject* r : reserves_)
        if (LargeHatch* h = dynamic_cast<LargeHatch*>(r))
            h->setControler(RefPtr<IControler>(new Hatch_GenMissileShell(300, 0, true)));
    t->destroy(nullptr, ground_, 1);
    t->kill(nullptr, this);
}

// Keeps up to two eggs alive at a time: a dead one is cleared at the top and replaced in the same
// update. The first comes at count 1 and the second at count 41, but once both have appeared each
// is replaced without a wait.
void Scene3::GenEgg::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    clearIfDead(eggs_[0]);
    clearIfDead(eggs_[1]);
    if (delay_ > 0) {
        --delay_;
    } else {
        ++count_;
        const vek::vector4 p = getPosition();
        if (count_ > 0 && !eggs_[0]) eggs_[0] = spawnMissileEgg(at(p.x + 300.0f, p.y));
        if (count_ > 40 && !eggs_[1]) eggs_[1] = spawnMissileEgg(at(p.x + 300.0f, p.y + 150.0f));
    }
    if (getPosition().y < -250.0f) killSelf();
}

void Scene3::GenHeavyFighter::onUpdate(UpdateMessage* m) {
    SceneActor::onUpdate(m);
    if (delay_ > 0) {
        --delay_;
    } else {
        ++count_;
        // The remainder 1, not 0, makes the first fighter come at count 1; the next follow at 271,
        // 541 and so on, until the y check stops them.
        if (count_ % 270 == 1) {
            const vek::vector4 p = getPosition();
            HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Turns1()));
            h->setPosition(at(p.x - 300.0f, p.y));
        }
    }
    if (getPosition().y < -400.0f) killSelf();
}

Scene3::HeavyFighter_Turns1::HeavyFighter_Turns1()
    : HeavyFighter_Turns({vek::vector4(1.0f, 0.0f, 0.0f, 1.0f), 2.0f,
                          {TurnRange::fly(1, 149), TurnRange::turn(150, 239, 90.0f), TurnRange::fly(240, 439),
                           TurnRange::turn(440, 529, 90.0f, 90.0f), TurnRange::fly(530, 679)},
                          680}) {}

PillerBlock* Scene3::spawnPillerBlock(const vek::vector4& p, const vek::Box& box, float life) {
    PillerBlock* b = new PillerBlock();
    b->setPosition(p);
    b->setBox(box);
    b->setLife(life);
    b->setBound(kFallBound);
    return b;
}

DynamicGround* Scene3::spawnDynamicGround(const vek::vector4& p, const vek::Box& box) {
    DynamicGround* g = new DynamicGround();
    g->setPosition(p);
    g->setBox(box);
    g->setBound(kFallBound);
    return g;
}

namespace {
enum { S3_VH = 1, S3_V, S3_ZAB, S3_EGG, S3_ACT3, S3_HEAVY };
const R kScene3A[] = {
    {R::GROUND, 500, 0, {0, -500, -35, 150, -350, 35}, {}, {}},
    {R::GROUND, 500, 0, {0, -50, -25, 150, 50, 25}, {}, {}},
    {R::T1_HATCH, 75, -50, {0, -1}, {200, 1, 300, 60}, {2}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {3, 2}},
    {R::DYNAMIC_GROUND, 500, 0, {1, 50, -35, 149, 195, 35}, {}, {}},
    {R::DYNAMIC_GROUND, 500, 0, {1, 195, -30, 40, 305, 30}, {}, {}},
    {R::T1_HATCH, 40, 250, {1, 0}, {300, 1, 900, 60}, {6}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {7, 6}},
    {R::DYNAMIC_GROUND, 500, 0, {1, 305, -35, 149, 420, 35}, {}, {}},
    {R::GROUND, 500, 0, {150, -100, -35, 250, 200, 35}, {}, {}},
    {R::T1_HATCH, 250, 10, {1, 0}, {200, 1, 1100, 60}, {10}},
    {R::GROUND, 500, 0, {150, -500, -35, 250, -200, 35}, {}, {}},
    {R::T1_HATCH, 250, -310, {1, 0}, {200, 0, 1100, 60}, {12}},
    {R::CUSTOM, 850, -150, {}, {S3_VH}, {}},
    {R::GROUND, 750, 0, {0, -500, -35, 800, -400, 35}, {}, {}},
    {R::TURRET, 250, -400, {0, 1}, {0, 0, 1450}, {15}},
    {R::TURRET, 350, -400, {0, 1}, {0, 0, 1500}, {15}},
    {R::GROUND, 750, 0, {420, -400, -25, 650, -330, 30}, {}, {}},
    {R::SHELL_HATCH, 480, -330, {0, 1}, {300, 1, 1500}, {18}},
    {R::T1_HATCH, 590, -330, {0, 1}, {180, 0, 1500, 130}, {18}},
    {R::GROUND, 750, 0, {420, 130, -25, 650, 200, 30}, {}, {}},
    {R::SHELL_HATCH, 480, 130, {0, -1}, {300, 1, 1500}, {21}},
    {R::T1_HATCH, 590, 130, {0, -1}, {180, 1, 1565, 130}, {21}},
    {R::CUSTOM, 850, 0, {}, {S3_ZAB, 1}, {23}},
    {R::GROUND, 750, 0, {420, -400, -35, 650, 200, -25}, {}, {}},
    {R::GROUND, 750, 0, {0, -50, -35, 200, 200, -25}, {}, {}},
    {R::GROUND, 750, 0, {0, -400, -35, 420, -250, -25}, {}, {}},
    {R::GROUND, 750, 0, {650, -400, -35, 800, 250, 35}, {}, {}},
    {R::GROUND, 750, 0, {-100, 200, -40, 150, 300, 40}, {}, {}},
    {R::GROUND, 750, 0, {420, 200, -40, 800, 300, 40}, {}, {}},
    {R::GROUND, 750, 0, {150, 205, -15, 420, 295, 15}, {}, {}},
    {R::TURRET, 300, 205, {0, -1}, {0, 0, 1550}, {31}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {32, 31}},
    {R::GROUND, 750, 0, {150, 230, -35, 420, 550, -25}, {}, {}},
    {R::GROUND, 750, 0, {630, 300, -35, 800, 820, -26}, {}, {}},
    {R::CUSTOM, 1480, 500, {}, {S3_EGG}, {}},
    {R::GROUND, 750, 0, {-200, 550, -35, 430, 600, 35}, {}, {}},
    {R::SHELL_HATCH, 40, 560, {0, -1}, {300, 1, 2600}, {37}},
    {R::SHELL_HATCH, 150, 560, {0, -1}, {300, 1, 2700}, {37}},
    {R::SHELL_HATCH, 260, 560, {0, -1}, {300, 1, 2800}, {37}},
    {R::SHELL_HATCH, 370, 560, {0, -1}, {300, 1, 2900}, {37}},
    {R::CUSTOM, 700, 425, {}, {S3_ZAB, 2}, {41}},
    {R::GROUND, 750, 0, {-200, 600, -30, 250, 820, 30}, {}, {}},
    {R::GROUND_IN_GROUP, 750, 0, {250, 600, -15, 370, 820, 26}, {}, {43}},
    {R::LARGE_HATCH, 250, 655, {1, 0}, {}, {43}},
    {R::LARGE_HATCH, 250, 765, {1, 0}, {}, {43}},
    {R::BOLT_HATCH, 370, 640, {1, 0}, {0, 0, 4000}, {44}},
    {R::BOLT_HATCH, 370, 710, {1, 0}, {0, 0, 4030}, {44}},
    {R::BOLT_HATCH, 370, 780, {1, 0}, {0, 0, 4060}, {44}},
    {R::CUSTOM, 0, 0, {}, {S3_ACT3}, {45, 46, 47, 48, 49, 44}},
    {R::GROUND, 750, 0, {-200, 820, -35, 350, 870, 35}, {}, {}},
    {R::CUSTOM, 1280, 400, {}, {S3_V, 1}, {}},
    {R::GROUND, 750, 0, {630, 820, -35, 800, 870, 35}, {}, {}},
    {R::GROUND, 750, 0, {700, 870, -35, 800, 1120, 35}, {}, {}},
    {R::GROUND, 750, 0, {350, 825, -15, 630, 865, 15}, {}, {}},
    {R::TURRET, 530, 825, {0, -1}, {0, 0, 3900}, {55}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {56, 55}},
};
// Written in the same coordinates as kScene3A, some of whose walls end at y 870, where this
// table's first grounds begin. The parts meet because build() adds the scroll made so far. Refs
// start again at 1 here, since build() empties built_; a row cannot name an object of the first
// table.
const R kScene3B[] = {
    {R::CUSTOM, 1000, 970, {}, {S3_V, 2}, {}},
    {R::GROUND, 750, 870, {0, 0, -35, 150, 400, -25}, {}, {}},
    {R::GROUND, 750, 870, {350, -20, -35, 800, 250, -25}, {}, {}},
    {R::CUSTOM, 750, 1020, {}, {S3_HEAVY}, {}},
    {R::GROUND, 750, 870, {350, 250, -35, 800, 400, 35}, {}, {}},
    {R::SHELL_HATCH, 410, 260, {0, -1}, {300, 1, 500}, {5}},
    {R::SHELL_HATCH, 520, 260, {0, -1}, {300, 1, 600}, {5}},
    {R::SHELL_HATCH, 630, 260, {0, -1}, {300, 1, 700}, {5}},
    {R::CUSTOM, 1410, 995, {}, {S3_ZAB, 3}, {8}},
    {R::GROUND, 750, 870, {355, 400, -15, 395, 700, 15}, {}, {}},
    {R::TURRET, 355, 550, {-1, 0}, {0, 0, 1400}, {10}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {11, 10}},
    {R::CUSTOM, 1150, 1420, {}, {S3_ZAB, 4}, {10}},
    {R::GROUND, 750, 870, {700, 400, -30, 800, 700, 30}, {}, {}},
    {R::GROUND, 750, 870, {0, 400, -35, 150, 700, -25}, {}, {}},
    {R::GROUND, 750, 870, {350, 400, -35, 500, 700, -25}, {}, {}},
    {R::GROUND, 750, 1570, {350, 0, -35, 550, 50, 35}, {}, {}},
    {R::GROUND, 750, 1570, {650, 0, -35, 800, 50, 35}, {}, {}},
    {R::GROUND, 750, 1570, {650, 50, -30, 800, 300, 30}, {}, {}},
    {R::GROUND, 750, 1570, {155, 50, -15, 400, 150, 15}, {}, {}},
    {R::TURRET, 400, 100, {1, 0}, {0, 0, 9900}, {20}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {21, 20}},
    {R::PILLAR, 750, 1570, {500, 50, -30, 550, 150, 30}, {40}, {}},
    {R::DYNAMIC_GROUND, 750, 1570, {351, 151, -30, 400, 300, 30}, {}, {}},
    {R::DYNAMIC_GROUND, 750, 1570, {401, 151, -30, 649, 300, 30}, {}, {}},
    {R::SHELL_HATCH, 470, 300, {0, 1}, {300, 1, 3200}, {25}},
    {R::SHELL_HATCH, 580, 300, {0, 1}, {300, 1, 3350}, {25}},
    {R::GROUND, 750, 1570, {-200, 0, -35, 150, 50, 35}, {}, {}},
    {R::GROUND, 750, 1570, {150, 200, -15, 350, 350, 15}, {}, {}},
    {R::TURRET, 250, 200, {0, -1}, {0, 0, 9900}, {29}},
    {R::DESTROY_LINK, 0, 0, {}, {}, {30, 29}},
    {R::GROUND, 750, 1570, {-200, 50, -30, 90, 250, 30}, {}, {}},
    {R::BOLT_HATCH, 90, 90, {1, 0}, {0, 0, 3100}, {32}},
    {R::BOLT_HATCH, 90, 150, {1, 0}, {0, 0, 3100}, {32}},
    {R::BOLT_HATCH, 90, 210, {1, 0}, {0, 0, 3100}, {32}},
    {R::GROUND, 750, 1570, {-200, 250, -30, 150, 350, 30}, {}, {}},
    {R::GROUND, 750, 1570, {-200, 350, -35, 350, 400, 35}, {}, {}},
};
} // namespace

Scene3::Scene3() = default;

GameObject* Scene3::custom(const Row& r, const vek::vector4& p) {
    const vek::Box box(vek::vector4(r.v[0], r.v[1], r.v[2]), vek::vector4(r.v[3], r.v[4], r.v[5]));
    // DYNAMIC_GROUND and PILLAR have to be dealt with before the switch, because their p[0] is no
    // selector: a pillar's 40 is its life, and a dynamic ground leaves it at 0.
    if (r.kind == Row::DYNAMIC_GROUND) return spawnDynamicGround(p, box);
    if (r.kind == Row::PILLAR) return spawnPillerBlock(p, box, static_cast<float>(r.p[0]));
    switch (r.p[0]) {
    case S3_VH: {
        VHElevator* e = new VHElevator();
        e->setPosition(p);
        e->setBound(vek::Box(vek::vector4(-1000.0f, -10000.0f, -1000.0f), vek::vector4(3000.0f, 1000.0f, 1000.0f)));
        elevators_[0] = e;
        return e;
    }
    case S3_V: {
        VElevator* e = new VElevator();
        e->setPosition(p);
        e->setBound(kElevatorBound);
        if (SmallGear* g = e->getGear()) {
            g->setPosition(at(0.0f, 35.0f));
            g->mode = IGear::POSITIVE_ONLY;
        }
        elevators_[r.p[1]] = e;
        return e;
    }
    case S3_ZAB: return new GenZab(p, r.p[1], ref(r, 0));
    case S3_EGG: return new GenEgg(p);
    case S3_ACT3: return new Act3(ref(r, 0), ref(r, 1), ref(r, 2), ref(r, 3), ref(r, 4), ref(r, 5));
    case S3_HEAVY: return new GenHeavyFighter(p);
    }
    return nullptr;
}

void Scene3::progress(int32_t f) {
    measure();
    // Turns the scroll from leftward to downward. From -0.5, x shrinks by 2.5 percent per update
    // and falls to 0.01 after about 155 of them; only then does y start to move. State 1 alone
    // does this, so the speed reached is kept once the second table is built.
    if (state_ == 1 && scrollPosition_.x < -1045.0f) {
        vek::vector4 s = scrollStep;
        if (std::fabs(s.x) > 0.01f) {
            s.x *= 0.975f;
        } else {
            s.x = 0.0f;
            // y closes one hundredth of the gap to -0.4 each time, from 0 first to -0.004 and then
            // to -0.00796, so it nears the final speed without a jump.
            if (s.y > -0.4f) s.y = s.y + 0.01f * (-0.4f - s.y);
        }
        setScroll(s.x, s.y, s.z);
    }
    // Slot 0 holds an elevator with two gears, slots 1 and 2 plain ones. The second table fills
    // slot 2, so the arrow for e3 depends on that table being built by f = 4600.
    VHElevator* e1 = dynamic_cast<VHElevator*>(elevators_[0]);
    VElevator* e2 = dynamic_cast<VElevator*>(elevators_[1]);
    VElevator* e3 = dynamic_cast<VElevator*>(elevators_[2]);
    if (f == 940 && e1) arrowOn(e1->getHorizontalGear(), -30.0f, 30.0f, 270.0f, 300);
    if (f == 2000 && e1) arrowOn(e1->getVerticalGear(), 30.0f, -30.0f, 0.0f, 180);
    if (f == 3100 && e2) arrowOn(e2->getGear(), 30.0f, -40.0f, 0.0f, 300);
    if (f == 4600 && e3) arrowOn(e3->getGear(), 30.0f, -40.0f, 0.0f, 300);
    if (f == 5900) spawnArrow(at(260.0f, 260.0f), 480, 90.0f, 0.5f, 1);
    if (state_ == 0) {
        build(kScene3A, rowCount(kScene3A), scrollPosition_);
        state_ = 1;
    } else if (state_ == 1 && scrollPosition_.y < -500.0f) {
        state_ = 2;
        build(kScene3B, rowCount(kScene3B), scrollPosition_);
    } else if (state_ == 2 && scrollPosition_.y < -1800.0f) {
        end();
    }
}

// ---- Scene4

Scene4::Scene4() { setScroll(0.0f, -0.4f, 0.0f); }

void Scene4::progress(int32_t f) {
    scrollPosition_.x += scrollStep.x;
    scrollPosition_.y += scrollStep.y;
    scrollPosition_.z += scrollStep.z;
    // New objects come in only until 800 units of scroll, 2000 updates at 0.4. The last 300 units,
    // some 750 updates, run out with what is left.
    if (scrollPosition_.y > -800.0f) {
        if (f % 200 == 0) {
            // The draws are taken first, y before x, so their order does not hang on how the call
            // evaluates its arguments. With draws from 0 to 1, x spans -350 to 350 and y 420 to
            // 480.
            const float d1 = stageRandom(random), d2 = stageRandom(random);
            spawnMediumBlock(at((2.0f * d2 - 1.0f) * 350.0f, (2.0f * d1 - 1.0f) * 30.0f + 450.0f));
        }
        for (int i = 0; i < 2; ++i) {
            // A dead ship starts a pause of 150, which already loses one in this same pass; the
            // slot is refilled 150 updates after the loss was seen. The continue keeps a slot from
            // spawning while it waits.
            if (ships_[i] && ships_[i]->isDead()) {
                ships_[i] = nullptr;
                pauses_[i] = 150;
            }
            if (pauses_[i] > 0) {
                --pauses_[i];
                continue;
            }
            if (ships_[i]) continue;
            const bool right = i == 0;
            // The slots alternate in opposite phase. At a count of 0, slot 0 on the right gives
            // true == true, a carrier, and slot 1 on the left gives true == false, a Turtle; at a
            // count of 1 the two kinds swap sides.
            const bool carrier = (counts_[i] % 2 == 0) == right;
            const vek::vector4 p = at(right ? 610.0f : -610.0f, 300.0f);
            GameObject* ship;
            if (carrier) {
                LargeCarrier* c = new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenMissileShell(right)));
                c->setPosition(p);
                ship = c;
            } else {
                Turtle* t = new Turtle(RefPtr<IControler>(new Turtle_Sliding(right)));
                t->setPosition(p);
                ship = t;
            }
            ++counts_[i];
            ships_[i] = ship;
        }
    }
    if (scrollPosition_.y < -1100.0f) end();
}

} // namespace stage4
} // namespace strivalon
