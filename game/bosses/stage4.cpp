/*
 * Runs a boss whose core, six plates and two arms all hang from one layer, so moving that layer
 * moves the whole fight. Control passes from the entry to a first attack, then to a second once
 * the core's life falls below 55 percent; destroyed and escape states end it. Both attacks refill
 * two arm slots after a delay, and the core's life decides which kind of arm is built. An arm
 * slides in, turns some of its plates with a gear, and falls once its own core is lost. Pointers
 * to parts are dropped when the parts die, so code that uses them tests for null.
 */
#include "game/bosses/stage4.h"

#include <cmath>
#include <typeinfo>

#include "game/bosses/bosses.h"
#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/common.h"
#include "game/enemies/fighter.h"
#include "game/enemies/heavy.h"
#include "game/enemies/zab.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/objectarrays.h"

namespace strivalon {
namespace stage4 {

namespace {

const vek::vector4 kAxisX(1.0f, 0.0f, 0.0f, 0.0f);
const vek::vector4 kAxisY(0.0f, 1.0f, 0.0f, 0.0f);

// Compares the dynamic type itself, so an object of a class derived from T does not match, unlike
// with dynamic_cast. Null gives false.
template <class T>
bool isExactly(GameObject* o) { return o && typeid(*o) == typeid(T); }

vek::Box box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return vek::Box(vek::vector4(x0, y0, z0), vek::vector4(x1, y1, z1));
}

// Does nothing for null or for an object without a thread-specific method, so callers may pass
// part slots unchecked.
void destroyObject(GameObject* o, int32_t value) {
    if (!o) return;
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->destroy(nullptr, o, value);
}

} // namespace

// ---- arm parts

ArmBase::Core::Core() {
    setLife(50.0f);
    setCredit(200.0f);
    setBox(vek::Box(vek::vector4(30.0f, 30.0f, 30.0f)));
}

int32_t ArmBase::Core::getFractionCount() { return 2 * ChildEnemy::getFractionCount(); }

void ArmBase::Core::onDestroy(DestroyMessage* m) {
    HaveInvincibleMode::onDestroy(m);
    // Only value 0 makes the impact. The attack states take arms away with value 1, which
    // ArmBase::onDestroy hands on to the core, so those cores go without it.
    if (m->value == 0) createMediumImpact(getCenter());
}

ArmBase::ChildCore::ChildCore() {
    setLife(30.0f);
    setBox(box(55.0f, -215.0f, -20.0f, 5.0f, -165.0f, 20.0f));
}

void ArmBase::Parts::updateMatrix(vek::matrix44& m) {
    ChildGround::updateMatrix(m);
    // The turn is applied on top of the matrix the base has just built, so it must come second.
    if (isTurning()) rotateAxis(axis_, m, angle_);
}

void ArmBase::Parts::setTurn(const vek::vector4& axis, float factor) {
    axis_ = axis;
    factor_ = factor;
    setMatrixDirty();
}

// The plate's angle is the gear's angle times its factor: at a gear angle of 1080, a factor of
// 0.046296295 gives 50 and 0.037037037 gives 40. The matrix must be marked dirty or the new angle
// would not reach it.
void ArmBase::Parts::follow(float gearAngle) {
    angle_ = gearAngle * factor_;
    setMatrixDirty();
}

ArmBase::Shutter::Shutter() {
    setLife(10.0f);
    setCredit(20.0f);
    rebuildBox();
}

void ArmBase::Shutter::rebuildBox() { setBox(box(0.0f, -5.0f, -10.0f, width_, 5.0f, 10.0f)); }

void ArmBase::Shutter::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    // Grows by 0.5 an update until 40 wide, so the last 20 units take 40 updates. The box is
    // rebuilt at each step to keep its extent equal to width_.
    if (width_ < 40.0f) {
        width_ += 0.5f;
        rebuildBox();
    }
}

void ArmBase::Shutter::onDestroy(DestroyMessage* m) {
    ChildEnemy::onDestroy(m);
    playSound("explosion2");
}

// ---- ArmBase

ArmBase::ArmBase(bool mirrored, bool turned) : mirrored_(mirrored), group_(Solid::newGroup()) {
    setBound(vek::Box(vek::vector4(1000.0f, 1200.0f, 1000.0f)));
    // A half turn about y takes x to -x, so one set of box coordinates serves both sides. It flips
    // z as well, which changes nothing for plates that reach equally far either way in z.
    if (mirrored && turned) {
        setAxis(kAxisY);
        setRotate(180.0f);
    }
}

