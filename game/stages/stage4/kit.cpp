/*
 * Places the objects of stage 4 from tables of rows and holds the helpers its scenes share.
 * Scene::build walks a table in order, makes each row's object through a spawn function or
 * custom(), and stores it in built_, where later rows look it up through ref() as a parent, a
 * group giver or a link partner. LeftScrollScene reuses two of the spawn functions with a wider
 * bound and sums the scroll in measure(). The fighter and hatch controllers count updates and act
 * at fixed counts.
 */
#include <cmath>

#include "game/enemies/zab.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/stageeffects.h"
#include "game/stages/stage4/scenes.h"

namespace strivalon {
namespace stage4 {

namespace {
const vek::Box kGroundBound(vek::vector4(-1000.0f, -1500.0f, -1000.0f), vek::vector4(1500.0f, 1500.0f, 1000.0f));
const vek::Box kLeftBound(vek::vector4(-800.0f, -1500.0f, -1000.0f), vek::vector4(3000.0f, 3000.0f, 1000.0f));
const vek::Box kBlockBound(vek::vector4(-1000.0f, -500.0f, -200.0f), vek::vector4(1000.0f, 1000.0f, 200.0f));
const vek::Box kFighterBound(vek::vector4(-600.0f, -2000.0f, -1000.0f), vek::vector4(1000.0f, 2000.0f, 1000.0f));

// The parent goes in first because p and d are measured from it, not from the layer. When the
// parent is a Solid, h also joins its group; otherwise h keeps the group it was made with.
template <class H>
H* mount(GameObject* parent, H* h, const vek::vector4& p, const vek::vector4& d) {
    h->setParent(parent);
    if (Solid* s = toSolid(parent)) h->setGroup(s->getGroup());
    h->setPosition(p);
    h->setDirection(d);
    return h;
}

template <class G>
G* onScrolledLayer(G* g, const vek::vector4& p) {
    g->setParent(new ScrolledLayer());
    g->setPosition(p);
    return g;
}

vek::Box corners(const float (&b)[6]) {
    return vek::Box(vek::vector4(b[0], b[1], b[2]), vek::vector4(b[3], b[4], b[5]));
}
} // namespace

// ---- actors and controllers

void SceneActor::onUpdate(UpdateMessage* m) {
    ScrolledActor::onUpdate(m);
    followScroll();
}

void SceneActor::killSelf() {
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

// Builds a path of straight, 90 degree turn, straight, with half of distance as the start of the
// turn in updates. A distance of 175 gives n = 87: fly 1 to 86, turn 87 to 107, fly 108 to 456,
// and 457 as the last field.
Fighter_Turns1::Fighter_Turns1(float distance, bool mirror) {
    const int32_t n = static_cast<int32_t>(distance * 0.5f);
    program_ = {vek::vector4(0.0f, 0.0f, 0.0f, 1.0f), 2.0f,
                {TurnRange::fly(1, n - 1), TurnRange::turn(n, n + 20, mirror ? -90.0f : 90.0f, 0.0f, 20),
                 TurnRange::fly(n + 21, n + 369)},
                n + 370};
}

void Fighter_Turns1::onConstruct(ConstructMessage*) { startDirection_ = getDirection(); }

void Fighter_Turns1::onUpdate(UpdateMessage*) {
    ++count_;
    stepTurns(*this, program_, count_, startDirection_);
}

// After the delay, count_ times a single cycle: open at 0, launch on multiples of interval_ from
// 51 to 1350, close at 1400. An interval of 120 launches at 120, 240 and so on to 1320, eleven
// fighters in all. interval_ must not be zero, since it is a divisor.
void Hatch_GenFighterT1::onUpdate(UpdateMessage*) {
    if (delay_ > 0) {
        --delay_;
        return;
    }
    HatchBase* h = getObject();
    if (count_ == 0) h->open();
    if (count_ > 50 && count_ <= 1350 && count_ % interval_ == 0) launch();
    if (count_ == 1400) h->close();
    ++count_;
}

void Hatch_GenFighterT1::launch() {
    Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Turns1(distance_, mirror_)));
    place(f);
    // Its heading as the hatch's, not turned into the layer.
    f->setDirection(getObject()->getDirection());
}

Fighter* spawnStraightFighter(const vek::vector4& p, const vek::vector4& d) {
    Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Straight(2.5f, true)));
    f->setBound(kFighterBound);
    f->setPosition(p);
    f->setDirection(d);
    return f;
}

Egg* spawnMissileEgg(const vek::vector4& p) {
    Egg* e = new Egg(RefPtr<IControler>(new Egg_Missile(true)));
    e->setPosition(p);
    e->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f, 1.0f));
    return e;
}

// ---- the scene base

StaticGround* Scene::spawnGround(const vek::vector4& p, const vek::Box& box) {
    StaticGround* g = new StaticGround();
    g->setPosition(p);
    g->setBox(box);
    g->setBound(kGroundBound);
    return g;
}

SmallHatch* Scene::spawnSmallHatch(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                   RefPtr<IControler> c) {
    return mount(parent, new SmallHatch(c), p, d);
}

LargeHatch* Scene::spawnLargeHatch(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                   RefPtr<IControler> c) {
    return mount(parent, new LargeHatch(c), p, d);
}

LaserTurret* Scene::spawnLaserTurret(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                     int32_t delay) {
    return mount(parent, new LaserTurret(RefPtr<IControler>(new LaserTurret_Normal(delay))), p, d);
}

SmallGear* Scene::spawnSmallGear(const vek::vector4& p) { return onScrolledLayer(new SmallGear(), p); }

LargeGear* Scene::spawnLargeGear(const vek::vector4& p) { return onScrolledLayer(new LargeGear(), p); }

