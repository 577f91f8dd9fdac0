/*
 * Runs a boss fight in which a core with four guards goes through entry, first attack,
 * transformation and second attack, then ends in defeat or escape. The scene is a tree: top_
 * carries body_ and the rows of cells, body_ carries the core and the guard layers, so turning
 * top_ turns all of them. Each state reads its frame number to time movement, invincibility and
 * new laser patterns. A pattern then lives by itself, follows the core and kills itself when it is
 * done or the core is gone. The member pointers are cleared by clearDeadParts, which is why the
 * states test them before use.
 */
#include "game/bosses/stage3.h"

#include <cmath>
#include <typeinfo>

#include "game/bosses/bosses.h"
#include "game/enemies/blocks.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/objectarrays.h"
#include "game/objects/weapons.h"

namespace strivalon {
namespace stage3 {

namespace {

const vek::vector4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const vek::Box kCellBound(vek::vector4(-1000.0f, -1000.0f, -1000.0f), vek::vector4(1000.0f, 1000.0f, 1000.0f));

// Closes the given share of the remaining gap, so steps shrink near the target and a rate between
// 0 and 1 does not overshoot. From 0 toward 0.8 at rate 0.005 the first step is 0.004.
float toward(float c, float target, float rate) { return c + (target - c) * rate; }

// Matches the dynamic type itself, so an object of a class derived from T fails the test. Null
// gives false.
template <class T>
bool isExactly(GameObject* o) { return o && typeid(*o) == typeid(T); }

// Uses dynamic_cast, so classes derived from Ray or GLaser count too, in contrast to isExactly.
bool isShipWeapon(GameObject* o) { return dynamic_cast<Ray*>(o) || dynamic_cast<GLaser*>(o); }

// The direction turned by degrees about z.
vek::vector4 turnZ(const vek::vector4& d, float degrees) {
    vek::matrix44 m;
    m.rotateZ(degrees);
    // The zero w keeps any translation out of the result. The result has w 0 as well, so a caller
    // that uses it as a position must set w to 1 again, as stateAttack1 does.
    return vek::matrix44::transform(m, vek::vector4(d.x, d.y, d.z, 0.0f));
}

} // namespace

// ---- cells

CellBlock::CellBlock() {
    setBox(vek::Box(vek::vector4(29.0f, 29.0f, 29.0f)));
    setLife(12.5f);
    setCredit(2.5f);
    setBound(kCellBound);
}

void CellBlock::onUpdate(UpdateMessage* m) {
    Enemy::onUpdate(m);
    // Moves the cell by the same scrollStep that raiseCells adds to cells_. The two must agree, or
    // new rows would not line up with those already on screen.
    setPosition(getRelativePosition() + scrollStep);
}

void CellBlock::onDamage(DamageMessage* m) {
    // Damage from a fraction is sent again at 2.5 times the amount with a null source, so the
    // second message is no longer taken for a fraction's and reaches Enemy::onDamage. An amount of
    // 5 becomes 12.5, the whole life of a cell.
    if (isFraction(m->source)) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(m->from, this, m->amount * 2.5f, nullptr);
        return;
    }
    Enemy::onDamage(m);
}

void CellBlock::onCollide(CollideMessage* m) {
    Enemy::onCollide(m);
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!isSolid(o) || !t) return;
    // A large block destroys the cell at once, while a medium block takes 7 of its 12.5 life, so
    // the second hit breaks it. In both cases the block itself then takes 1 damage. Other solids
    // leave here without effect.
    if (isExactly<LargeBlock>(o)) t->destroy(o, this, 0);
    else if (isExactly<MediumBlock>(o)) t->damage(o, this, 7.0f, nullptr);
    else return;
    t->damage(this, o, 1.0f, nullptr);
}

CellGround::CellGround() {
    setBox(vek::Box(vek::vector4(29.0f, 29.0f, 29.0f)));
    setBound(kCellBound);
}

