/*
 * Runs four scrolling scenes whose progress takes the frame number and turns it into spawns,
 * scroll changes and the scene's end. Loose enemies are timed by frame or by scrolled distance,
 * while terrain is built from row tables by buildChunk once the distance passes a mark, so Scene2,
 * Scene3 and Scene4 add up the scroll before they test it. Long-lived enemies and pillars sit in
 * slots that are cleared of dead objects first and tested afterwards, so that a lost enemy can be
 * replaced and a lost pillar gets no arrow.
 */
#include "game/stages/stage3/scenes.h"

#include <algorithm>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/enemy.h"
#include "game/objects/objectarrays.h"
#include "game/objects/stageeffects.h"
#include "vek/matrix.h"

namespace strivalon {
namespace stage3 {

namespace {
vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }
vek::vector4 dir(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }
// Draws come from the one shared random, so adding, dropping or reordering a draw changes the
// numbers that later spawns receive.
float unit() { return stageRandom(random); }

const vek::Box kBlockBound(vek::vector4(-1000.0f, -500.0f, -200.0f), vek::vector4(1000.0f, 1000.0f, 200.0f));
// Reaches far lower than kBlockBound because terrain is built well ahead of the scroll: the floor
// of Scene2's first chunk is placed near y -1150, which a lower limit of -500 would leave outside.
const vek::Box kTerrainBound(vek::vector4(-1000.0f, -1500.0f, -1000.0f), vek::vector4(1000.0f, 1000.0f, 1000.0f));

// Returns the concrete type it was given, so that callers can go on to setLife, setBound or
// setAccelScale without a cast.
template <class G>
G* placeGround(Scene& s, G* g, const vek::vector4& p, const vek::Box& box) {
    s.parented(g);
    g->setPosition(p);
    g->setBox(box);
    return g;
}

template <class E>
E* placeHeaded(Scene& s, E* e, const vek::vector4& p, const vek::vector4& d) {
    s.parented(e);
    e->setPosition(p);
    e->setDirection(d);
    return e;
}

template <class B>
B* dropBlock(B* block, const vek::vector4& p) {
    // Named draws keep a fixed order; written as arguments of the call below, they could be
    // evaluated in any order. A draw of 0.25 becomes 2 * 0.25 - 1 = -0.5, so sideways speed and
    // spin can go either way while the fall starts at -1.
    const float u1 = unit(), u2 = unit(), u3 = unit(), u4 = unit();
    launchBlock(block, p, vek::vector4(2.0f * u1 - 1.0f, -1.0f, 0.0f, 0.0f), vek::vector4(0.0f, -0.02f, 0.0f, 0.0f),
                vek::vector4(2.0f * u4 - 1.0f, 2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, 0.0f));
    block->setBound(kBlockBound);
    return block;
}

// The hatch rule: under the ground, in its group when it is a solid.
template <class H>
H* fixHatch(GameObject* ground, H* h, const vek::vector4& q, const vek::vector4& d) {
    // With the ground as parent, q and d are given relative to the ground and not to the scene,
    // which is why hatch rows carry small local positions.
    h->setParent(ground);
    // Grounds that toSolid does not recognise leave the hatch with the group it was made with.
    if (Solid* s = toSolid(ground)) h->setGroup(s->getGroup());
    h->setPosition(q);
    h->setDirection(d);
    return h;
}

// The six numbers are the low corner x, y, z and then the high corner x, y, z.
vek::Box corners(const float (&b)[6]) {
    return vek::Box(vek::vector4(b[0], b[1], b[2]), vek::vector4(b[3], b[4], b[5]));
}
} // namespace

// ---- scene base

Scene::Scene() : layer_(new RotLayer()) { layer_->retain(); }

// Gives back the reference that the constructor took with retain. Clearing the pointer keeps a
// second call from releasing the layer twice, and the base class runs last.
void Scene::onKill(KillMessage* m) {
    if (layer_) layer_->release();
    layer_ = nullptr;
    SceneBase::onKill(m);
}

// Does nothing when the calling thread has no IThreadSpecificMethod to carry out the kill.
void Scene::killObject(GameObject* o) {
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, o);
}

PillerBlock* Scene::spawnPillerBlock(const vek::vector4& p, const vek::Box& box, float life) {
    PillerBlock* b = placeGround(*this, new PillerBlock(), p, box);
    b->setLife(life);
    b->setBound(kTerrainBound);
    return b;
}

DynamicGround* Scene::spawnDynamicGround(const vek::vector4& p, const vek::Box& box) {
    DynamicGround* g = placeGround(*this, new DynamicGround(), p, box);
    g->setBound(kTerrainBound);
    return g;
}

StaticGround* Scene::spawnStaticGround(const vek::vector4& p, const vek::Box& box) {
    StaticGround* g = placeGround(*this, new StaticGround(), p, box);
    g->setBound(kTerrainBound);
    return g;
}

CoverGround* Scene::spawnCoverGround(const vek::vector4& p, const vek::Box& box) {
    CoverGround* g = placeGround(*this, new CoverGround(), p, box);
    g->setBound(kTerrainBound);
    return g;
}

Egg* Scene::spawnEggMine(const vek::vector4& p, const vek::vector4& d, bool follow) {
    return placeHeaded(*this, new Egg(RefPtr<IControler>(new Egg_Mine(follow))), p, d);
}

Egg* Scene::spawnEggMissile(const vek::vector4& p, const vek::vector4& d, bool follow) {
    return placeHeaded(*this, new Egg(RefPtr<IControler>(new Egg_Missile(follow))), p, d);
}

Fighter* Scene::spawnFighterStraight(const vek::vector4& p, const vek::vector4& d, float speed) {
    return placeHeaded(*this, new Fighter(RefPtr<IControler>(new Fighter_Straight(speed, false))), p, d);
}

MediumBlock* Scene::spawnMediumBlock(const vek::vector4& p) { return dropBlock(new MediumBlock(), p); }

