/*
 * Runs a boss at the left of a scrolling corridor: a base layer carries the core and, through two
 * nested spinning layers, twelve plates that hand their hits on to the core. Control passes from
 * entry to a first attack with two alternating patterns, then below 45% life to a transformation
 * and a second attack; each transition restarts the state frame number. Waves and corridor work
 * together, as bursts run along the ground and kick its loose blocks across the field. The pattern
 * counters are static, so they belong to the class and not to one boss.
 */
#include "game/bosses/stage2.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/enemies/blocks.h"
#include "game/enemies/common.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/cache.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/objectarrays.h"
#include "game/objects/sparks.h"
#include "vek/random.h"

namespace strivalon {
namespace stage2 {

namespace {

const vek::vector4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);

float sinDeg(float degrees) { return std::sin(degrees * vek::degToRad); }

vek::vector4 turnZ(const vek::vector4& d, float degrees) {
    vek::matrix44 m;
    m.rotateZ(degrees);
    return vek::matrix44::transform(m, vek::vector4(d.x, d.y, d.z, 0.0f));
}

vek::vector4 unit(vek::vector4 v) {
    v.w = 0.0f;
    // A zero vector comes back as zero instead of being divided by its length. VBoundBlock relies
    // on this: a resting block gives a dot product of 0 and is left alone.
    if (v.length() > 0.0f) v.normalize();
    return v;
}

// The solids a sphere of radius 10 at p touches.
std::vector<GameObject*> touching(GameObject* self, vek::CollisionDetector& detector, const vek::vector4& p) {
    std::vector<GameObject*> hits;
    IThreadSpecificMethod* t = self->getThreadSpecificMethod();
    if (!t) return hits;
    vek::SimplePointCollisionModel sphere(p, 10.0f);
    ObjectIterator& it = t->getObjectsInBox(sphere.getBoundingBox());
    while (it.hasNext()) {
        GameObject* o = it.next();
        Solid* s = toSolid(o);
        if (!s || o == self || o->isDead()) continue;
        vek::ICollisionModel* model = s->getCollisionModel();
        // The box query just gathers candidates; the sphere test decides. A solid without a model
        // is passed over.
        if (model && detector.detect(&sphere, model)) hits.push_back(o);
    }
    // The iterator is reached by reference, so it is finished with before callers act on the hits
    // and send messages.
    it.reset();
    return hits;
}

// A bouncing block touched by a running wave is kicked to the velocity.
void kick(GameObject* wave, GameObject* o, const vek::vector4& velocity) {
    if (!dynamic_cast<VBoundBlock*>(o)) return;
    // The velocity travels as a boost::any holding a vek::vector4, so the receiver has to take out
    // exactly that type.
    if (IThreadSpecificMethod* t = wave->getThreadSpecificMethod()) t->call(wave, o, "setVel", boost::any(velocity));
}

// The running wave's trail: a cube explosion drifting by a random part of drift.
void trail(const vek::vector4& p, const vek::vector4& drift) {
    CubeExplode* c = TCache<CubeExplode>::getInstance().create();
    c->setPosition(p);
    // One random factor scales the whole vector, so cubes differ in speed but drift along the same
    // line.
    c->velocity = drift * randomFloat();
}

bool isShipWeapon(GameObject* o) { return dynamic_cast<Ray*>(o) || dynamic_cast<GLaser*>(o); }

// Fragments and thrown blocks count twice.
float doubledBy(GameObject* source, float amount) { return isThrownAtCore(source) ? amount * 2.0f : amount; }

} // namespace

// ---- VBoundBlock

VBoundBlock::VBoundBlock() {
    setBox(vek::Box(vek::vector4(-29.0f, -30.0f, -20.0f), vek::vector4(29.0f, 30.0f, 20.0f)));
    setLife(20.0f);
    // The right side reaches 2000 because layPiece puts these blocks around x = 1000, well past
    // the 500 used on the left.
    setBound(vek::Box(vek::vector4(-500.0f, -1000.0f, -500.0f), vek::vector4(2000.0f, 1000.0f, 500.0f)));
}

void VBoundBlock::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    const vek::vector4 r = getRelativePosition();
    // The y velocity alone is added here, so in x the block keeps its place on the parent piece.
    // Any depth shrinks by 5% a frame, pulling the block back to the plane z = 0.
    setPosition(vek::vector4(r.x, r.y + getVel().y, r.z * 0.95f));
}