// Follows the scroll as CellBlock does, so both kinds of cell stay in line within a row.
void CellGround::updateRelativePosition() { setPosition(getRelativePosition() + scrollStep); }

// ---- Core

Boss::Core::Core() : BlueBossCore(BossId::Stage3, 1.0f) {
    setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
    setAxis(vek::vector4(1.0f, 1.0f, 1.0f, 0.0f));
    setRotateSpeed(0.3f);
}

void Boss::Core::onDamage(DamageMessage* m) {
    // Direct hits by the ship's rays and lasers are dropped. Damage passed on by a Guard names the
    // guard as its source, so it gets through this test.
    if (isShipWeapon(m->source)) return;
    BossCore::onDamage(m);
}

void Boss::Core::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    // The core is the first argument and the other object the second, so it is the fraction or
    // cell that is destroyed.
    if (isFraction(o) || isExactly<CellBlock>(o))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, o, 0);
}

// ---- Guard

Boss::Guard::Guard(Core* core, GameObject* layer, const vek::Box& box) : core_(core) {
    // The life is not what protects the guard: onDamage below hands hits to the core and does not
    // call the base version, so they take nothing from it.
    setLife(9999.0f);
    setBox(box);
    setParent(layer);
    if (core) setGroup(core->getGroup());
    // Collision stays off until onUpdate has faded the guard in past half opacity.
    setCollisionEnabled(false);
}

float Boss::Guard::getDamage() { return core_ ? core_->getDamage() : 0.0f; }

void Boss::Guard::draw() {
    // Nothing is drawn before appear has started the fade, or after the core is gone, since the
    // glow colour is read from it.
    if (opacity_ == 0.0f || !core_) return;
    setFrontDiffuse(0.8f, 0.8f, 1.0f, opacity_);
    setEmission(core_->getGlowColor());
    ChildEnemy::draw();
    setEmission(kBlack);
    setFrontDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
}

void Boss::Guard::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    // Drops the pointer once the core is dead. getDamage, draw and onDamage test it for null, and
    // without this line they would go on using a dead object.
    if (core_ && core_->isDead()) core_ = nullptr;
    if (!appear_) return;
    opacity_ = toward(opacity_, 0.8f, 0.005f);
    // With opacity starting at 0, the fade toward 0.8 passes 0.5 after about 196 updates.
    // collidable_ makes sure collision is switched on just once.
    if (opacity_ > 0.5f && !collidable_) {
        collidable_ = true;
        setCollisionEnabled(true);
    }
}

void Boss::Guard::onDamage(DamageMessage* m) {
    if (isShipWeapon(m->source) || !core_) return;
    // The core receives 90 percent of the hit, so 10 becomes 9. Passing this as the source
    // matters, because the core ignores damage whose source is a ship weapon.
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(m->from, core_, m->amount * 0.9f, this);
}

void Boss::Guard::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!isSolid(o) || !t) return;
    // Cells are destroyed on touch, fractions are left alone here, and other solids take 0.4
    // damage for each collision message.
    if (isExactly<CellBlock>(o)) t->destroy(this, o, 0);
    else if (!isFraction(o)) t->damage(this, o, 0.4f, nullptr);
}

void Boss::Guard::onDestroy(DestroyMessage* m) {
    ChildEnemy::onDestroy(m);
    createBigImpact(getCenter());
}

// ---- guard layers

Boss::SpinUpLayer::SpinUpLayer(const vek::vector4& axis, float topSpeed) : topSpeed_(topSpeed) {
    setAxis(axis);
    retain();
}

void Boss::SpinUpLayer::onUpdate(UpdateMessage* m) {
    HaveSpinAttrib::onUpdate(m);
    // The speed gains a thousandth of the remaining gap per update. Starting from rest, it has
    // about 63 percent of topSpeed_ after 1000 updates.
    if (spinUp_) setRotateSpeed(toward(getRotateSpeed(), topSpeed_, 0.001f));
}

// ---- laser patterns