LargeBlock* Scene::spawnLargeBlock(const vek::vector4& p) { return dropBlock(new LargeBlock(), p); }

Fighter* spawnFighterStraight2(Scene& scene, const vek::vector4& p, const vek::vector4& d) {
    return placeHeaded(scene, new Fighter(RefPtr<IControler>(new Fighter_Straight2(2.0f, false))), p, d);
}

HeavyFighter* spawnHeavyFighterPutMines(Scene& scene, const vek::vector4& p, const vek::vector4& d) {
    return placeHeaded(scene, new HeavyFighter(RefPtr<IControler>(new HeavyFighter_PutMines())), p, d);
}

SmallHatch* spawnHatchBolt(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay) {
    return fixHatch(ground, new SmallHatch(RefPtr<IControler>(new Hatch_Bolt(delay))), q, d);
}

SmallHatch* spawnHatchLaser(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay) {
    return fixHatch(ground, new SmallHatch(RefPtr<IControler>(new Hatch_Laser(delay))), q, d);
}

LargeHatch* spawnHatchRushFighter(GameObject* ground, const vek::vector4& q, const vek::vector4& d, int32_t delay) {
    return fixHatch(ground, new LargeHatch(RefPtr<IControler>(new Hatch_GenRushFighter(true, delay))), q, d);
}

// Makes the objects of one table in row order. Ground rows set the current ground, and hatch rows
// attach to whichever ground came last, so a hatch must follow its own ground and moving a row can
// move hatches to another piece. Two fields change meaning with the kind: n is a pillar's life or
// a hatch's delay, and the first two numbers of box are a hatch's direction. Either output pointer
// may be null when the caller does not track those pieces.
void Scene::buildChunk(const ChunkRow* rows, size_t n, const vek::vector4& offset, PillerBlock** pillars,
                       StaticGround** floor) {
    GameObject* ground = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const ChunkRow& r = rows[i];
        // Rows marked rel are shifted by the scroll so far, the others stand at their plain
        // coordinates. With offset y 500, a rel row at -1100 is built at -600.
        const vek::vector4 p = r.rel ? at(offset.x + r.x, offset.y + r.y) : at(r.x, r.y);
        // The hatch position leaves out the offset even for a rel row, since the parent ground
        // already carries it.
        const vek::vector4 q = at(r.x, r.y), d = dir(r.box[0], r.box[1]);
        const int32_t delay = static_cast<int32_t>(r.n);
        switch (r.kind) {
        case ChunkRow::DYNAMIC: ground = spawnDynamicGround(p, corners(r.box)); break;
        case ChunkRow::COVER: ground = spawnCoverGround(p, corners(r.box)); break;
        case ChunkRow::STATIC: {
            StaticGround* g = spawnStaticGround(p, corners(r.box));
            // Slot -2 marks the floor the caller will want to kill later; other static rows are
            // not reported back.
            if (r.slot == -2 && floor) *floor = g;
            ground = g;
            break;
        }
        case ChunkRow::PILLAR: {
            PillerBlock* b = spawnPillerBlock(p, corners(r.box), r.n);
            // The slot is used as an index with no upper check, so a table's slots must fit the
            // array passed in. Slot -1 means that nobody tracks the pillar.
            if (r.slot >= 0 && pillars) pillars[r.slot] = b;
            ground = b;
            break;
        }
        case ChunkRow::COLUMN: {
            // A column ignores its row's box, which the tables leave empty, and is a cube of side
            // 60. Rows spaced 60 apart therefore stack without gaps.
            DynamicGround* g = spawnDynamicGround(p, vek::Box(vek::vector4(0.0f, 0.0f, -30.0f), vek::vector4(60.0f, 60.0f, 30.0f)));
            g->setAccelScale(0.5f);
            // Must come after spawnDynamicGround, which has already set the wider terrain bound.
            g->setBound(vek::Box(vek::vector4(-1000.0f, -800.0f, -1000.0f), vek::vector4(1000.0f, 800.0f, 1000.0f)));
            g->setSlideOnContact(true);
            ground = g;
            break;
        }
        case ChunkRow::BOLT: spawnHatchBolt(ground, q, d, delay); break;
        case ChunkRow::LASER: spawnHatchLaser(ground, q, d, delay); break;
        case ChunkRow::RUSH: spawnHatchRushFighter(ground, q, d, delay); break;
        // These rows pass no delay, so their n has no effect; the kind alone picks the mirrored
        // flight.
        case ChunkRow::FIGHTER_T1:
        case ChunkRow::FIGHTER_T1_MIRRORED:
            Scene3::spawnHatchFighterT1(ground, q, d, r.kind == ChunkRow::FIGHTER_T1_MIRRORED);
            break;
        }
    }
}

// ---- Scene1

Scene1::Scene1() {
    setScroll(0.0f, 0.4f, 0.0f);
    if (IGame* g = getGame()) g->setCameraRange(0.0f, 50.0f, 0.0f, -50.0f);
}