LaserGear* Scene::spawnLaserGear(const vek::vector4& p, int32_t value) {
    return onScrolledLayer(new LaserGear(value), p);
}

MediumBlock* Scene::spawnMediumBlock(const vek::vector4& p) {
    // The draws stand in separate initialisers so that their order is fixed; as arguments of one
    // call they could be evaluated in another order. A d1 of 0.75 gives a sideways speed of 0.5.
    const float d1 = stageRandom(random), d2 = stageRandom(random), d3 = stageRandom(random),
                d4 = stageRandom(random);
    MediumBlock* b = new MediumBlock();
    b->setBound(kBlockBound);
    b->setPosition(p);
    b->setVel(vek::vector4(2.0f * d1 - 1.0f, -1.0f, 0.0f, 0.0f));
    b->setAccel(vek::vector4(0.0f, -0.02f, 0.0f, 0.0f));
    b->setAxis(vek::vector4(2.0f * d4 - 1.0f, 2.0f * d3 - 1.0f, 2.0f * d2 - 1.0f, 0.0f).normalized());
    return b;
}

// Rows are numbered from 1 in the refs, and a row can name only rows above it, since built_ grows
// as the loop runs. built_ is emptied first, which lets a second table number its rows from its
// own start. A row that yields no object still adds a null entry, keeping the numbers in step.
void Scene::build(const Row* rows, size_t n, const vek::vector4& offset) {
    built_.clear();
    for (size_t i = 0; i < n; ++i) {
        const Row& r = rows[i];
        // p is the row's place in the layer, shifted by offset; q is the same pair unshifted, for
        // children placed from their parent. v holds a direction in hatch and turret rows but box
        // corners in ground rows, where d goes unused.
        const vek::vector4 p(offset.x + r.x, offset.y + r.y, offset.z, 1.0f);
        const vek::vector4 q(r.x, r.y, 0.0f, 1.0f), d(r.v[0], r.v[1], 0.0f, 1.0f);
        GameObject* on = ref(r, 0);
        GameObject* o = nullptr;
        switch (r.kind) {
        case Row::GROUND: o = spawnGround(p, corners(r.v)); break;
        case Row::GROUND_IN_GROUP: {
            StaticGround* g = spawnGround(p, corners(r.v));
            if (Solid* s = toSolid(on)) g->setGroup(s->getGroup());
            o = g;
            break;
        }
        case Row::DYNAMIC_GROUND:
        case Row::PILLAR: o = custom(r, p); break;
        case Row::SMALL_GEAR: o = spawnSmallGear(p); break;
        case Row::LARGE_GEAR: o = spawnLargeGear(p); break;
        case Row::LASER_GEAR: o = spawnLaserGear(p, r.p[0]); break;
        case Row::SMALL_HATCH: o = spawnSmallHatch(on, q, d, RefPtr<IControler>()); break;
        case Row::BOLT_HATCH: o = spawnSmallHatch(on, q, d, RefPtr<IControler>(new Hatch_Bolt(r.p[2]))); break;
        case Row::LASER_HATCH: o = spawnSmallHatch(on, q, d, RefPtr<IControler>(new Hatch_Laser(r.p[2]))); break;
        case Row::LARGE_HATCH: o = spawnLargeHatch(on, q, d, RefPtr<IControler>()); break;
        case Row::T1_HATCH:
            o = spawnLargeHatch(on, q, d,
                                RefPtr<IControler>(new Hatch_GenFighterT1(static_cast<float>(r.p[0]), r.p[1] != 0,
                                                                          r.p[2], r.p[3])));
            break;
        case Row::SHELL_HATCH:
            o = spawnLargeHatch(on, q, d, RefPtr<IControler>(new Hatch_GenMissileShell(r.p[0], r.p[2], r.p[1] != 0)));
            break;
        case Row::TURRET: o = spawnLaserTurret(on, q, d, r.p[2]); break;
        case Row::DESTROY_LINK: o = new DestroyLinkage(on, ref(r, 1)); break;
        case Row::CUSTOM: o = custom(r, p); break;
        }
        built_.push_back(o);
    }
}

// ---- the left scroll

LeftScrollScene::LeftScrollScene() {
    setScroll(-0.5f, 0.0f, 0.0f);
    if (IGame* g = getGame()) g->setCameraRange(50.0f, 100.0f, -50.0f, -100.0f);
}

// The base version has already set kGroundBound, so the second setBound must come after it to win.
// Its x limit is 3000 instead of 1500, and Scene2 has ground at 1600.
StaticGround* LeftScrollScene::spawnGround(const vek::vector4& p, const vek::Box& box) {
    StaticGround* g = Scene::spawnGround(p, box);
    g->setBound(kLeftBound);
    return g;
}

LaserTurret* LeftScrollScene::spawnLaserTurret(GameObject* parent, const vek::vector4& p, const vek::vector4& d,
                                               int32_t delay) {
    LaserTurret* t = Scene::spawnLaserTurret(parent, p, d, delay);
    t->setBound(kLeftBound);
    return t;
}

// Adds one update's scroll step, so progress() must call it once per update, before it compares
// scrollPosition_ with a limit or uses an elevator pointer.
void LeftScrollScene::measure() {
    scrollPosition_.x += scrollStep.x;
    scrollPosition_.y += scrollStep.y;
    scrollPosition_.z += scrollStep.z;
    // The scene only reads what still lives.
    for (Elevator*& e : elevators_)
        if (e && e->isDead()) e = nullptr;
}

void LeftScrollScene::arrowOn(GameObject* o, float dx, float dy, float angle, uint32_t lifetime) {
    if (!o || o->isDead()) return;
    spawnArrowAt(o, vek::vector4(dx, dy, 0.0f, 1.0f), angle, lifetime);
}

} // namespace stage4
} // namespace strivalon
