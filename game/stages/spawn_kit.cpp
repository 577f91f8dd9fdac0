/*
 * Creates and sets up the enemies, hatches and terrain that stage scenes spawn, and gives those
 * scenes a moving origin to place them by. ExtraScene advances its origin by the scroll step and
 * then runs its timeline. The point helpers turn offsets from that origin into positions, which
 * the spawn functions take by pointer; a null pointer leaves the object's own default in place.
 * Each spawn function ends in made, which reports the finished object to the recorder if one is
 * set.
 */
#include "game/stages/spawn_kit.h"

#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/stages/stage04/scenes.h"

namespace strivalon {

namespace seam {
// Null by default, and then spawning reports nothing. A recorder gets the spawn function's name
// and the object after its setup.
void (*spawnRecorder)(const char* function, GameObject* object) = nullptr;
} // namespace seam

namespace {

// Call it last: a recorder that reads the object would miss any value set afterwards.
template <class T>
T* made(const char* function, T* o) {
    if (seam::spawnRecorder) seam::spawnRecorder(function, o);
    return o;
}

vek::vector4 corner(float x, float y, float z) { return vek::vector4(x, y, z, 1.0f); }

// Position, velocity, acceleration and axis of a spinning block.
template <class B>
B* block(const char* function, B* b, V position, V vel, V accel, V axis) {
    // The bound is set whether or not the optional values are given.
    b->setBound(enemyBox());
    if (position) b->setPosition(*position);
    if (vel) b->setVel(*vel);
    if (accel) b->setAccel(*accel);
    if (axis) b->setAxis(*axis);
    return made(function, b);
}

// Position, velocity, acceleration and direction of a shell.
Shell* shell(const char* function, IControler* c, V position, V vel, V accel, V direction) {
    // The controller goes straight into a RefPtr, so callers pass a newly made one and do not
    // delete it.
    Shell* s = new Shell(RefPtr<IControler>(c));
    s->setBound(enemyBox());
    if (position) s->setPosition(*position);
    if (vel) s->setVel(*vel);
    if (accel) s->setAccel(*accel);
    if (direction) s->setDirection(*direction);
    return made(function, s);
}

// Takes no velocity, unlike a shell; a straight fighter gets its speed through its controller
// instead.
Fighter* fighter(const char* function, IControler* c, V position, V accel, V direction) {
    Fighter* f = new Fighter(RefPtr<IControler>(c));
    f->setBound(enemyBox());
    if (position) f->setPosition(*position);
    if (direction) f->setDirection(*direction);
    if (accel) f->setAccel(*accel);
    return made(function, f);
}

// Sets no bound, so an egg keeps whatever its class gives it.
Egg* egg(const char* function, IControler* c, V position, V vel, V direction) {
    Egg* e = new Egg(RefPtr<IControler>(c));
    if (position) e->setPosition(*position);
    if (vel) e->setVel(*vel);
    if (direction) e->setDirection(*direction);
    return made(function, e);
}

template <class H>
H* hatch(const char* function, H* h, GameObject* parent, V position, V direction) {
    // Joined first, so the position and direction are set on a hatch that already has its parent.
    ChildEnemy::joinParent(parent, h);
    if (position) h->setPosition(*position);
    if (direction) h->setDirection(*direction);
    return made(function, h);
}

// For types positioned through place() instead of setPosition(): the presses and the door.
template <class G>
G* placed(const char* function, G* g, V position) {
    if (position) g->place(*position);
    return made(function, g);
}

} // namespace

// ---- the scene base

// The Game owns the layer: the scene only looks it up by its serial.
ExtraScene::ExtraScene() : layer_(new ScrolledLayer()), layerSerial_(layer_->getSerial()) {}

// The stored pointer may outlive the layer, so it is handed out only while the serial is still
// live. Callers must expect null.
ScrolledLayer* ExtraScene::getLayer() const { return liveBySerial(layerSerial_) ? layer_ : nullptr; }

void ExtraScene::progress(int32_t frame) {
    // A repeated call with the same frame number is ignored; otherwise the origin would move twice
    // and the timeline would spawn twice.
    if (frame == lastFrame) return;
    lastFrame = frame;
    // One step is added per new frame number, even if numbers were skipped. The origin moves
    // before the timeline runs, so spawns use this frame's origin.
    origin.x += scrollStep.x;
    origin.y += scrollStep.y;
    origin.z += scrollStep.z;
    timeline(frame);
}

// ---- boxes and points

vek::Box enemyBox() { return vek::Box(corner(-600.0f, -1000.0f, -1000.0f), corner(1500.0f, 1000.0f, 1000.0f)); }
vek::Box groundBox() { return vek::Box(corner(-2000.0f, -2000.0f, -1000.0f), corner(2000.0f, 2000.0f, 1000.0f)); }
// Reaches lower than the enemy box, to y = -1500 instead of -1000, for the falling ground and
// blocks that use it.
vek::Box fallingBox() { return vek::Box(corner(-1000.0f, -1500.0f, -1000.0f), corner(1000.0f, 1000.0f, 1000.0f)); }
vek::Box turtleBox() { return vek::Box(corner(1000.0f, 1000.0f, 1000.0f)); }

// With origin (100, 0, 0), spawnX 400, spanY 480 and no shifts, a = 20 and b = -40 give (520, 200,
// 0). Returning `out` lets the call stand inside a larger expression.
vek::vector4& scenePoint(vek::vector4& out, const ExtraScene& s, float a, float b) {
    out = vek::vector4(s.origin.x + s.spawnX + s.shiftX + a, s.origin.y + s.spanY / 2.0f + s.shiftY + b, s.origin.z,
                       1.0f);
    return out;
}

// Leaves out spawnX and both shifts: the values of the scenePoint example give (120, 200, 0) here.
vek::vector4& sceneRowPoint(vek::vector4& out, const ExtraScene& s, float a, float b) {
    out = vek::vector4(s.origin.x + a, s.origin.y + s.spanY / 2.0f + b, s.origin.z, 1.0f);
    return out;
}

vek::vector4& makePoint(vek::vector4& out, float x, float y, float z) {
    out = vek::vector4(x, y, z, 1.0f);
    return out;
}

vek::Box makeBox(vek::vector4 a, vek::vector4 b) { return vek::Box(a, b); }

vek::vector4& randomAxis(vek::vector4& out, const StageRandom& random) {
    // Drawn in separate declarators because the order in which function arguments are evaluated is
    // not fixed. The first draw becomes z and the last x; changing this order changes the axes a
    // given random sequence produces.
    const float r1 = stageSigned(random), r2 = stageSigned(random), r3 = stageSigned(random);
    out = vek::vector4(r3, r2, r1, 1.0f);
    out.normalize();
    return out;
}

// ---- enemies

MediumBlock* spawnMediumBlock(V position, V vel, V accel, V axis) {
    return block("spawnMediumBlock", new MediumBlock(), position, vel, accel, axis);
}

LongBlock* spawnLongBlock(V position, V vel, V accel, V axis) {
    return block("spawnLongBlock", new LongBlock(), position, vel, accel, axis);
}

LargeBlock* spawnLargeBlock(V position, V vel, V accel, V axis) {
    return block("spawnLargeBlock", new LargeBlock(), position, vel, accel, axis);
}

Fighter* spawnFighterStraight(float speed, V position, V accel, V direction) {
    return fighter("spawnFighterStraight", new Fighter_Straight(speed, true), position, accel, direction);
}

Fighter* spawnFighterRush(V position, V direction) {
    // The null acceleration keeps the fighter's default; spawnFighterRushAccel uses the same
    // controller but lets the caller set it.
    return fighter("spawnFighterRush", new Fighter_Rush(90.0f, true), position, nullptr, direction);
}

Fighter* spawnFighterRushAccel(V position, V accel, V direction) {
    return fighter("spawnFighterRushAccel", new Fighter_Rush(90.0f, true), position, accel, direction);
}

Shell* spawnShellBurstMissile(V position, V vel, V accel, V direction) {
    return shell("spawnShellBurstMissile", new Shell_BurstMissile(false), position, vel, accel, direction);
}

Shell* spawnShellBurstMissileFollow(V position, V vel, V accel, V direction) {
    // Differs from spawnShellBurstMissile only in the true passed to the controller and in the
    // recorded name.
    return shell("spawnShellBurstMissileFollow", new Shell_BurstMissile(true), position, vel, accel, direction);
}

Shell* spawnShellBlaster(V position, V vel, V accel, V direction) {
    return shell("spawnShellBlaster", new Shell_Blaster(), position, vel, accel, direction);
}

LargeCarrier* spawnLargeCarrier(V position, V direction) {
    // The carrier always gets the fighter-generating controller; callers choose only its position
    // and direction.
    LargeCarrier* c = new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenFighter()));
    c->setBound(enemyBox());
    if (position) c->setPosition(*position);
    if (direction) c->setDirection(*direction);
    return made("spawnLargeCarrier", c);
}