// Two stretches meet at frame 690. Both conditions hold there, but a is 660, which fits none of
// the first stretch's steps, so only the second one spawns on that frame.
void Scene1::progress(int32_t f) {
    const int32_t a = f - 30;
    if (f >= 30 && f <= 690) {
        // The first draw sets the height and the second the side. Heights run from 330 to 390 and
        // sides from -320 to 320.
        if (a % 100 == 0) {
            const float r1 = unit(), r2 = unit();
            spawnMediumBlock(at(320.0f * (2.0f * r2 - 1.0f), 360.0f + 30.0f * (2.0f * r1 - 1.0f)));
        }
        // Every other fighter comes in on the lower row: a = 0 gives y 50, a = 25 gives y -50, and
        // a = 550 is the last.
        if (a % 25 == 0 && a <= 550)
            spawnFighterStraight(at(400.0f, a % 50 == 0 ? 50.0f : -50.0f), dir(-1.0f, 0.0f), 2.5f);
        if (a == 150) {
            spawnEggMine(at(500.0f, 200.0f), dir(-1.0f, 0.0f), false);
            spawnEggMine(at(500.0f, -200.0f), dir(-1.0f, 0.0f), false);
        }
        if (a == 400) {
            spawnEggMine(at(-500.0f, 200.0f), dir(1.0f, 0.0f), false);
            spawnEggMine(at(-500.0f, -200.0f), dir(1.0f, 0.0f), false);
        }
    }
    const int32_t b = f - 690;
    if (f >= 690 && f <= 2390) {
        if (b % 300 == 0 && b < 1300) {
            const float r1 = unit(), r2 = unit();
            spawnMediumBlock(at(320.0f * (2.0f * r2 - 1.0f), 360.0f + 30.0f * (2.0f * r1 - 1.0f)));
        }
        // Mines start on a circle of radius 580 and head for its centre. The angle grows by 37
        // each time, which shares no factor with 360, so the 18 mines, from b = 0 to 1700, all
        // start from different places.
        if (b % 100 == 0) {
            vek::matrix44 m;
            m.rotateZ(37.0f * static_cast<float>(b / 100));
            const vek::vector4 p = vek::matrix44::transform(m, at(580.0f, 0.0f));
            spawnEggMine(p, vek::vector4(-p.x, -p.y, -p.z, 1.0f), false);
        }
        // Dead fighters are dropped before the tests below, so inside its window a lost heavy
        // fighter is replaced in the same frame, and there is at most one per side.
        if (heavyA_ && heavyA_->isDead()) heavyA_ = nullptr;
        if (heavyB_ && heavyB_->isDead()) heavyB_ = nullptr;
        const vek::Box bound(vek::vector4(900.0f, 900.0f, 900.0f));
        if (b >= 200 && b <= 1300 && !heavyA_) {
            heavyA_ = spawnHeavyFighterPutMines(*this, at(-700.0f, -130.0f), dir(1.0f, 0.0f));
            heavyA_->setBound(bound);
        }
        if (b >= 500 && b <= 1600 && !heavyB_) {
            heavyB_ = spawnHeavyFighterPutMines(*this, at(700.0f, 130.0f), dir(-1.0f, 0.0f));
            heavyB_->setBound(bound);
        }
        // The ease gets 1 / 1400 at b = 301 and exactly 1 at b = 1700, the last frame of this
        // stretch. Changing either end of the window means changing the divisor too.
        if (b > 300) turnLayer(90.0f * cosineEase(static_cast<float>(b - 300) / 1400.0f));
    }
    if (f == 2450) end();
}

// ---- Scene2