Boss::LaserPattern::LaserPattern(const vek::vector4& target, BasicEnemy* core, int32_t every, int32_t volleys)
    : core_(core), coreSerial_(core->getSerial()), corePosition_(core->getPosition()), every_(every),
      volleys_(volleys) {
    // The aim is taken once, at construction, and flattened to the xy plane as a unit vector.
    // Later volleys follow the core's position but keep this direction.
    a_ = vek::vector4(target.x - corePosition_.x, target.y - corePosition_.y, 0.0f, 0.0f);
    a_.normalize();
}

void Boss::LaserPattern::onUpdate(UpdateMessage* m) {
    Optional::onUpdate(m);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    // The serial is checked before core_ is touched, since the pattern can outlive the core and
    // the pointer alone would not show it.
    if (!liveBySerial(coreSerial_)) {
        t->kill(nullptr, this);
        return;
    }
    corePosition_ = core_->getPosition();
    ++counter_;
    // Because counter_ is raised first and then reduced by one, the first volley comes on the
    // first update. With every_ at 10 the volleys fall on updates 1, 11, 21 and so on, and each
    // receives its number counted from 0.
    if (!ended() && (counter_ - 1) % every_ == 0) volley(fired_++);
    // ended() is asked again after the volley, so a pattern finished by that volley goes in the
    // same update. A core without life ends it early.
    if (core_->getLife() <= 0.0f || ended()) t->kill(nullptr, this);
}

void Boss::LaserPattern::bit(const vek::vector4& destination, const vek::vector4& direction, int32_t delay) {
    spawnLaserBit(destination, core_, corePosition_, direction, delay);
}

Boss::ShootPararelLaser1::ShootPararelLaser1(const vek::vector4& target, BasicEnemy* core, bool side)
    : LaserPattern(target, core, 10, 13), p_(turnZ(a_, side ? 90.0f : -90.0f)) {}

void Boss::ShootPararelLaser1::volley(int32_t k) {
    // Lines up bits 50 behind the core, one per volley, from 360 on one side to 360 on the other:
    // volley 0 is at 360, volley 6 at 0 and volley 12 at -360. The side flag decides where the row
    // begins.
    bit(core() - a_ * 50.0f + p_ * (360.0f - 60.0f * static_cast<float>(k)), a_, 40);
}

Boss::ShootPararelLaser2::ShootPararelLaser2(const vek::vector4& target, BasicEnemy* core)
    : LaserPattern(target, core, 20, 5), p_(turnZ(a_, 90.0f)) {}

void Boss::ShootPararelLaser2::volley(int32_t k) {
    const float kf = static_cast<float>(k);
    // Each volley adds a pair in front and a pair behind, spreading outward. The front offsets are
    // 20, 80, 140 and the rear ones 50, 110, 170, so the rear lines fall between the front ones,
    // with a delay of 120 instead of 30.
    for (float s : {1.0f, -1.0f}) bit(core() + a_ * 50.0f + p_ * (s * (60.0f * kf + 20.0f)), a_, 30);
    for (float s : {1.0f, -1.0f}) bit(core() - a_ * 100.0f + p_ * (s * (60.0f * kf + 50.0f)), a_, 120);
}

Boss::ShootPararelLaser3::ShootPararelLaser3(const vek::vector4& target, BasicEnemy* core, bool side)
    : LaserPattern(target, core, 10, 13), a3_(turnZ(a_, side ? 45.0f : -45.0f)),
      p_(turnZ(a3_, side ? 90.0f : -90.0f)) {}

void Boss::ShootPararelLaser3::volley(int32_t k) {
    // The row is square to a3_, the aim turned by 45 degrees, and not centred on the core: offsets
    // run from 120 at volley 0 to -600 at volley 12. p_ is computed from a3_, so a3_ has to be
    // declared before it.
    bit(core() - a3_ * 125.0f + p_ * (120.0f - 60.0f * static_cast<float>(k)), a3_, 40);
}