void VBoundBlock::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    GameObject* o = m->from;
    Solid* s = toSolid(o);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!s || !t) return;
    if (isGround(o)) {
        const vek::vector4 v = getVel();
        // A block resting or already moving off the surface is left alone; otherwise a bounce
        // would be reversed again while the two still overlap.
        if (dot(m->normal, unit(v)) >= 0.0f) return;
        // Back out of the ground and bounce, damped.
        const vek::vector4 r = getRelativePosition();
        // Steps back against the pull by the current speed. A ceiling block rising at 0.2 is moved
        // down by 0.2 and leaves at -0.02.
        setPosition(vek::vector4(r.x, r.y - v.length() * unit(getAccel()).y, r.z));
        setVel(v * -0.1f);
    } else if (isEnemy(o) && !isFraction(o)) {
        t->damage(this, o, 0.2f, nullptr);
        // The smaller of the two breaks; at equal volume this block survives.
        if (getVolume() < s->getVolume()) t->destroy(nullptr, this, 0);
    }
}

// ---- Burst and Burst2

Burst::Burst(const vek::vector4& direction, float strength) : direction_(direction), strength_(strength) {
    setAccel(vek::vector4(-0.025f, 0.09f * direction.y, 0.0f, 0.0f));
    playSound("se026");
}

void Burst::onUpdate(UpdateMessage* m) {
    HaveVelocity::onUpdate(m);
    ++counter_;
    setPosition(getPosition() + getVel());
    for (GameObject* o : touching(this, detector_, getPosition())) {
        // The state can change in the middle of the loop, so blocks listed after the ground are
        // kicked in the same frame, while those listed before it wait for the next one.
        if (state_ == 0 && isGround(o)) {
            // On the ground: it stops, then runs right along it.
            state_ = 1;
            setVel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
            setAccel(vek::vector4(0.015f, 0.0f, 0.0f, 0.0f));
        } else if (state_ == 1) {
            // The kick points away from the surface: a burst sent up with strength 4 gives the
            // block a y velocity of -4.
            kick(this, o, direction_ * -strength_);
        }
    }
    if (state_ == 1) trail(getPosition(), direction_ * (-0.25f * strength_));
    killIfOutside(vek::vector2(600.0f, 100.0f), this);
}

void Burst::draw() {
    // Once on the ground the flare is gone and the cube trail alone shows the wave. Until then its
    // size swings between 32 and 44.
    if (state_ != 0) return;
    const float s = 38.0f + 6.0f * sinDeg(34.0f * static_cast<float>(counter_));
    drawBillboard(getPosition(), "flare.png", vek::vector4(s, s, s), 0.0f);
}

Burst2::Burst2(const vek::vector4& velocity, const vek::vector4& direction) : direction_(direction) {
    setVel(velocity);
    playSound("se026");
}

void Burst2::onUpdate(UpdateMessage* m) {
    Optional::onUpdate(m);
    ++counter_;
    setPosition(getPosition() + getVel());
    for (GameObject* o : touching(this, detector_, getPosition())) kick(this, o, direction_ * -7.0f);
    trail(getPosition(), direction_ * (-0.25f * 7.0f));
    // Damping of 2.5% a frame ends the wave: from a speed of 12 it drops below 0.5 after about 126
    // frames, some 460 units away.
    setVel(getVel() * 0.975f);
    if (getVel().length() < 0.5f)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
    killIfOutside(vek::vector2(600.0f, 100.0f), this);
}

// ---- BoundBurstMine

BoundBurstMine::BoundBurstMine() {
    setLife(20.0f);
    setMaxSpeed(10.0f);
}

void BoundBurstMine::chase() {
    // Reopens the bounce for the coming frame; without this reset the mine would register its
    // first bounce and no other.
    touched_ = false;
    const vek::vector4& v = getVel();
    const vek::vector4& r = getRelativePosition();
    setPosition(vek::vector4(r.x + v.x, r.y + v.y, (r.z + v.z) * 0.95f, 1.0f));
}

// The pulse runs between 0 and 1, one full swing every 72 frames of age.
void BoundBurstMine::draw() { drawGlow((sinDeg(5.0f * static_cast<float>(getAge())) + 1.0f) * 0.5f, 0.0f, 0.0f); }