// Also hides a core that has died but whose pointer onUpdate has not yet cleared, so callers need
// only test for null.
ArmBase::Core* ArmBase::getCore() { return core_ && !core_->isDead() ? core_ : nullptr; }

void ArmBase::addCore(Core* core, bool invincible) {
    core_ = core;
    ChildEnemy::joinParent(this, core);
    core->setGroup(group_);
    core->setInvincible(invincible);
}

// Plates that break off are destroyed as soon as the arm's core is lost; the others stay on the
// arm while it falls. Each list needs a free slot for every call a constructor makes.
void ArmBase::addPlate(const vek::Box& b, bool breaksOff) {
    Parts* p = new Parts();
    ChildGround::joinParent(this, p);
    p->setGroup(group_);
    p->setBox(b);
    if (breaksOff) breakOff_[breakOffCount_++] = p;
    else plates_[plateCount_++] = p;
}

void ArmBase::addTurningPlate(const vek::Box& b, const vek::vector4& axis, float factor) {
    Parts* p = new Parts();
    ChildGround::joinParent(this, p);
    p->setGroup(group_);
    p->setBox(b);
    p->setTurn(axis, factor);
    turning_[turningCount_++] = p;
}

void ArmBase::addGenerators(int32_t n, float x, float y0) {
    for (int32_t i = 0; i < n; ++i) {
        ShutterGenerator* g = new ShutterGenerator(group_);
        g->setParent(this);
        // Generators run downward 20 apart: 12 of them from y0 = -60 reach y = -280.
        g->setPosition(vek::vector4(x, y0 - 20.0f * static_cast<float>(i), 0.0f));
        generators_[generatorCount_++] = g;
    }
}

void ArmBase::addGear(const vek::vector4& position, float spinFactor) {
    gear_ = new SmallGear();
    ChildGround::joinParent(this, gear_);
    gear_->setGroup(group_);
    gear_->setPosition(position);
    gear_->minAngle = 0.0f;
    gear_->maxAngle = 1080.0f;
    gear_->returnPull = spinFactor;
    gear_->speedLimit = 1080.0f;
}

// Passes its own value on to the core. Setting falling_ here also keeps onUpdate from taking its
// lost-core branch, so that branch does not destroy the break-off plates.
void ArmBase::onDestroy(DestroyMessage* m) {
    if (Core* c = getCore())
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, c, m->value);
    falling_ = true;
}

void ArmBase::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    const int32_t f = ++frame_;
    // Dead parts are forgotten before anything below uses them; the test for a lost core relies on
    // this line.
    if (core_ && core_->isDead()) core_ = nullptr;
    if (gear_ && gear_->isDead()) gear_ = nullptr;
    clearDead(breakOff_);
    clearDead(plates_);
    clearDead(turning_);
    // falling_ makes this happen once, in the first update that finds the core gone.
    if (!core_ && !falling_) {
        falling_ = true;
        for (Parts* p : breakOff_) destroyObject(p, 0);
    }
    // The gear is held still through frame 119 and started once at frame 120. Later frames leave
    // its speed alone.
    if (gear_) {
        if (f < 120) gear_->setRotateSpeed(0.0f);
        else if (f == 120) gear_->setRotateSpeed(-15.0f);
    }
    moveIn(f);
    // The fall gains 0.02 a frame, so after 50 frames the arm drops 1 unit a frame faster. It adds
    // to moveIn, so an arm that loses its core while still arriving does both.
    if (falling_) {
        fallVelocity_.y -= 0.02f;
        moveBy(this, fallVelocity_);
    }
    // Runs after the gear's speed is set. Without a gear the plates keep the last angle they were
    // given.
    if (gear_)
        for (Parts* p : turning_)
            if (p) p->follow(gear_->getRotate());
    afterMove();
}

// ---- the arms