Egg* spawnEggMine(V position, V vel, bool follow, V direction) {
    return egg("spawnEggMine", new Egg_Mine(follow), position, vel, direction);
}

Egg* spawnEggMissile(V position, V vel, bool follow, V direction) {
    return egg("spawnEggMissile", new Egg_Missile(follow), position, vel, direction);
}

Egg* spawnEggLaser(V position, V vel, V direction) {
    return egg("spawnEggLaser", new Egg_Laser(), position, vel, direction);
}

Turtle* spawnTurtle(V position, V direction) {
    Turtle* t = new Turtle(RefPtr<IControler>(new Turtle_Wait(0.0f, true)));
    // Uses its own box, not the enemy box the other bounded enemies share.
    t->setBound(turtleBox());
    if (position) t->setPosition(*position);
    if (direction) t->setDirection(*direction);
    return made("spawnTurtle", t);
}

HeavyFighter* spawnHeavyFighterMissiles(V position, V direction) {
    HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles()));
    if (position) f->setPosition(*position);
    if (direction) f->setDirection(*direction);
    return made("spawnHeavyFighterMissiles", f);
}

HeavyFighter* spawnHeavyFighterTurns(int32_t firstLeg, int32_t secondLeg, V position, int32_t kind) {
    typedef stage04::SceneEx S;
    IControler* c;
    // `kind` is one less than the number in the class name: kind 2 makes HeavyFighter_Turns3. The
    // legs matter only for kinds 2 and 4, and any value outside 1 to 4 falls back to
    // HeavyFighter_Turns1.
    switch (kind) {
    case 1: c = new S::HeavyFighter_Turns2(); break;
    case 2: c = new S::HeavyFighter_Turns3(firstLeg, secondLeg); break;
    case 3: c = new S::HeavyFighter_Turns4(); break;
    case 4: c = new S::HeavyFighter_Turns5(firstLeg, secondLeg); break;
    default: c = new S::HeavyFighter_Turns1(); break;
    }
    HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(c));
    if (position) f->setPosition(*position);
    return made("spawnHeavyFighterTurns", f);
}