void BoundBurstMine::burst() {
    // A mine shot down before its second bounce releases no waves.
    if (bounces_ != 2) return;
    // The second bounce leaves the velocity unreversed, so its sign still tells which surface was
    // hit, and the waves kick blocks away from that side.
    const float s = getVel().y >= 0.0f ? 1.0f : -1.0f;
    for (float vx : {12.0f, -12.0f}) {
        Burst2* b = new Burst2(vek::vector4(vx, 0.0f, 0.0f, 0.0f), vek::vector4(0.0f, s, 0.0f, 0.0f));
        b->setPosition(contact_);
    }
}

void BoundBurstMine::onDamage(DamageMessage* m) {
    // Hits from the ship's rays and lasers are dropped before they reach the mine's life.
    if (isShipWeapon(m->source)) return;
    Mine::onDamage(m);
}

void BoundBurstMine::onCollide(CollideMessage* m) {
    Enemy::onCollide(m);
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    if (!isGround(o)) {
        if (dynamic_cast<VBoundBlock*>(o)) t->destroy(this, o, 0);
        return;
    }
    // One bounce a frame, however many grounds it touches.
    if (touched_ || bounces_ >= 2) return;
    touched_ = true;
    if (++bounces_ == 2) {
        // Stored before the destroy call because burst places both waves at this point.
        contact_ = m->point;
        contact_.w = 1.0f;
        t->destroy(nullptr, this, 0);
        return;
    }
    const vek::vector4 v = getVel();
    // Pushed out along the normal by its speed plus 2, so that it starts the next frame clear of
    // the ground. The normal is turned into the parent's space first, since positions are relative
    // to the parent.
    moveBy(this, transformDirection(getParentInverseMatrix(), m->normal * (v.length() + 2.0f)));
    // Reverses y alone, which suits floors and ceilings: (1.5, 5) becomes (0.9, -3).
    setVel(vek::vector4(0.6f * v.x, -0.6f * v.y, 0.6f * v.z, 0.0f));
}

// ---- fighters

void Fighter_Turn::onUpdate(UpdateMessage*) {
    Fighter* f = getObject();
    if (!f) return;
    ++counter_;
    // Flies straight for 180 frames, 630 units for a direction of length 1, then turns on the spot
    // by 3 degrees for 30 frames, 90 in all, and flies on.
    if (subState_ != 1) moveBy(f, f->getDirection() * 3.5f);
    if (subState_ == 0 && counter_ >= 180) {
        subState_ = 1;
        counter_ = 0;
    } else if (subState_ == 1) {
        f->setDirection(turnZ(f->getDirection(), turn_ ? 3.0f : -3.0f));
        if (counter_ >= 30) subState_ = 2;
    }
}

HeavyFighter_Run::HeavyFighter_Run(bool mirror)
    : mirror_(mirror), accel_(-0.05f, mirror ? 0.005f : -0.005f, 0.0f, 0.0f) {}

void HeavyFighter_Run::onConstruct(ConstructMessage*) {
    setRoll(mirror_ ? 90.0f : -90.0f);
    setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
}

void HeavyFighter_Run::onUpdate(UpdateMessage*) {
    HeavyFighter* f = getObject();
    if (!f) return;
    ++count_;
    // Ninety steps of one degree bring the roll from 90 or -90 back to 0 on frame 209, just before
    // the mines are released on frame 210.
    if (count_ >= 120 && count_ < 210) setRoll(getRoll() + (mirror_ ? -1.0f : 1.0f));
    if (count_ == 180) accel_ = vek::vector4(0.025f, 0.0f, 0.0f, 0.0f);
    if (count_ == 210) {
        // Two burst mines from each side hull it still has.
        for (int i = 0; i < 2; ++i) {
            HeavyFighter::Parts* p = getPart(i);
            if (!p) continue;
            const float side = i == 0 ? 1.0f : -1.0f;
            const vek::matrix44& pm = p->getMatrix();
            for (float x : {-25.0f, -75.0f}) {
                BurstMine* mine = new BurstMine();
                const vek::matrix44& inv = mine->getParentInverseMatrix();
                // Goes from hull space to world space and then into the mine's own parent space.
                // Points carry w = 1 and the velocity below w = 0, so the hull's offset does not
                // leak into the speed.
                mine->setPosition(vek::matrix44::transform(
                    inv, vek::matrix44::transform(pm, vek::vector4(x, 55.0f * side, 0.0f, 1.0f))));
                mine->setVel(transformDirection(
                    inv, vek::matrix44::transform(pm, vek::vector4(0.0f, 2.5f * side, 0.0f, 0.0f))));
                mine->setGroup(p->getGroup());
            }
        }
    }
    if (count_ > 180) velocity_.y *= 0.97f;
    velocity_ = velocity_ + accel_;
    moveBy(f, velocity_);
}