Arm1::Arm1(bool mirrored) : ArmBase(mirrored, true) {
    setPosition(vek::vector4(mirrored ? -150.0f : 150.0f, 500.0f, 0.0f));
    addCore(new Core(), false);
    addPlate(box(-50, -50, -15, -80, 50, 15), true);
    addPlate(box(150, 100, -15, -80, 50, 15), true);
    addPlate(box(60, -80, -15, -80, -50, 15), true);
    addPlate(box(60, -300, -15, 20, -50, 15), false);
    addPlate(box(160, -250, -15, 100, 50, 15), false);
    addPlate(box(160, -320, -15, 100, -255, 15), false);
    addPlate(box(190, -340, -25, 150, 150, 25), false);
    addTurningPlate(box(110, -300, -12, 60, -50, 12), kAxisX, 0.046296295f);
    addGenerators(12, 60.0f, -60.0f);
    addGear(vek::vector4(130.0f, -375.0f, 0.0f), 0.06f);
}

// Each frame adds a share of the 500 units, so the arm, which starts at y = 500, ends at 0 if the
// shares add up to 1. Frame 180 reports it in place, which the boss's escape waits for.
void Arm1::moveIn(int32_t f) {
    if (f > 180) return;
    moveBy(this, vek::vector4(0.0f, -500.0f * easeOutStep(f, 180), 0.0f, 0.0f));
    if (f == 180) setInPlace();
}

Arm2::Arm2(bool mirrored) : ArmBase(mirrored, true) {
    setPosition(vek::vector4(mirrored ? -550.0f : 550.0f, 0.0f, 0.0f));
    // This core starts invincible, and afterMove opens it once the child arm's core is gone.
    addCore(new Core(), true);
    addPlate(box(-50, -50, -15, -80, 50, 15), true);
    addPlate(box(200, 100, -15, -80, 50, 15), true);
    addPlate(box(60, -80, -15, -80, -50, 15), true);
    addPlate(box(100, -260, -15, 60, -50, 15), false);
    addPlate(box(100, -450, -15, 60, -300, 15), false);
    addPlate(box(200, -250, -15, 140, 50, 15), false);
    addPlate(box(200, -320, -15, 140, -255, 15), false);
    addPlate(box(230, -300, -25, 190, 150, 25), false);
    addPlate(box(160, -340, -15, 80, -310, 15), false);
    addPlate(vek::Box(), false);
    addTurningPlate(box(150, -260, -12, 100, -50, 12), kAxisX, 0.046296295f);
    addTurningPlate(box(90, -300, -12, 60, -260, 12), kAxisY, 0.037037037f);
    addGenerators(10, 100.0f, -60.0f);
    addGear(vek::vector4(25.0f, -130.0f, 0.0f), 0.05f);
    child_ = new ChildArm(mirrored);
    child_->setParent(this);
}

void Arm2::onUpdate(UpdateMessage* m) {
    // Must come before the base update, which ends in afterMove and reads child_ there.
    if (child_ && child_->isDead()) child_ = nullptr;
    ArmBase::onUpdate(m);
}

void Arm2::moveIn(int32_t f) {
    if (f > 180) return;
    const float d = 400.0f * easeOutStep(f, 180);
    // The position is in the parent's space, which the arm's own half turn does not affect, so the
    // direction is chosen by hand: the arms come inward from x = 550 and x = -550.
    moveBy(this, vek::vector4(isMirrored() ? d : -d, 0.0f, 0.0f, 0.0f));
    if (f == 180) setInPlace();
}

void Arm2::afterMove() {
    Core* c = getCore();
    // The child counts as beaten when it is gone or when only its core is, so a child arm that is
    // still falling does not protect this core.
    if (c && c->isInvincible() && !(child_ && child_->getCore())) c->setInvincible(false);
}

// The turn is its parent's: a turn of its own would undo the mirror.
Arm2::ChildArm::ChildArm(bool mirrored) : ArmBase(mirrored, false) {
    addCore(new ChildCore(), false);
    addPlate(box(20, -325, -15, -30, -220, 15), true);
    addPlate(box(20, -450, -15, -30, -330, 15), true);
    addPlate(box(-20, -450, -25, -60, -80, 25), true);
    addTurningPlate(box(10, -450, -12, 60, -220, 12), kAxisX, -0.046296295f);
    addGenerators(11, 20.0f, -230.0f);
    addGear(vek::vector4(130.0f, -375.0f, 0.0f), 0.05f);
}