Boss::ShootPararelLaser4::ShootPararelLaser4(const vek::vector4& target, BasicEnemy* core)
    : LaserPattern(target, core, 15, 9), p_(turnZ(a_, 90.0f)) {}

void Boss::ShootPararelLaser4::volley(int32_t k) {
    const float kf = static_cast<float>(k);
    // Two bits per volley sweep in opposite directions, one ahead of the core and one behind. They
    // start at 340 and -340, stand at 20 and -20 in volley 4, and end at -300 and 300 in volley 8.
    bit(core() + a_ * 50.0f + p_ * (340.0f - 80.0f * kf), a_, 60);
    bit(core() - a_ * 50.0f + p_ * (80.0f * kf - 340.0f), a_, 60);
}

Boss::ShootPararelLaser11::ShootPararelLaser11(const vek::vector4& target, BasicEnemy* core, int32_t n)
    : LaserPattern(target, core, 10, n), p_(turnZ(a_, 90.0f)) {}

void Boss::ShootPararelLaser11::volley(int32_t k) {
    const vek::vector4 front = core() + a_ * 50.0f;
    // The first volley is the single tip of a wedge pointing at the target. Each later one adds a
    // pair 25 further back and 50 further out, so volley 2 sits 50 behind the tip and 100 to each
    // side. It must not run for 0, where both bits would share one spot.
    if (k == 0) {
        bit(front, a_, 60);
        return;
    }
    const float kf = static_cast<float>(k);
    for (float s : {1.0f, -1.0f}) bit(front - a_ * (25.0f * kf) + p_ * (s * 50.0f * kf), a_, 60);
}

Boss::ShootPararelLaser12::ShootPararelLaser12(const vek::vector4& target, BasicEnemy* core)
    : LaserPattern(target, core, 8, 0), p_(turnZ(a_, 90.0f)) {}

void Boss::ShootPararelLaser12::volley(int32_t) {
    // Separate statements fix the order of the two draws. Inside one expression the compiler could
    // choose the order, and the same random sequence could place bits differently.
    const float q1 = gameRandom();
    const float q2 = gameRandom();
    bit(core() - a_ * (150.0f * q2) + p_ * (800.0f * q1 - 400.0f), a_, 80);
}

Boss::ShootPararelLaser13::ShootPararelLaser13(const vek::vector4& target, BasicEnemy* core, bool side)
    : LaserPattern(target, core, 5, 24), d_(turnZ(a_, side ? 90.0f : -90.0f)), turn_(side ? -15.0f : 15.0f) {}

void Boss::ShootPararelLaser13::volley(int32_t) {
    bit(core() + d_ * 80.0f, d_, 40);
    // Turned after the shot, so the first bit leaves at a right angle to the aim. The turn is
    // always toward the aim, which is reached after 6 steps of 15 degrees, and 24 volleys complete
    // the circle.
    d_ = turnZ(d_, turn_);
}

// ---- Boss