namespace {
typedef ChunkRow R;
// Columns are kind, rel, x, y, box or direction, n and slot. Heights are chosen so that pieces
// rest on each other: the pillar in slot 3 spans -1000 to -850, from the top of the block at -1100
// to the underside of the slab at -800. Change one height and its neighbours must follow. Slots 0
// to 4 are filled here and the last row is the floor.
const R kScene2Chunk1[] = {
    {R::DYNAMIC, true, 0, -450, {150, -100, -40, 250, 0, 40}, 0, -1},
    {R::DYNAMIC, true, 0, -550, {-100, -50, -40, 470, 0, 40}, 0, -1},
    {R::BOLT, false, 100, 0, {0, 1}, 600, -1},
    {R::BOLT, false, 40, -50, {0, -1}, 1450, -1},
    {R::DYNAMIC, true, 0, -600, {-200, -50, -40, 0, 0, 40}, 0, -1},
    {R::BOLT, false, -150, 0, {0, 1}, 700, -1},
    {R::PILLAR, true, 0, -800, {-40, 0, -30, 0, 150, 30}, 50, 0},
    {R::PILLAR, true, 0, -800, {160, 0, -30, 200, 200, 30}, 50, 1},
    {R::DYNAMIC, false, 0, -650, {-500, -150, -30, -350, 0, 30}, 0, -1},
    {R::BOLT, false, -385, 0, {0, 1}, 2600, -1},
    {R::BOLT, false, -455, 0, {0, 1}, 2600, -1},
    {R::DYNAMIC, false, 0, -800, {-550, -50, -40, -350, 0, 40}, 0, -1},
    {R::DYNAMIC, false, 0, -800, {-349, -50, -40, 199, 0, 40}, 0, -1},
    {R::BOLT, false, -250, 0, {0, 1}, 1200, -1},
    {R::BOLT, false, 120, 0, {0, 1}, 1300, -1},
    {R::BOLT, false, -315, -50, {0, -1}, 2300, -1},
    {R::DYNAMIC, false, 0, -900, {200, 0, -40, 250, 150, 40}, 0, -1},
    {R::DYNAMIC, false, 0, -1000, {150, 0, -40, 250, 100, 40}, 0, -1},
    {R::PILLAR, false, 0, -1100, {180, 0, -30, 220, 100, 30}, 50, 2},
    {R::DYNAMIC, false, 0, -1100, {-200, 0, -40, 0, 100, 40}, 0, -1},
    {R::BOLT, false, 0, 50, {1, 0}, 2100, -1},
    {R::PILLAR, false, 0, -850, {-150, -150, -30, -110, 0, 30}, 50, 3},
    {R::PILLAR, false, 0, -850, {-425, -250, -30, -375, 0, 30}, 50, 4},
    {R::STATIC, false, 0, -1150, {-500, 0, -50, 500, 50, 50}, 0, -2},
};
// Fills slots 5 to 9, leaving those of the first chunk alone because arrows may still ask for
// them. The topmost slabs lie at -1100, the height of the old floor's upper face, so that floor
// has to be gone before these are built.
const R kScene2Chunk2[] = {
    {R::COVER, true, 0, -1100, {-470, -100, -40, -346, 0, 40}, 0, -1},
    {R::DYNAMIC, true, 0, -1100, {-345, -100, -40, -101, 0, 40}, 0, -1},
    {R::DYNAMIC, true, 0, -1100, {-100, -50, -40, 500, 0, 40}, 0, -1},
    {R::PILLAR, true, 0, -1150, {250, -200, -40, 300, 0, 40}, 50, 8},
    {R::PILLAR, true, 0, -1350, {250, -150, -40, 300, 0, 40}, 50, 9},
    {R::DYNAMIC, true, 0, -1200, {-250, -200, -40, -200, 0, 40}, 0, -1},
    {R::LASER, false, -250, -100, {-1, 0}, 1200, -1},
    {R::LASER, false, -250, -165, {-1, 0}, 1200, -1},
    {R::PILLAR, true, 0, -1400, {-250, -100, -30, -210, 0, 30}, 50, 5},
    {R::DYNAMIC, true, 0, -1150, {-100, -100, -30, 100, 0, 30}, 0, -1},
    {R::PILLAR, true, 0, -1250, {-80, -100, -30, -30, 0, 30}, 20, 6},
    {R::PILLAR, true, 0, -1250, {30, -100, -30, 80, 0, 30}, 20, 7},
    {R::COVER, true, 0, -1350, {-199, -50, -40, 150, 0, 40}, 0, -1},
    {R::LASER, false, -120, -50, {0, -1}, 1600, -1},
    {R::LASER, false, 0, -50, {0, -1}, 1700, -1},
    {R::LASER, false, 120, -50, {0, -1}, 1800, -1},
    {R::COVER, true, 0, -1500, {-149, -49, -40, 149, 0, 40}, 0, -1},
    {R::DYNAMIC, true, 0, -1500, {150, -50, -40, 470, 0, 40}, 0, -1},
    {R::DYNAMIC, true, 0, -1500, {-470, -50, -40, -150, 0, 40}, 0, -1},
    {R::STATIC, true, 0, -1550, {-500, -50, -50, 500, 0, 50}, 0, -2},
};
// Two facing walls, each of two pieces that meet exactly: -1550 less a height of 445 is -1995.
// Both sides use the same delays, 1240 to 1640 in steps of 80 going down, so the hatches work in
// opposite pairs.
const R kScene2Chunk3[] = {
    {R::STATIC, true, 0, -1550, {250, -445, -50, 600, 0, 50}, 0, -1},
    {R::RUSH, false, 260, -60, {-1, 0}, 1240, -1},
    {R::RUSH, false, 260, -170, {-1, 0}, 1320, -1},
    {R::RUSH, false, 260, -280, {-1, 0}, 1400, -1},
    {R::RUSH, false, 260, -390, {-1, 0}, 1480, -1},
    {R::STATIC, true, 0, -1995, {250, -350, -50, 600, 0, 50}, 0, -1},
    {R::RUSH, false, 260, -55, {-1, 0}, 1560, -1},
    {R::RUSH, false, 260, -165, {-1, 0}, 1640, -1},
    {R::STATIC, true, 0, -1550, {-600, -445, -50, -250, 0, 50}, 0, -1},
    {R::RUSH, false, -260, -60, {1, 0}, 1240, -1},
    {R::RUSH, false, -260, -170, {1, 0}, 1320, -1},
    {R::RUSH, false, -260, -280, {1, 0}, 1400, -1},
    {R::RUSH, false, -260, -390, {1, 0}, 1480, -1},
    {R::STATIC, true, 0, -1995, {-600, -350, -50, -250, 0, 50}, 0, -1},
    {R::RUSH, false, -260, -55, {1, 0}, 1560, -1},
    {R::RUSH, false, -260, -165, {1, 0}, 1640, -1},
};

// Takes the length from the array type, so a table can gain or lose rows without a count to
// update.
template <size_t N>
constexpr size_t rowCount(const R (&)[N]) { return N; }

// The arrows of Scene2: frame, the pillar slots that must all stand (bits),
// place, angle, size, kind.
struct ArrowRow {
    int32_t frame;
    uint32_t pillars;
    float x, y, angle, size;
    int32_t kind;
};
// Bit i stands for pillars_[i]. The mask 0x3e0 has bits 5 to 9 set, so the arrow at 3100 needs all
// five pillars of the second chunk, while a mask of 0 asks for none.
const ArrowRow kScene2Arrows[] = {
    {1400, 1u << 0, -80, -160, 270, 0.5f, 1},  {1460, 1u << 1, 130, -110, 270, 0.5f, 1},
    {1550, 0, 340, -140, 180, 1, 0},           {2000, 1u << 2, 250, -260, 90, 0.5f, 1},
    {2120, 1u << 3, -100, -75, 90, 0.5f, 1},   {2300, 1u << 4, -370, -55, 90, 0.5f, 1},
    {2800, 0, -400, -120, 225, 1, 0},          {3100, 0x3e0u, -280, -215, 270, 0.5f, 1},
    {3160, 1u << 6, -10, -35, 90, 0.5f, 1},    {3160, 1u << 7, 100, -35, 90, 0.5f, 1},
};
} // namespace

// The starting scroll is read from scrollSpeed_, the same member that progress later slows down,
// so the two cannot disagree.
Scene2::Scene2() {
    setDrift(0.0f, -0.01f, 0.0f);
    setScroll(scrollSpeed_.x, scrollSpeed_.y, scrollSpeed_.z);
    if (IGame* g = getGame()) g->setCameraRange(80.0f, 0.0f, -80.0f, 0.0f);
}