void Arm2::ChildArm::moveIn(int32_t f) {
    // Its parent carries it in, so it has no movement of its own and only reports being in place.
    if (f == 180) setInPlace();
}

// ---- Boss::Core

Boss::Core::Core() : BlueBossCore(BossId::Stage4, 1.0f) { setBox(vek::Box(vek::vector4(50.0f, 50.0f, 50.0f))); }

void Boss::Core::onDamage(DamageMessage* m) {
    // The ship's own weapons do nothing; what it throws does.
    if (dynamic_cast<GLaser*>(m->source) || dynamic_cast<Ray*>(m->source)) return;
    BossCore::onDamage(m);
}

void Boss::Core::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    // Fragments and blocks of exactly these two classes are destroyed when they touch the core;
    // blocks of derived classes are not.
    if (isFraction(o) || isExactly<MediumBlock>(o) || isExactly<LargeBlock>(o))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, o, 0);
}

// ---- Boss::Parts

void Boss::Parts::onDestroy(DestroyMessage* m) {
    ChildGround::onDestroy(m);
    // Made whatever the message's value, unlike the impact of an arm's core.
    createMediumImpact(getCenter());
}

// ---- Boss

vek::vector4& Boss::gaugeColour() {
    // Built on first use, so it is ready when the constructor passes it to the base, before any
    // member of Boss exists.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

Boss::Boss() : BossBase(BossId::Stage4, gaugeColour()) {
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    setState(&Boss::stateEntry);

    top_ = new Layer();
    // The boss holds its own reference to the layer. topRetained_ records that, and goes with the
    // pointer to the helpers in onKill and clearDeadParts.
    top_->retain();
    topRetained_ = true;
    top_->setPosition(vek::vector4(0.0f, 450.0f, 0.0f));

    Core* core = new Core();
    ChildEnemy::joinParent(top_, core);
    core->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));
    setCore(core);

    // The order matters: stateDestroyed drops these plates by index, with number 0 going last.
    static const vek::Box boxes[6] = {
        box(-130, 150, -35, 130, 60, 35),  box(200, 50, -25, 50, 110, 25),   box(-200, 50, -25, -50, 110, 25),
        box(-100, -120, -25, 100, -70, 25), box(180, -50, -25, 50, -90, 25), box(-180, -50, -25, -50, -90, 25),
    };
    for (int i = 0; i < 6; ++i) {
        Parts* p = new Parts();
        ChildGround::joinParent(top_, p);
        p->setGroup(core->getGroup());
        p->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));
        p->setBox(boxes[i]);
        parts_[i] = p;
    }
}

void Boss::onKill(KillMessage* m) {
    letGoLayer(top_, topRetained_);
    BossBase::onKill(m);
}

void Boss::clearDeadParts() {
    clearDead(parts_);
    clearDead(arms_);
    forgetDeadLayer(top_, topRetained_);
}

// Time counts only while the core is alive and can be hurt, so the entry and any invincible spell
// cost the player nothing.
bool Boss::escapeCountdownRuns() {
    BasicEnemy* core = getCore();
    IBossCore* rules = getCoreRules();
    return core && core->getLife() > 0.0f && rules && !rules->isCoreInvincible() && !inEntry();
}

// The timer goes on below 0 until both arms are in place.
bool Boss::escapeTimerRunsOut() {
    if (escapeCountdownRuns()) setEscapeTimer(getEscapeTimer() - 1);
    return getEscapeTimer() <= 0 && armsInPlace();
}

// ArmBase::ChildCore is passed as an ArmBase::Core, so this keeps the cores of child arms too.
bool Boss::keepsEnemy(GameObject* o) { return inEscapeState() && dynamic_cast<ArmBase::Core*>(o); }

// An empty slot counts as not in place, so the escape also waits while an arm is being rebuilt.
bool Boss::armsInPlace() {
    for (ArmBase* a : arms_)
        if (!a || a->isDead() || !a->isInPlace()) return false;
    return true;
}