vek::vector4& Boss::gaugeColour() {
    // Created on the first call and kept until the program ends, so the reference given to
    // BossBase in the constructor's initializer is valid before the members of Boss exist.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

Boss::Boss() : BossBase(BossId::Stage3, gaugeColour()) {
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    group_ = Solid::newGroup();
    top_ = new RotLayer();
    // The extra reference is recorded in topRetained_, which goes with top_ to letGoLayer and
    // forgetDeadLayer. Pointer and flag have to be kept in step.
    top_->retain();
    topRetained_ = true;
    body_ = new ChildRotLayer();
    body_->setParent(top_);
    body_->setPosition(vek::vector4(550.0f, 0.0f, 0.0f));
    Core* core = new Core();
    core->setParent(body_);
    setCore(core);
    setState(&Boss::stateEntry);
}

void Boss::onKill(KillMessage* m) {
    // Lets go of top_ before the base class handles the kill.
    letGoLayer(top_, topRetained_);
    BossBase::onKill(m);
}

void Boss::clearDeadParts() {
    clearDead(guards_);
    forgetDeadLayer(top_, topRetained_);
    if (body_ && body_->isDead()) body_ = nullptr;
    if (guardLayer_ && guardLayer_->isDead()) guardLayer_ = nullptr;
    if (guardLayer2_ && guardLayer2_->isDead()) guardLayer2_ = nullptr;
}

bool Boss::escapeCountdownRuns() {
    Core* c = getStage3Core();
    // The countdown stands still while the core is invincible, as in stateTransform, so the player
    // loses no time when the core cannot be hurt.
    return c && c->getLife() > 0.0f && !c->isInvincible();
}

void Boss::perFrame() {
    if (!inDestroyedState() && !inEscapeState()) raiseCells();
}

bool Boss::keepsEnemy(GameObject* o) { return isExactly<Guard>(o); }

void Boss::raiseCells() {
    // cells_ sums up the scroll since the last row. Once it is more than 60 in y, a row is due and
    // 60 is taken off, with the remainder kept so the spacing stays even: 60.5 leaves 0.5 and the
    // row starts at y -539.5. At a scroll of 0.7 that is a row about every 86 frames.
    cells_.x += scrollStep.x;
    cells_.y += scrollStep.y;
    cells_.z += scrollStep.z;
    if (std::fabs(cells_.y) <= 60.0f) return;
    ++rows_;
    cells_.y += cells_.y > 0.0f ? -60.0f : 60.0f;
    // In the second half two cells of every fifth row cannot be destroyed.
    const bool grounds = inState(&Boss::stateTransform) || inState(&Boss::stateAttack2);
    int32_t hard1 = -1, hard2 = -1;
    // The pairs lie evenly about the middle column, index 8: 5 and 11 are at x -180 and 180, 4 and
    // 12 at -240 and 240. Rows between them leave both at -1, which matches no column.
    if (grounds && rows_ % 10 == 0) hard1 = 5, hard2 = 11;
    else if (grounds && rows_ % 10 == 5) hard1 = 4, hard2 = 12;
    for (int32_t i = 0; i < 17; ++i) {
        const vek::vector4 p(60.0f * static_cast<float>(i) - 480.0f, cells_.y - 540.0f, 0.0f);
        Solid* cell;
        if (i == hard1 || i == hard2) {
            CellGround* g = new CellGround();
            // The parent is set first and the position is relative to it, so in stateAttack2 the
            // rows turn along with top_.
            if (top_) g->setParent(top_);
            g->setPosition(p);
            cell = g;
        } else {
            CellBlock* b = new CellBlock();
            if (top_) b->setParent(top_);
            b->setPosition(p);
            cell = b;
        }
        cell->setGroup(group_);
    }
}

void Boss::spawnMediumBlock(const vek::vector4& p) {
    MediumBlock* b = new MediumBlock();
    b->setPosition(p);
    // The draws are taken in a fixed order and used from last to first for the axis. Reordering
    // them changes which value each component gets from the same random sequence.
    const float r1 = draw01();
    const float r2 = draw01();
    const float r3 = draw01();
    const float r4 = draw01();
    b->setVel(vek::vector4(2.0f * r1 - 1.0f + drift_.x, drift_.y, drift_.z, 0.0f));
    b->setAccel(vek::vector4(0.02f * drift_.x, 0.02f * drift_.y, 0.02f * drift_.z, 0.0f));
    b->setAxis(vek::vector4(2.0f * r4 - 1.0f, 2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f, 0.0f));
}

void Boss::spawnLargeBlock(const vek::vector4& p) {
    LargeBlock* b = new LargeBlock();
    b->setPosition(p);
    const float s1 = draw01();
    const float s2 = draw01();
    const float s3 = draw01();
    b->setVel(vek::vector4(drift_.x, drift_.y, drift_.z, 0.0f));
    b->setAccel(vek::vector4(0.02f * drift_.x, 0.02f * drift_.y, 0.02f * drift_.z, 0.0f));
    b->setAxis(vek::vector4(2.0f * s3 - 1.0f, 2.0f * s2 - 1.0f, 2.0f * s1 - 1.0f, 0.0f));
}

void Boss::throwBlocks() {
    // Uses frameCount_ and not the state frame, so the rhythm does not restart when the state
    // changes. Both kinds come together at multiples of 2200.
    if (frameCount_ % 220 == 0) {
        const float q1 = draw01();
        const float q2 = draw01();
        spawnLargeBlock(vek::vector4((2.0f * q2 - 1.0f) * 270.0f, (2.0f * q1 - 1.0f) * 30.0f + 500.0f, 0.0f));
    }
    if (frameCount_ % 200 == 0) {
        const float q1 = draw01();
        const float q2 = draw01();
        spawnMediumBlock(vek::vector4((2.0f * q2 - 1.0f) * 350.0f, (2.0f * q1 - 1.0f) * 30.0f + 480.0f, 0.0f));
    }
}

vek::vector4 Boss::aim() {
    // The origin is the target that remains if the call writes no player position.
    vek::vector4 t(0.0f, 0.0f, 0.0f);
    getClosestPlayerPosition(t, getPosition());
    return t;
}

void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    throwBlocks();
    if (f <= 180 && body_)
        body_->setPosition(vek::vector4(550.0f - 300.0f * std::sin(90.0f * static_cast<float>(f) / 180.0f * vek::degToRad),
                                        0.0f, 0.0f));
    Core* core = getStage3Core();
    if (f == 180 && body_ && core) {
        guardLayer_ = new GuardLayer();
        guardLayer_->setParent(body_);
        guardLayer2_ = new GuardLayer2();
        // The second layer hangs on the first, so its two guards get both rotations. Guards 0 and
        // 1 sit above and below the core on the first layer, 2 and 3 to its right and left on the
        // second.
        guardLayer2_->setParent(guardLayer_);
        guards_[0] = new Guard(core, guardLayer_, vek::Box(vek::vector4(-25.0f, 40.0f, -10.0f), vek::vector4(25.0f, 170.0f, 10.0f)));
        guards_[1] = new Guard(core, guardLayer_, vek::Box(vek::vector4(-25.0f, -170.0f, -10.0f), vek::vector4(25.0f, -40.0f, 10.0f)));
        guards_[2] = new Guard(core, guardLayer2_, vek::Box(vek::vector4(55.0f, -25.0f, -10.0f), vek::vector4(130.0f, 25.0f, 10.0f)));
        guards_[3] = new Guard(core, guardLayer2_, vek::Box(vek::vector4(-130.0f, -25.0f, -10.0f), vek::vector4(-55.0f, 25.0f, 10.0f)));
        for (Guard* g : guards_) g->appear();
    }
    if (f == 240) {
        if (guardLayer_) guardLayer_->spinUp();
        if (guardLayer2_) guardLayer2_->spinUp();
        setState(&Boss::stateAttack1);
        // The frame restarts at each change of state, because the next state does its setup when
        // it sees frame 1.
        setStateFrame(0);
    }
}