// The order matters: dead eggs, floor and pillars are cleared first, then the distance is updated,
// then events reads both. Chunks come after that, so pillars built in this frame are first seen by
// events in the next.
void Scene2::progress(int32_t f) {
    clearDead(eggs_);
    // Without this, the kill at the next chunk change could be sent to a floor that is already
    // dead.
    if (floorGround_ && floorGround_->isDead()) floorGround_ = nullptr;
    scrollSum_ = scrollSum_ + scrollStep;
    const float d = scrollSum_.y;
    // Every slot is watched from the start: one that is still unwatched
    // would keep a pillar that has gone.
    for (PillerBlock*& w : pillars_)
        if (w && (w->isDead() || w->isDestroyed())) w = nullptr;
    events(f, d);
    if (chunk_ == 0) {
        // The offset is the whole distance since the scene began, so rel rows of all three tables
        // share one coordinate system.
        buildChunk(kScene2Chunk1, rowCount(kScene2Chunk1), at(0.0f, d), pillars_, &floorGround_);
        chunk_ = 1;
    } else if (chunk_ == 1 && d > 500.0f) {
        if (floorGround_) killObject(floorGround_);
        // Cleared before buildChunk, which stores the new floor in this same pointer; clearing it
        // afterwards would lose that floor.
        floorGround_ = nullptr;
        buildChunk(kScene2Chunk2, rowCount(kScene2Chunk2), at(0.0f, d), pillars_, &floorGround_);
        chunk_ = 2;
    } else if (chunk_ == 2 && d > 1000.0f) {
        if (floorGround_) killObject(floorGround_);
        // No row in this table is marked as a floor, so none is asked for and the pointer is
        // simply cleared.
        buildChunk(kScene2Chunk3, rowCount(kScene2Chunk3), at(0.0f, d), pillars_, nullptr);
        floorGround_ = nullptr;
        chunk_ = 3;
    }
    if (f > 4500) {
        // Takes 0.004 off the speed each frame and stops at 0, so the scroll never reverses. The
        // 400 frames from 4501 to 4900 can remove at most 1.6.
        scrollSpeed_.y = std::max(scrollSpeed_.y - 0.004f, 0.0f);
        setScroll(scrollSpeed_.x, scrollSpeed_.y, scrollSpeed_.z);
    }
    // Reaches the end of the ease at frame 4800, which leaves 100 still frames before the scene
    // ends.
    if (f > 4600 && f <= 4800) turnLayer(90.0f * cosineEase(static_cast<float>(f - 4600) / 200.0f));
    if (f == 4900) end();
}

void Scene2::events(int32_t f, float d) {
    // Seven eggs cross from right to left, one every 60 frames: x is 450 at frame 60, 0 at frame
    // 240 and -450 at frame 420.
    if (f % 60 == 0 && f >= 60 && f <= 420)
        spawnEggMissile(at(static_cast<float>(4 - f / 60) * 150.0f, 450.0f), dir(0.0f, -1.0f), false);
    const bool first = f >= 1500 && f <= 2200, second = f >= 3300 && f <= 4000;
    if (first || second) {
        // These are depths in the terrain's own coordinates. With d at 600, a depth of 850 gives y
        // -250, so a replacement egg enters at the same level of the maze however far the scroll
        // has moved.
        const float y0 = first ? 850.0f : 1250.0f, y1 = first ? 1000.0f : 1400.0f;
        // An egg left over from the first window still holds its slot in the second and delays the
        // deeper one until it is gone.
        if (!eggs_[0]) eggs_[0] = spawnEggMissile(at(720.0f, d - y0), dir(-1.0f, 0.0f), true);
        if (!eggs_[1]) eggs_[1] = spawnEggMissile(at(720.0f, d - y1), dir(-1.0f, 0.0f), true);
    }
    // Goes through the whole table with no early exit, because two rows share frame 3160.
    for (const ArrowRow& a : kScene2Arrows) {
        if (a.frame != f) continue;
        // An empty slot counts the same whether its pillar was lost or has not been built, and one
        // missing pillar is enough to leave the arrow out.
        bool standing = true;
        for (int i = 0; i < 10; ++i)
            if ((a.pillars & (1u << i)) && !pillars_[i]) standing = false;
        if (standing) spawnArrow(at(a.x, a.y), 180, a.angle, a.size, a.kind);
    }
}

// ---- Scene3's controllers

namespace {
typedef TurnRange T;
const vek::vector4 kDown(0.0f, -1.0f, 0.0f, 1.0f);
const vek::vector4 kUp(0.0f, 1.0f, 0.0f, 1.0f);
// The ranges must follow each other without a gap, and the closing number is one past the last of
// them: 444 is followed by 445. The 20 given to the turn is its length, 75 to 94 inclusive.
const TurnProgram kFighterTurns1{kUp, 2.0f, {T::fly(1, 74), T::turn(75, 94, 90.0f, 0.0f, 20), T::fly(95, 444)}, 445};
} // namespace

// The second turn is given -90 as well, the angle the first turn has already reached. It brings
// the heading back to 0, so the third turn needs no such value.
Scene3::HeavyFighter_Turns3::HeavyFighter_Turns3()
    : HeavyFighter_Turns({kUp, 2.0f,
                          {T::fly(1, 149), T::turn(150, 239, -90.0f), T::fly(240, 514), T::turn(515, 604, 90.0f, -90.0f),
                           T::fly(605, 704), T::turn(705, 794, -90.0f), T::fly(795, 1194)},
                          1195}) {}

Scene3::HeavyFighter_Turns4::HeavyFighter_Turns4()
    : HeavyFighter_Turns({kDown, 1.5f, {T::fly(1, 332), T::turn(333, 422, 90.0f), T::fly(423, 1222)}, 1223}) {}

Scene4::HeavyFighter_Straight::HeavyFighter_Straight() : HeavyFighter_Turns({kDown, 1.5f, {T::fly(1, 1199)}, 1200}) {}

// startDirection_ keeps the unmirrored heading on purpose. The flip happens in setDirection alone,
// and storing a flipped start would turn a mirrored path over twice.
void Scene3::Fighter_Turns1::onConstruct(ConstructMessage*) {
    setDirection(kUp);
    startDirection_ = kUp;
}

void Scene3::Fighter_Turns1::onUpdate(UpdateMessage*) {
    // Counted before the step, so the first update is frame 1, where the first range of the
    // program begins.
    ++count_;
    stepTurns(*this, kFighterTurns1, count_, startDirection_);
}