// ---- hatches

SmallHatch* spawnSmallHatch(GameObject* parent, V position, V direction, RefPtr<IControler> controler) {
    return hatch("spawnSmallHatch", new SmallHatch(controler), parent, position, direction);
}

LargeHatch* spawnLargeHatch(GameObject* parent, V position, V direction, RefPtr<IControler> controler) {
    return hatch("spawnLargeHatch", new LargeHatch(controler), parent, position, direction);
}

// ---- terrain

StaticGround* spawnStaticGround(V position, const vek::Box* box) {
    StaticGround* g = new StaticGround();
    // The bound and the box are separate: the bound is fixed here, while the box comes from the
    // caller.
    g->setBound(groundBox());
    if (position) g->setPosition(*position);
    if (box) g->setBox(*box);
    return made("spawnStaticGround", g);
}

DynamicGround* spawnDynamicGround(V position, const vek::Box* box) {
    DynamicGround* g = new DynamicGround();
    if (position) g->setPosition(*position);
    if (box) g->setBox(*box);
    g->setBound(fallingBox());
    return made("spawnDynamicGround", g);
}

// A life of 0 means the block keeps its default life, and the spawn is still recorded under this
// function's name.
DynamicBlock* spawnDynamicBlock(V position, const vek::Box* box) { return spawnDynamicBlockLife(position, box, 0.0f); }

DynamicBlock* spawnDynamicBlockLife(V position, const vek::Box* box, float life) {
    DynamicBlock* b = new DynamicBlock();
    b->setBound(fallingBox());
    if (position) b->setPosition(*position);
    if (box) b->setBox(*box);
    // Zero or a negative life is not applied. The recorded name follows the same test, so a direct
    // call with life 0 is reported as spawnDynamicBlock.
    if (life > 0.0f) b->setLife(life);
    return made(life > 0.0f ? "spawnDynamicBlockLife" : "spawnDynamicBlock", b);
}

Filter* spawnFilter(V position) {
    Filter* f = new Filter();
    if (position) f->setPosition(*position);
    return made("spawnFilter", f);
}

Press* spawnPress(V position, int32_t value1, int32_t value2) {
    // Any nonzero value2 counts as true; value1 is passed on unchanged.
    return placed("spawnPress", new Press(value1, value2 != 0, false, true), position);
}

PressTypeB* spawnPressTypeB(V position) { return placed("spawnPressTypeB", new PressTypeB(90), position); }

Exband* spawnExband(V position, V offset) {
    Exband* e = new Exband();
    // Does the work of placed() itself, because the offset must also be set before the object is
    // reported.
    if (position) e->place(*position);
    if (offset) e->setOffset(*offset);
    return made("spawnExband", e);
}

Zab_EnemyTrigger* spawnZabTrigger(V point, GameObject* watched) {
    // The watched object is fixed at construction; only the spawn point is optional.
    Zab_EnemyTrigger* t = new Zab_EnemyTrigger(watched);
    if (point) t->setSpawnPoint(*point);
    return made("spawnZabTrigger", t);
}

Wheel* spawnWheel(V position) {
    Wheel* w = new Wheel();
    // The position goes into the wheel's start field, not through a position setter.
    if (position) w->start = *position;
    return made("spawnWheel", w);
}

Door* spawnDoor(V position, int32_t value) { return placed("spawnDoor", new Door(value), position); }

} // namespace strivalon