void Boss::stateAttack1() {
    const int32_t f = getStateFrame();
    throwBlocks();
    Core* core = getStage3Core();
    if (!core) return;
    if (f == 1) {
        target_ = core->getPosition();
        setScroll(0.0f, 0.7f, 0.0f);
    }
    if (f == 120) core->setCoreInvincible(false);
    // The target starts at the core's position and circles the origin by 0.1 degrees a frame, a
    // full turn in 3600 frames. The body then closes 5 percent of the gap each frame, so the core
    // trails slightly behind.
    target_ = turnZ(target_, -0.1f);
    target_.w = 1.0f;
    if (body_) {
        const vek::vector4& c = core->getPosition();
        body_->setPosition(body_->getRelativePosition() + (target_ - c) * 0.05f);
    }
    // The schedule repeats every 2941 frames, one more than its last entry, so the pattern of
    // frame 460 comes again at 3401. The new objects are not stored, as a pattern kills itself.
    switch (f % 2941) {
    case 460: new ShootPararelLaser1(aim(), core, false); break;
    case 920: new ShootPararelLaser1(aim(), core, true); break;
    case 1470: new ShootPararelLaser2(aim(), core); break;
    case 1930: new ShootPararelLaser3(aim(), core, false); break;
    case 2390: new ShootPararelLaser3(aim(), core, true); break;
    case 2940: new ShootPararelLaser4(aim(), core); break;
    default: break;
    }
    if (core->getLife() < 0.35f * getMaxLife()) {
        setStateFrame(0);
        setState(&Boss::stateTransform);
        // Blocks damage during the transformation. stateAttack2 lifts it at its frame 100.
        core->setCoreInvincible(true);
    }
}