// Mirrors the flight top to bottom by negating y only, so an upward start of (0, 1) becomes (0,
// -1) and one turn program serves hatches above and below.
void Scene3::Fighter_Turns1::setDirection(const vek::vector4& d) {
    Fighter_Controler::setDirection(mirror_ ? vek::vector4(d.x, -d.y, d.z, 1.0f) : d);
}

// A delay of n swallows n updates before the hatch's own count starts. Fighters then leave at
// counts 80, 160 and so on up to 1280, 16 in all, since 1360 lies past the limit.
void Scene3::Hatch_GenFighterT1::onUpdate(UpdateMessage*) {
    if (delay_ >= 1) {
        --delay_;
        return;
    }
    if (count_ == 0) open();
    if (count_ > 50 && count_ <= 1350 && count_ % 80 == 0) launch();
    if (count_ == 1400) close();
    // Runs on after closing, so the count does not come back to 0 and the hatch opens only once.
    ++count_;
}

void Scene3::Hatch_GenFighterT1::launch() {
    place(new Fighter(RefPtr<IControler>(new Fighter_Turns1(mirror_))));
}

LargeHatch* Scene3::spawnHatchFighterT1(GameObject* ground, const vek::vector4& q, const vek::vector4& d,
                                        bool mirror) {
    return fixHatch(ground, new LargeHatch(RefPtr<IControler>(new Hatch_GenFighterT1(mirror))), q, d);
}

// ---- Scene3

namespace {
// Not one row here is rel, so the offset passed for this chunk changes nothing. The first and
// third grounds leave a passage from y -250 to 250.
const R kScene3Chunk1[] = {
    {R::STATIC, false, 500, 0, {0, 250, -50, 400, 600, 50}, 0, -1},
    {R::BOLT, false, 50, 250, {0, -1}, 360, -1},
    {R::BOLT, false, 350, 250, {0, -1}, 840, -1},
    {R::STATIC, false, 500, 0, {0, -600, -50, 400, -250, 50}, 0, -1},
    {R::STATIC, false, 700, 0, {0, -100, -40, 200, 100, 40}, 0, -1},
    {R::STATIC, false, 625, 0, {0, -250, -40, 200, -100, 40}, 0, -1},
    {R::BOLT, false, 35, -100, {0, 1}, 360, -1},
    {R::BOLT, false, 200, -140, {1, 0}, 1300, -1},
    {R::BOLT, false, 200, -210, {1, 0}, 1300, -1},
};
// Five columns fill the space between the ground, whose top is at -300, and the block at 0: they
// start at -300 and 5 * 60 = 300 brings the stack up to its underside.
const R kScene3Chunk2[] = {
    {R::STATIC, true, 500, 0, {-100, -600, -50, 300, -300, 50}, 0, -1},
    {R::DYNAMIC, true, 650, 0, {0, 0, -40, 150, 350, 40}, 0, -1},
    {R::COLUMN, true, 695, -300, {}, 0, -1},
    {R::COLUMN, true, 695, -240, {}, 0, -1},
    {R::COLUMN, true, 695, -180, {}, 0, -1},
    {R::COLUMN, true, 695, -120, {}, 0, -1},
    {R::COLUMN, true, 695, -60, {}, 0, -1},
};
// A tower in exact contact: four columns reach from -300 to -60, the block there ends at 90, and
// four more columns carry the next block at 330. The two bolts follow the middle block and so
// belong to it.
const R kScene3Chunk3[] = {
    {R::STATIC, true, 550, 0, {-50, -400, -50, 250, -300, 50}, 0, -1},
    {R::COLUMN, true, 620, -300, {}, 0, -1},
    {R::COLUMN, true, 620, -240, {}, 0, -1},
    {R::COLUMN, true, 620, -180, {}, 0, -1},
    {R::COLUMN, true, 620, -120, {}, 0, -1},
    {R::DYNAMIC, true, 550, -60, {-50, 0, -40, 250, 150, 40}, 0, -1},
    {R::BOLT, false, -20, 150, {0, 1}, 300, -1},
    {R::BOLT, false, -20, 0, {0, -1}, 300, -1},
    {R::COLUMN, true, 620, 90, {}, 0, -1},
    {R::COLUMN, true, 620, 150, {}, 0, -1},
    {R::COLUMN, true, 620, 210, {}, 0, -1},
    {R::COLUMN, true, 620, 270, {}, 0, -1},
    {R::DYNAMIC, true, 550, 330, {0, 0, -40, 200, 600, 40}, 0, -1},
    {R::STATIC, true, 750, 300, {0, 0, -50, 50, 200, 50}, 0, -1},
};
// The upper ledge faces down and uses the mirrored fighter hatch, the lower one faces up and uses
// the plain one, so the two flights are mirror images.
const R kScene3Chunk4[] = {
    {R::STATIC, true, 550, 0, {0, -600, -50, 150, -100, 40}, 0, -1},
    {R::STATIC, true, 550, 0, {0, 100, -50, 150, 600, 40}, 0, -1},
    {R::STATIC, true, 700, 0, {0, 250, -40, 400, 350, 40}, 0, -1},
    {R::FIGHTER_T1_MIRRORED, false, 60, 250, {0, -1}, 0, -1},
    {R::RUSH, false, 170, 250, {0, -1}, 1200, -1},
    {R::RUSH, false, 280, 250, {0, -1}, 1350, -1},
    {R::STATIC, true, 700, 0, {0, -350, -40, 400, -250, 40}, 0, -1},
    {R::FIGHTER_T1, false, 60, -250, {0, 1}, 0, -1},
    {R::RUSH, false, 170, -250, {0, 1}, 1200, -1},
    {R::RUSH, false, 280, -250, {0, 1}, 1350, -1},
};
} // namespace

Scene3::Scene3() {
    setDrift(0.0f, -0.01f, 0.0f);
    setScroll(scrollSpeed_.x, scrollSpeed_.y, scrollSpeed_.z);
    if (IGame* g = getGame()) g->setCameraRange(0.0f, 50.0f, 0.0f, -50.0f);
}