// ---- Core

Boss::Core::Core() : BlueBossCore(BossId::Stage2, 0.8f) { setBox(vek::Box(vek::vector4(40.0f, 40.0f, 40.0f))); }

void Boss::Core::onDamage(DamageMessage* m) {
    // When repostThrown reports that it has taken the hit, the normal handling is skipped, so one
    // hit is not counted by both.
    if (!repostThrown(m, 2.0f)) BossCore::onDamage(m);
}

void Boss::Core::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    if (isFraction(o) || dynamic_cast<VBoundBlock*>(o))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, o, 0);
}

// ---- CoreParts

Boss::CoreParts::CoreParts(Core* core) : core_(core) {
    setLife(9999.0f);
    if (core) setGroup(core->getGroup());
    setBox(vek::Box(vek::vector4(80.0f, -25.0f, -15.0f), vek::vector4(90.0f, 25.0f, 15.0f)));
}

// Reports the core's damage as its own, so plates and core agree; 0 once the core is gone.
float Boss::CoreParts::getDamage() { return core_ ? core_->getDamage() : 0.0f; }

void Boss::CoreParts::draw() {
    setEmission(core_ ? core_->getGlowColor() : kBlack);
    setFrontDiffuse(0.3f, 0.3f, 1.0f, 0.8f);
    HaveDirection::draw();
    // Diffuse and emission are put back after drawing, or whatever is drawn next would inherit the
    // plate's tint and glow.
    setFrontDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
    setEmission(kBlack);
}

void Boss::CoreParts::onUpdate(UpdateMessage* m) {
    HaveDirection::onUpdate(m);
    // The pointer is dropped as soon as the core is marked dead; the other methods test it for
    // null before use.
    if (core_ && core_->isDead()) core_ = nullptr;
}

void Boss::CoreParts::onDamage(DamageMessage* m) {
    if (!core_) return;
    // The plate's own life is not touched. The hit goes on under its first sender, with the
    // doubling applied here, and is lost when there is no core.
    if (IThreadSpecificMethod* t = getThreadSpecificMethod())
        t->damage(m->from, core_, doubledBy(m->source, m->amount), nullptr);
}

void Boss::CoreParts::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    if (isFraction(o) || dynamic_cast<VBoundBlock*>(o))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, o, 0);
}

// ---- Boss

int32_t Boss::pattern_ = 1;
int32_t Boss::patternFrame_ = 0;
// In stateAttack2 just y is set, so x and z stay 0 and the move is purely vertical.
vek::vector4 Boss::aimMove_(0.0f, 0.0f, 0.0f, 0.0f);