void Boss::updateArms() {
    BasicEnemy* core = getCore();
    for (int i = 0; i < 2; ++i) {
        // An arm without its core gives up its slot at once. It remains a child of the layer and
        // finishes its fall unaided, while the slot counts towards a replacement.
        if (arms_[i] && (arms_[i]->isDead() || !arms_[i]->getCore())) arms_[i] = nullptr;
        // The counter advances only while the slot is empty, because the || stops at a live arm.
        // Each slot counts separately.
        if (arms_[i] || ++rebuild_[i] < kRebuildFrames) continue;
        rebuild_[i] = 0;
        if (!top_) continue;
        const bool mirrored = i == 1;
        IGame* g = getGame();
        // With a maximum life of 1000, a core above 550 gets Arm1, and one at 550 or below, or no
        // core, gets Arm2. Arm2 also gets a wider camera range.
        if (core && core->getLife() > 0.55f * getMaxLife()) {
            arms_[i] = new Arm1(mirrored);
            if (g) g->setCameraRange(50.0f, 50.0f, -50.0f, -200.0f);
        } else {
            arms_[i] = new Arm2(mirrored);
            if (g) g->setCameraRange(100.0f, 50.0f, -100.0f, -200.0f);
        }
        arms_[i]->setParent(top_);
    }
}

void Boss::sway() {
    if (!top_) return;
    // The angle is in degrees: at 0.05 a frame a full swing takes about 7200 frames and reaches 75
    // units to each side. sway_ carries over from one attack to the next, so the layer does not
    // jump.
    sway_ += 0.05f;
    const vek::vector4 r = top_->getRelativePosition();
    top_->setPosition(vek::vector4(75.0f * std::sin(sway_ * vek::degToRad), r.y, r.z));
}

void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    // Spreads a descent of 250 over 120 frames, from the y = 450 set in the constructor.
    if (top_) moveBy(top_, vek::vector4(0.0f, -250.0f * easeOutStep(f, 120), 0.0f, 0.0f));
    if (f == 120) {
        setState(&Boss::stateAttack1);
        setStateFrame(0);
    }
}

namespace {

template <class T>
T* placed(T* o, const vek::vector4& p) {
    o->setPosition(p);
    return o;
}

void spawnHeavyFighter(IControler* c, const vek::vector4& p, const vek::vector4& d) {
    placed(new HeavyFighter(RefPtr<IControler>(c)), p)->setDirection(d);
}

} // namespace

// The caller passes the frame modulo 1900, so the tables repeat with that period and their times
// must stay below 1900.
void Boss::spawnAttack1(int32_t t) {
    static const struct { int32_t t; float x, y, dx, dy; } heavies[] = {
        {300, 120.0f, -820.0f, 0.0f, 1.0f},
        {800, -120.0f, -820.0f, 0.0f, 1.0f},
        {1300, -750.0f, -400.0f, 1.0f, 0.0f},
        {1700, 750.0f, -400.0f, -1.0f, 0.0f},
    };
    for (int i = 0; i < 4; ++i) {
        if (t != heavies[i].t) continue;
        IControler* c;
        // The first two rise from below with missiles; the other two enter from the sides with
        // lasers.
        if (i < 2) c = new HeavyFighter_Missiles2();
        else c = new HeavyFighter_Laser(i == 3);
        spawnHeavyFighter(c, vek::vector4(heavies[i].x, heavies[i].y, 0.0f),
                          vek::vector4(heavies[i].dx, heavies[i].dy, 0.0f, 0.0f));
    }
    static const struct { int32_t t; float x; } fighters[] = {
        {250, -70.0f}, {280, -150.0f}, {310, -230.0f}, {340, -310.0f},
        {850, 70.0f},  {880, 150.0f},  {910, 230.0f},  {940, 310.0f},
    };
    for (const auto& s : fighters) {
        if (t != s.t) continue;
        Fighter* f = placed(new Fighter(RefPtr<IControler>(new Fighter_Rush(200.0f, false))),
                            vek::vector4(s.x, -500.0f, 0.0f));
        f->setDirection(vek::vector4(0.0f, 1.0f, 0.0f, 0.0f));
    }
    static const struct { int32_t t; float y; } zabs[] = {{1500, -150.0f}, {1600, -100.0f}, {1800, -50.0f}, {1899, 0.0f}};
    for (const auto& s : zabs) {
        if (t != s.t || !top_) continue;
        const float x = top_->getRelativePosition().x;
        // Three abreast around the layer's current x: with the layer at 30 they appear at -50, 30
        // and 110.
        for (float dx : {-80.0f, 0.0f, 80.0f}) createRushZab(vek::vector4(x + dx, s.y, 0.0f), false);
    }
}