// Adds the full scroll to x and y, so the fighter starts at a fixed spot in the terrain and not at
// a fixed spot on the screen. The new fighter takes the controller c.
HeavyFighter* Scene3::spawnHeavy(HeavyFighter_Controler* c, float x, float y) {
    HeavyFighter* h = parented(new HeavyFighter(RefPtr<IControler>(c)));
    h->setPosition(vek::vector4(scrollSum_.x + x, scrollSum_.y + y, scrollSum_.z, 1.0f));
    return h;
}

void Scene3::progress(int32_t f) {
    clearDead(heavies_);
    clearDead(eggs_);
    scrollSum_ = scrollSum_ + scrollStep;
    // Follows the same scroll as scrollSum_ but is wound back at each chunk, while scrollSum_
    // keeps the total that enemy positions need.
    chunkSum_ = chunkSum_ + scrollStep;
    const vek::vector4& t = scrollSum_;
    // For the slotted fighters the window only limits when a new one may start; one already flying
    // stays past its end.
    if (f >= 1099 && f <= 1999 && !heavies_[0]) heavies_[0] = spawnHeavy(new HeavyFighter_Turns1(), 1020.0f, 500.0f);
    if (f >= 2166 && f <= 2833 && !heavies_[1]) heavies_[1] = spawnHeavy(new HeavyFighter_Turns2(), 1450.0f, 500.0f);
    if (f >= 2499 && f <= 2833 && !heavies_[2]) heavies_[2] = spawnHeavy(new HeavyFighter_Turns3(), 1450.0f, -500.0f);
    // These three use no slot, so each appears once whether or not the others are alive.
    if (f == 3166 || f == 3466 || f == 3766) spawnHeavy(new HeavyFighter_Turns4(), 2000.0f, 500.0f);
    if (f >= 291 && f <= 916) {
        if (!eggs_[0]) eggs_[0] = spawnEggMissile(at(-450.0f, 100.0f), dir(1.0f, 0.0f), false);
        if (!eggs_[1]) eggs_[1] = spawnEggMissile(at(-450.0f, -100.0f), dir(1.0f, 0.0f), false);
    }
    // The first stretch gives fighters at frames 840 to 1800 and the second at 1560 to 2400, so at
    // 1560, 1680 and 1800 both spawn.
    if (f % 120 == 0) {
        const float ff = static_cast<float>(f);
        if (ff > 833.3333f && ff < 1833.3333f)
            spawnFighterStraight2(*this, vek::vector4(t.x + 1020.0f, t.y + 400.0f, t.z, 1.0f), dir(0.0f, -1.0f));
        if (f > 1500 && f < 2500)
            spawnFighterStraight2(*this, vek::vector4(t.x + 1450.0f, t.y + 400.0f, t.z, 1.0f), dir(0.0f, -1.0f));
    }
    // Each chunk is its spacing beyond the one before; the rest of a step carries over.
    if (chunk_ == 0) {
        buildChunk(kScene3Chunk1, rowCount(kScene3Chunk1), chunkSum_, nullptr, nullptr);
        chunk_ = 1;
    } else if (chunk_ == 1 && chunkSum_.x < -500.0f) {
        // At x = -500.4 this leaves -0.4, and a row at 500 is built at 499.6, right where the
        // terrain should continue. Resetting to 0 would open a small gap.
        chunkSum_.x += 500.0f;
        buildChunk(kScene3Chunk2, rowCount(kScene3Chunk2), at(chunkSum_.x, 0.0f), nullptr, nullptr);
        chunk_ = 2;
    } else if (chunk_ == 2 && chunkSum_.x < -550.0f) {
        chunkSum_.x += 550.0f;
        buildChunk(kScene3Chunk3, rowCount(kScene3Chunk3), at(chunkSum_.x, 0.0f), nullptr, nullptr);
        chunk_ = 3;
    } else if (chunk_ == 3 && chunkSum_.x < -500.0f) {
        chunkSum_.x += 500.0f;
        buildChunk(kScene3Chunk4, rowCount(kScene3Chunk4), at(chunkSum_.x, 0.0f), nullptr, nullptr);
        chunk_ = 4;
    }
    if (f > 3600) {
        // The scroll runs towards negative x, so braking adds to it and the cap at 0 keeps it from
        // turning back.
        scrollSpeed_.x = std::min(scrollSpeed_.x + 0.006f, 0.0f);
        setScroll(scrollSpeed_.x, scrollSpeed_.y, scrollSpeed_.z);
    }
    // The last step of the turn falls on frame 4000, the same frame that ends the scene, so it has
    // to come before end().
    if (f > 3700 && f <= 4000) turnLayer(-90.0f * cosineEase(static_cast<float>(f - 3700) / 300.0f));
    if (f == 4000) end();
}

// ---- Scene4