void Boss::stateTransform() {
    const int32_t f = getStateFrame();
    throwBlocks();
    const vek::vector4 end(0.0f, -150.0f, 0.0f);
    // The start is stored on frame 1, before the move below reads it, since the body may be
    // anywhere on its circle when the life limit is reached.
    if (f == 1 && body_) transformStart_ = body_->getRelativePosition();
    if (f < 241 && body_)
        body_->setPosition(transformStart_ + (end - transformStart_) * cosineEase(static_cast<float>(f) / 240.0f));
    if (f == 240) {
        setStateFrame(0);
        setState(&Boss::stateAttack2);
    }
}

void Boss::stateAttack2() {
    const int32_t f = getStateFrame();
    throwBlocks();
    Core* core = getStage3Core();
    if (!core) return;
    if (f == 100) core->setCoreInvincible(false);
    if (f >= 480) setScroll(0.0f, toward(scrollStep.y, 0.45f, 0.01f), 0.0f);
    // Turning top_ swings the body and the cells together around its centre, slowly gaining speed
    // toward 0.04.
    if (top_) top_->setRotateSpeed(toward(top_->getRotateSpeed(), 0.04f, 0.001f));
    switch (f % 2351) {
    case 250: new ShootPararelLaser11(aim(), core, 3); break;
    case 470: new ShootPararelLaser11(aim(), core, 6); break;
    case 690: new ShootPararelLaser11(aim(), core, 9); break;
    case 1190: new ShootPararelLaser12(aim(), core); break;
    case 1990: new ShootPararelLaser13(aim(), core, false); break;
    case 2350: new ShootPararelLaser13(aim(), core, true); break;
    default: break;
    }
}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) beginDestroyed();
    // One percent is lost per frame, so the speed of top_ halves about every 69 frames.
    if (top_) top_->setRotateSpeed(top_->getRotateSpeed() * 0.99f);
    if (guardLayer_) guardLayer_->setRotateSpeed(guardLayer_->getRotateSpeed() * 0.99f);
    if (guardLayer2_) guardLayer2_->setRotateSpeed(guardLayer2_->getRotateSpeed() * 0.99f);
    if (Core* core = getStage3Core()) core->setRotateSpeed(core->getRotateSpeed() * 0.99f);
    destroyedGlow(f);
    // The guards fall 40 frames apart, the side pair first, then the lower and the upper one.
    static const struct { int32_t frame, guard; } falls[] = {{240, 2}, {280, 3}, {320, 1}, {360, 0}};
    for (const auto& fall : falls)
        if (f == fall.frame) destroyPart(guards_[fall.guard], 1);
    if (f == numbers_.destroyedEnd) {
        // top_ is destroyed before the boss kills itself, because onKill lets go of the layer.
        destroyPart(top_, 1);
        killSelf();
    }
}

void Boss::stateEscape() { escapeLayer(top_, escapeStart_, vek::vector4(1.0f, 0.0f, 0.0f, 0.0f)); }

GameObject* createBoss() { return new Boss(); }

} // namespace stage3
} // namespace strivalon