void Boss::spawnAttack2(int32_t f) {
    BasicEnemy* core = getCore();
    // Turrets share the core's group, as the boss's plates do. Without a core they get a fresh
    // one.
    const int32_t group = core ? core->getGroup() : Solid::newGroup();
    static const vek::vector4 waits[4] = {vek::vector4(-330.0f, -580.0f, 0.0f), vek::vector4(-190.0f, -640.0f, 0.0f),
                                          vek::vector4(190.0f, -640.0f, 0.0f), vek::vector4(330.0f, -580.0f, 0.0f)};
    for (int i = 0; i < 4; ++i) {
        // Each slot has its own moment in a 200-frame cycle, at 30, 60, 90 and 120. A lost turret
        // is therefore replaced at its slot's next turn, not at once.
        if (turrets_[i] || f % 200 != 30 * (i + 1)) continue;
        FloatingTurret* t = placed(new FloatingTurret(RefPtr<IControler>(new FloatingTurret_Wait())), waits[i]);
        t->setGroup(group);
        turrets_[i] = t;
    }
    if (f % 250 == 0 && core) {
        const float r = gameRandom();
        // Maps r to a sideways speed around zero: 0.75 gives 10 and 0.5 gives 0. These falling
        // turrets are not stored in turrets_, so they never block a slot.
        const vek::vector4 fall((2.0f * r - 1.0f) * 20.0f, -200.0f, 30.0f, 0.0f);
        const vek::vector4& c = core->getPosition();
        FloatingTurret* t = placed(new FloatingTurret(RefPtr<IControler>(new FloatingTurret_Fall(fall))),
                                   vek::vector4(c.x, c.y + 75.0f, c.z - 30.0f));
        t->setGroup(group);
    }
    static const struct { int32_t t; float x, y; } zabs[] = {
        {120, 420.0f, -400.0f}, {150, 420.0f, -320.0f}, {260, -420.0f, -400.0f}, {290, -420.0f, -320.0f}};
    for (const auto& s : zabs)
        if (f % 300 == s.t) createRushZab(vek::vector4(s.x, s.y, 0.0f), false);
}

void Boss::stateAttack1() {
    const int32_t f = getStateFrame();
    updateArms();
    if (f > 240) sway();
    if (f == 60)
        if (IBossCore* c = getCoreRules()) c->setCoreInvincible(false);
    spawnAttack1(f % 1900);
    BasicEnemy* core = getCore();
    // Life must be strictly below 55 percent. The old arms are destroyed here so that their slots
    // empty and updateArms can build the second kind.
    if (core && core->getLife() < 0.55f * getMaxLife()) {
        setState(&Boss::stateAttack2);
        setStateFrame(0);
        for (ArmBase* a : arms_) destroyPart(a, 1);
    }
}

void Boss::stateAttack2() {
    const int32_t f = getStateFrame();
    if (f == 1)
        for (GameObject*& t : turrets_) t = nullptr;
    updateArms();
    // Must precede spawnAttack2, which fills only slots that are null.
    clearDead(turrets_);
    sway();
    spawnAttack2(f);
}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        for (ArmBase* a : arms_) destroyPart(a, 1);
        beginDestroyed();
    }
    const float ff = static_cast<float>(f);
    // The glow grows in proportion to the frame. Plates that have already dropped are null by then
    // and are skipped.
    for (Parts* p : parts_)
        if (p) p->emission = vek::vector4(numbers_.glowA * ff, numbers_.glowB * ff, 0.0f, 1.0f);
    destroyedGlow(f);
    static const struct { int32_t frame, part; } falls[] = {{250, 2}, {300, 5}, {340, 1}, {370, 4}, {390, 3}, {400, 0}};
    for (const auto& fall : falls)
        if (f == fall.frame) destroyPart(parts_[fall.part], 1);
    // The core goes last, with value 0 where the plates and arms got 1, and then the boss removes
    // itself. destroyedEnd has to lie beyond frame 400 for every plate to drop first.
    if (f == numbers_.destroyedEnd) {
        destroyPart(getCore(), 0);
        killSelf();
    }
}

void Boss::stateEscape() { escapeLayer(top_, escapeStart_, kAxisY); }

GameObject* createBoss() { return new Boss(); }

} // namespace stage4
} // namespace strivalon