vek::vector4& Boss::gaugeColour() {
    // Built at the first call, so it is ready when the constructor passes it to BossBase, before
    // any member of Boss exists.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

Boss::Boss() : BossBase(BossId::Stage2, gaugeColour()) {
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    setState(&Boss::stateEntry);
    base_ = new Layer();
    // The extra reference keeps the layer object valid while the boss points at it; baseRetained_
    // records that it is still owed back.
    base_->retain();
    baseRetained_ = true;
    base_->setPosition(vek::vector4(-600.0f, 0.0f, 0.0f));
    spin1_ = new RotLayer();
    spin1_->setParent(base_);
    spin1_->setAxis(vek::vector4(0.0f, 1.0f, 0.0f, 0.0f));
    spin1_->setRotateSpeed(0.7f);
    spin2_ = new RotLayer();
    // Hangs from spin1_, so its plates turn about both axes. With its own speed at 0 all twelve
    // plates form one ring until stateTransform.
    spin2_->setParent(spin1_);
    spin2_->setAxis(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
    spin2_->setRotateSpeed(0.0f);

    Core* core = new Core();
    core->setParent(base_);
    setCore(core);
    for (int i = 0; i < 12; ++i) {
        CoreParts* p = new CoreParts(core);
        // Plates stand 30 degrees apart, even ones on spin1_ and odd ones on spin2_, so neighbours
        // separate when spin2_ starts to turn.
        p->setParent(i % 2 == 0 ? spin1_ : spin2_);
        vek::matrix44 turn;
        turn.rotateY(30.0f * static_cast<float>(i));
        p->setDirection(vek::matrix44::transform(turn, vek::vector4(1.0f, 0.0f, 0.0f, 0.0f)));
        plates_[i] = p;
    }
    // The camera follows the ship up and down by 100, never sideways.
    if (IGame* g = getGame()) g->setCameraRange(0.0f, 100.0f, 0.0f, -100.0f);
    setDrift(0.01f, 0.0f, 0.0f);
}

void Boss::onKill(KillMessage* m) {
    letGoLayer(base_, baseRetained_);
    BossBase::onKill(m);
}

void Boss::clearDeadParts() {
    clearDead(plates_);
    if (spin1_ && spin1_->isDead()) spin1_ = nullptr;
    if (spin2_ && spin2_->isDead()) spin2_ = nullptr;
    forgetDeadLayer(base_, baseRetained_);
}

void Boss::countFrame() {
    // The corridor gathers speed to 3 a frame leftward.
    setScroll(std::max(scrollStep.x - 0.01f, -3.0f), scrollStep.y, scrollStep.z);
}

bool Boss::escapeCountdownRuns() {
    Core* c = getStage2Core();
    // Holds the countdown while the core is invincible, as it is throughout stateTransform.
    return c && c->getLife() > 0.0f && !c->isInvincible();
}

void Boss::perFrame() {
    if (!inDestroyedState() && !inEscapeState()) buildCorridor();
}

bool Boss::keepsEnemy(GameObject* o) { return dynamic_cast<CoreParts*>(o) != nullptr; }

void Boss::buildCorridor() {
    corridor_.x += scrollStep.x;
    corridor_.y += scrollStep.y;
    corridor_.z += scrollStep.z;
    if (corridor_.x >= -180.0f) return;
    // Adding 180 instead of setting 0 keeps the overshoot, so pieces stay 180 apart: at -181.5 the
    // offset becomes -1.5 and the new pair goes to x = 998.5. One pair a call is enough because a
    // step is far shorter than a piece.
    corridor_.x += 180.0f;
    const float h = halfHeight_;
    layPiece(h, vek::Box(vek::vector4(0.0f, 0.0f, -40.0f), vek::vector4(179.0f, h, 40.0f)), -30.0f, 0.2f);
    layPiece(-h, vek::Box(vek::vector4(0.0f, -h, -40.0f), vek::vector4(179.0f, 0.0f, 40.0f)), 30.0f, -0.2f);
}

// A corridor piece at the offset, its blocks held against it by their pull.
void Boss::layPiece(float y, const vek::Box& box, float blockY, float blockAccel) {
    LGround* g = new LGround();
    g->setPosition(vek::vector4(corridor_.x + 1000.0f, corridor_.y + y, corridor_.z));
    g->setBox(box);
    g->setLightDirection(1);
    // With a half width of 29 the blocks cover 1 to 59, 61 to 119 and 121 to 179, clear of each
    // other and within the piece's 179. Their parent is the piece, so they scroll with it.
    for (float x : {30.0f, 90.0f, 150.0f}) {
        VBoundBlock* b = new VBoundBlock();
        b->setParent(g);
        b->setGroup(0);
        b->setPosition(vek::vector4(x, blockY, 0.0f));
        b->setAccel(vek::vector4(0.0f, blockAccel, 0.0f, 0.0f));
    }
}

void Boss::spawnMediumBlock(const vek::vector4& p) {
    MediumBlock* b = new MediumBlock();
    b->setPosition(p);
    // Drawn in separate statements because C++ leaves the order of evaluating arguments open; the
    // first draw goes to y and the second to x.
    const float r1 = gameRandom();
    const float r2 = gameRandom();
    b->setVel(vek::vector4(2.0f * r2 - 1.5f, 2.0f * r1 - 1.0f, 0.0f, 0.0f));
    b->setAccel(vek::vector4(-0.02f, 0.0f, 0.0f, 0.0f));
    b->setMaxSpeed(3.0f);
}

void Boss::spawnMediumBlockAtRandom() {
    const float q1 = gameRandom();
    const float q2 = gameRandom();
    spawnMediumBlock(vek::vector4(450.0f + 30.0f * (2.0f * q2 - 1.0f), 70.0f * (2.0f * q1 - 1.0f), 0.0f));
}

void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    if (f > 180 && base_) {
        const float ff = static_cast<float>(f);
        const vek::vector4 r = base_->getRelativePosition();
        // Adds the change in the sine since the last frame. Over frames 181 to 480 the changes
        // total 250, easing the base from x = -600 to -350.
        const float dx = 250.0f * (sinDeg(0.3f * (ff - 180.0f)) - sinDeg(0.3f * (ff - 181.0f)));
        base_->setPosition(vek::vector4(r.x + dx, r.y, r.z));
    }
    if (f == 480) {
        setState(&Boss::stateAttack1);
        // The frame number has to restart with the state: stateAttack1 sets up its patterns on
        // frame 1.
        setStateFrame(0);
        if (IBossCore* c = getCoreRules()) c->setCoreInvincible(false);
    }
}

void Boss::stateAttack1() {
    if (getStateFrame() == 1) {
        pattern_ = 1;
        patternFrame_ = 0;
    }
    // The patterns run on their own counter, so each can start over at 1 while the state frame
    // number keeps rising.
    const int32_t n = ++patternFrame_;
    Core* core = getStage2Core();
    if (!core) return;
    const vek::vector4 at = core->getPosition();
    if (pattern_ == 0) {
        if (n % 90 == 0 && n < 1100) spawnMediumBlockAtRandom();
        static const int32_t frames[6] = {60, 180, 330, 480, 630, 780};
        static const float strengths[6] = {4.0f, 4.6f, 5.2f, 5.8f, 6.4f, 7.0f};
        for (int i = 0; i < 6; ++i) {
            if (n != frames[i]) continue;
            Burst* b = new Burst(vek::vector4(0.0f, i % 2 == 0 ? 1.0f : -1.0f, 0.0f, 0.0f), strengths[i]);
            b->setPosition(at);
        }
        if (n == 1250) {
            pattern_ = 1;
            patternFrame_ = 0;
        }
    } else {
        static const vek::vector4 heavies[4] = {vek::vector4(-780.0f, -110.0f, 0.0f), vek::vector4(-740.0f, 110.0f, 0.0f),
                                                vek::vector4(-700.0f, -110.0f, 0.0f), vek::vector4(-660.0f, 110.0f, 0.0f)};
        // Heavies come at 60, 360, 660 and 960, each followed 30 frames later by a burst toward
        // its own side and five fighters on the other. For i = 0 the heavy is at y = -110 and the
        // fighters at y = 80.
        for (int i = 0; i < 4; ++i) {
            if (n == 60 + 300 * i) {
                HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Run(heavies[i].y < 0.0f)));
                h->setPosition(heavies[i]);
            }
            if (n != 90 + 300 * i) continue;
            const bool odd = i % 2 == 1;
            Burst* b = new Burst(vek::vector4(0.0f, odd ? 1.0f : -1.0f, 0.0f, 0.0f), 5.0f);
            b->setPosition(at);
            for (int j = 0; j < 5; ++j) {
                Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Turn(odd)));
                f->setPosition(vek::vector4(-420.0f - 100.0f * static_cast<float>(j), odd ? -80.0f : 80.0f, 0.0f));
                f->setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
            }
        }
        if (n == 1060) {
            pattern_ = 0;
            patternFrame_ = 0;
        }
    }
    // Tested each frame whichever pattern is running, so a pattern can be cut short. Of a maximum
    // of 1000, life has to fall below 450.
    if (core->getLife() < 0.45f * getMaxLife()) {
        setState(&Boss::stateTransform);
        setStateFrame(0);
        core->setCoreInvincible(true);
    }
}