namespace {
const R kScene4Chunk1[] = {
    {R::STATIC, false, 0, -400, {-250, -50, -40, -75, 0, 40}, 0, -1},
    {R::STATIC, false, 0, -400, {75, -50, -40, 250, 0, 40}, 0, -1},
    {R::STATIC, false, 0, -400, {-250, -200, -40, -150, 0, 40}, 0, -1},
    {R::STATIC, false, 0, -400, {150, -200, -40, 250, 0, 40}, 0, -1},
    {R::STATIC, false, 0, -600, {75, -200, -40, 250, 0, 40}, 0, -1},
};
// Pillars here have slot -1, as this scene shows no arrows. The one at -1200 spans -1300 to -1200
// and fits between the ground at -1300 and the block at -1150.
const R kScene4Chunk2[] = {
    {R::STATIC, true, 0, -600, {-350, -50, -30, -150, 0, 30}, 0, -1},
    {R::DYNAMIC, true, 0, -700, {-299, -50, -30, -75, 0, 30}, 0, -1},
    {R::PILLAR, true, 0, -750, {-350, -50, -30, -200, 0, 30}, 50, -1},
    {R::STATIC, true, 0, -800, {-351, -150, -30, -300, 0, 30}, 0, -1},
    {R::LASER, false, -300, -35, {1, 0}, 400, -1},
    {R::LASER, false, -300, -115, {1, 0}, 400, -1},
    {R::STATIC, true, 0, -950, {-350, -50, -30, -150, 0, 30}, 0, -1},
    {R::STATIC, true, 0, -600, {-450, -400, -30, -350, 0, 30}, 0, -1},
    {R::STATIC, true, 0, -950, {75, -50, -30, 300, 0, 30}, 0, -1},
    {R::DYNAMIC, true, 0, -1150, {75, -50, -30, 230, 0, 30}, 0, -1},
    {R::PILLAR, true, 0, -1200, {190, -100, -30, 230, 0, 30}, 50, -1},
    {R::STATIC, true, 0, -1300, {150, -50, -30, 300, 0, 30}, 0, -1},
    {R::STATIC, true, 0, -950, {300, -400, -30, 450, 0, 30}, 0, -1},
    {R::LASER, false, 300, -85, {-1, 0}, 800, -1},
    {R::LASER, false, 300, -165, {-1, 0}, 800, -1},
};
// Delays rise by 100 from hatch to hatch, 1500 to 1700 on the left ledge and 2000 to 2200 on the
// right, so the two sides take turns.
const R kScene4Chunk3[] = {
    {R::STATIC, true, 0, -1300, {-450, -50, -30, -75, 0, 30}, 0, -1},
    {R::RUSH, false, -130, -10, {0, 1}, 1500, -1},
    {R::RUSH, false, -250, -10, {0, 1}, 1600, -1},
    {R::RUSH, false, -370, -10, {0, 1}, 1700, -1},
    {R::DYNAMIC, true, 0, -1500, {-230, -50, -30, -75, 0, 30}, 0, -1},
    {R::PILLAR, true, 0, -1550, {-230, -100, -30, -190, 0, 30}, 50, -1},
    {R::STATIC, true, 0, -1650, {-300, -50, -30, -150, 0, 30}, 0, -1},
    {R::STATIC, true, 0, -1350, {-450, -350, -30, -300, 0, 30}, 0, -1},
    {R::LASER, false, -300, -35, {1, 0}, 700, -1},
    {R::LASER, false, -300, -115, {1, 0}, 700, -1},
    {R::STATIC, true, 0, -1650, {75, -50, -30, 450, 0, 30}, 0, -1},
    {R::RUSH, false, 130, -10, {0, 1}, 2000, -1},
    {R::RUSH, false, 250, -10, {0, 1}, 2100, -1},
    {R::RUSH, false, 370, -10, {0, 1}, 2200, -1},
    {R::STATIC, true, 0, -1900, {150, -50, -30, 400, 0, 30}, 0, -1},
    {R::STATIC, true, 0, -1700, {400, -250, -30, 450, 0, 30}, 0, -1},
    {R::LASER, false, 400, -35, {-1, 0}, 1000, -1},
    {R::LASER, false, 400, -115, {-1, 0}, 1000, -1},
};

// Scene4's egg windows: D above `from`, at most `to`.
struct EggWindow {
    float from, to, x, offset, dx;
};
// Neighbouring windows overlap: between 1000 and 1125 the first two eggs may both be out, and
// between 1450 and 1575 the last two.
const EggWindow kScene4Eggs[3] = {
    {675, 1125, 600, -875, -1}, {1000, 1575, -600, -1075, 1}, {1450, 2000, 600, -1425, -1}};
} // namespace

Scene4::Scene4() {
    setDrift(0.0f, -0.01f, 0.0f);
    setScroll(scrollSpeed_.x, scrollSpeed_.y, scrollSpeed_.z);
    if (IGame* g = getGame()) g->setCameraRange(40.0f, 0.0f, -40.0f, 0.0f);
}

void Scene4::progress(int32_t f) {
    clearDead(eggs_);
    scrollSum_ = scrollSum_ + scrollStep;
    const float d = scrollSum_.y;
    // Gives 14 fighters, from frame 290 to 4190. They are not tracked in slots, so they keep
    // coming whether or not earlier ones survive.
    if (f < 4201 && f % 300 == 290) {
        HeavyFighter* h = parented(new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Straight())));
        h->setPosition(at(0.0f, 500.0f));
        h->setDirection(dir(0.0f, -1.0f));
        h->setBound(vek::Box(vek::vector4(-1000.0f, -700.0f, -1000.0f), vek::vector4(1000.0f, 1000.0f, 1000.0f)));
    }
    for (int i = 0; i < 3; ++i) {
        const EggWindow& w = kScene4Eggs[i];
        // The offset is added to the distance, so the first egg enters at about -200 when d passes
        // 675, and one replaced at d = 1125 enters at 250.
        if (d > w.from && d <= w.to && !eggs_[i]) eggs_[i] = spawnEggMissile(at(w.x, d + w.offset), dir(w.dx, 0.0f), true);
    }
    // Unlike Scene3, the distance is not wound back between chunks, so the rel rows of the later
    // tables are measured from the start of the scene. At most one chunk is built per frame.
    if (chunk_ == 0) {
        buildChunk(kScene4Chunk1, rowCount(kScene4Chunk1), at(0.0f, d), nullptr, nullptr);
        chunk_ = 1;
    } else if (chunk_ == 1 && d > 300.0f) {
        buildChunk(kScene4Chunk2, rowCount(kScene4Chunk2), at(0.0f, d), nullptr, nullptr);
        chunk_ = 2;
    } else if (chunk_ == 2 && d > 800.0f) {
        buildChunk(kScene4Chunk3, rowCount(kScene4Chunk3), at(0.0f, d), nullptr, nullptr);
        chunk_ = 3;
    }
    if (f == 5000) end();
}

} // namespace stage3
} // namespace strivalon