void Boss::stateTransform() {
    const int32_t f = getStateFrame();
    const float ff = static_cast<float>(f);
    if (spin1_) {
        const vek::vector4& a = spin1_->getAxis();
        spin1_->setAxis(vek::vector4(a.x + 0.002f, a.y, a.z + 0.002f, 0.0f));
    }
    // Reaches 0.7 at frame 300, the speed spin1_ was given at the start.
    if (spin2_) spin2_->setRotateSpeed(ff * 0.0023333333f);
    if (base_) {
        const vek::vector4 r = base_->getRelativePosition();
        // Moves a further 50 to the right in all, so the second attack is fought from x = -300.
        base_->setPosition(vek::vector4(r.x + 50.0f * (sinDeg(0.3f * ff) - sinDeg(0.3f * (ff - 1.0f))), r.y, r.z));
    }
    if (f == 300) {
        setState(&Boss::stateAttack2);
        setStateFrame(0);
        if (IBossCore* c = getCoreRules()) c->setCoreInvincible(false);
    }
}

namespace {
// The cosine ease of the second attack's move to the player's height.
float aimEase(int32_t j) { return 1.0f - (std::cos(1.5f * static_cast<float>(j) * vek::degToRad) + 1.0f) / 2.0f; }
} // namespace

void Boss::stateAttack2() {
    const int32_t f = getStateFrame();
    const int32_t k = f % 180;
    if (k == 1 && base_) {
        // Starts at zero, so with no player position written the boss heads for the middle.
        vek::vector4 p(0.0f, 0.0f, 0.0f);
        getClosestPlayerPosition(p, getPosition());
        // Taken once per 180-frame cycle; later player movement is ignored until the next one.
        // From y = 20 with the player at 200, the goal is held to 140 and the move is 120.
        aimMove_.y = std::min(140.0f, std::max(-140.0f, p.y)) - base_->getRelativePosition().y;
    }
    if (k <= 120 && base_) {
        const vek::vector4 r = base_->getRelativePosition();
        // The shares add up to 1 over 120 frames, so the base arrives at the goal just as the mine
        // is thrown.
        const float e = aimEase(k) - aimEase(k - 1);
        base_->setPosition(vek::vector4(r.x + aimMove_.x * e, r.y + aimMove_.y * e, r.z + aimMove_.z * e));
    }
    Core* core = getStage2Core();
    if (!core) return;
    const vek::vector4 at = core->getPosition();
    if (k == 120) {
        // Thrown toward the middle, falling back.
        const float s = at.y < 0.0f ? 1.0f : -1.0f;
        BoundBurstMine* m = new BoundBurstMine();
        m->setPosition(at);
        m->setGroup(core->getGroup());
        m->setVel(vek::vector4(1.5f, 5.0f * s, 0.0f, 0.0f));
        // The pull opposes the throw: 5 against 0.12 a frame turns the mine round after about 42
        // frames.
        m->setAccel(vek::vector4(0.01f, -0.12f * s, 0.0f, 0.0f));
    }
    // Falls at 150 in every second cycle, 30 frames after a bouncing mine.
    if (f % 360 == 330) {
        GravityMine* m = new GravityMine();
        m->setPosition(at);
        m->setVel(vek::vector4(10.0f, 0.0f, 0.0f, 0.0f));
        m->setGroup(core->getGroup());
    }
    if (f % 90 == 0) spawnMediumBlockAtRandom();
}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) beginDestroyed();
    destroyedGlow(f);
    if (spin1_) spin1_->setRotateSpeed(spin1_->getRotateSpeed() * 0.995f);
    // spin2_ slows about twice as fast: after 100 frames it has 37% of its speed left, spin1_ 61%.
    if (spin2_) spin2_->setRotateSpeed(spin2_->getRotateSpeed() * 0.99f);
    if (f == numbers_.destroyedEnd) {
        destroyPart(getCore(), 0);
        // The plates go with the core.
        killPart(base_);
        killSelf();
    }
}

// Along the base's own x axis as it stands.
void Boss::stateEscape() {
    const vek::vector4 x(1.0f, 0.0f, 0.0f, 0.0f);
    // With w = 0 the matrix turns the axis without adding the base's position. If the base is
    // gone, the world's x axis stands in.
    escapeLayer(base_, escapeStart_, base_ ? vek::matrix44::transform(base_->getMatrix(), x) : x);
}

GameObject* createBoss() { return new Boss(); }

} // namespace stage2
} // namespace strivalon
