/*
 * Flies a craft made of a small core with three hull pieces and two arms, each with its own life.
 * The craft clears pointers to dead pieces at each update and is destroyed once all five are gone,
 * so the programs test a piece before firing from it. Each program stores its starting heading in
 * onConstruct, then adds one to count_ and runs the current phase through a member function
 * pointer. A phase that ends sets count_ to 0 and selects the next, so frame numbers are local to
 * a phase. All programs finish in leave.
 */
#include "game/enemies/heavy.h"

#include <cmath>

#include "game/enemies/aim.h"
#include "game/enemies/common.h"
#include "game/enemies/laseramp.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

template <class P, size_t N>
void clearDeadParts(P* (&parts)[N]) {
    for (P*& p : parts)
        if (p && p->isDead()) p = nullptr;
}

// A point of the craft's model in its parent's space.
vek::vector4 inParent(HeavyFighter* f, const vek::vector4& local) {
    // Goes through world space, since the model point and the result belong to different spaces; w
    // is then forced to 1 to keep it a point.
    const vek::vector4 w = vek::matrix44::transform(f->getMatrix(), local);
    vek::vector4 p = vek::matrix44::transform(f->getParentInverseMatrix(), w);
    p.w = 1.0f;
    return p;
}

// The position is taken in the space of the craft's parent, as inParent returns it.
BurstMissile* launch(HeavyFighter* f, const vek::vector4& at, bool follow) {
    BurstMissile* m = new BurstMissile(follow);
    m->setParent(findLayer(f->getParent()));
    m->setPosition(at);
    m->setDirection(f->getDirection());
    m->setGroup(f->getGroup());
    return m;
}

} // namespace

// ---- pieces

void crushOrScratch(BasicEnemy* piece, CollideMessage* m) {
    Solid* s = toSolid(m->from);
    if (!s) return;
    // The limit equals a cube with sides of 100. Anything that large destroys the piece at once;
    // smaller solids cause collision damage, and senders that are not solids are ignored.
    if (s->getVolume() >= 1000000.0f) {
        if (IThreadSpecificMethod* t = piece->getThreadSpecificMethod()) t->destroy(m->from, piece, 0);
    } else {
        takeCollisionDamage(m, piece, 0.1f);
    }
}

void HeavyFighter::Parts::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    crushOrScratch(this, m);
}

void HeavyFighter::Arm::onUpdate(UpdateMessage* m) {
    Parts::onUpdate(m);
    // The swing keeps 87 % of itself each update, so a sideways swing of 1 moves the arm about 6.7
    // in all. In x the arm is also drawn back toward 0 by 2 % an update.
    swing = vek::vector4(swing.x * 0.87f, swing.y * 0.87f, swing.z * 0.87f, swing.w);
    const vek::vector4 r = getRelativePosition();
    setPosition(vek::vector4((r.x + swing.x) * 0.98f, r.y + swing.y, r.z + swing.z, 1.0f));
}

// ---- craft

HeavyFighter::HeavyFighter(RefPtr<IControler> controler) {
    setControler(controler);
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    setLife(20.0f);
    setCredit(80.0f);
    setBound(vek::Box(vek::vector4(1400.0f, 1400.0f, 1400.0f)));
    // Each row holds the lower corner and then the upper corner. Index 0 is the front piece; 1 and
    // 2 are the side pieces, which the missile and mine steps address by these numbers.
    static const float hullBoxes[3][6] = {
        {20, -15, -20, 120, 15, 20}, {-35, 15, -15, 50, 40, 15}, {-35, -40, -15, 50, -15, 15}};
    static const float hullLife[3] = {60.0f, 35.0f, 35.0f};
    static const float armBoxes[2][6] = {{-100, 40, -20, 0, 70, 20}, {-100, -70, -20, 0, -40, 20}};
    for (int i = 0; i < 3; ++i) {
        const float* b = hullBoxes[i];
        hulls_[i] = new Parts;
        hulls_[i]->setBox(vek::Box(vek::vector4(b[0], b[1], b[2]), vek::vector4(b[3], b[4], b[5])));
        hulls_[i]->setLife(hullLife[i]);
        ChildEnemy::joinParent(this, hulls_[i]);
    }
    for (int i = 0; i < 2; ++i) {
        const float* b = armBoxes[i];
        arms_[i] = new Arm;
        arms_[i]->setBox(vek::Box(vek::vector4(b[0], b[1], b[2]), vek::vector4(b[3], b[4], b[5])));
        arms_[i]->setLife(50.0f);
        ChildEnemy::joinParent(this, arms_[i]);
    }
    // Comes last, because the override hands the group on to the pieces and they must exist by
    // then.
    setGroup(Solid::newGroup());
}

void HeavyFighter::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* p : hulls_)
        if (p) p->setGroup(g);
    for (Arm* a : arms_)
        if (a) a->setGroup(g);
}

void HeavyFighter::updateMatrix(vek::matrix44& m) {
    Base::updateMatrix(m);
    // Applied after the base matrix, so the craft rolls about its own long axis whatever its
    // heading.
    m.rotateX(roll_);
}

void HeavyFighter::draw() {
    setEmission(vek::vector4(0.2f, 0.2f, 1.0f, 1.0f));
    Base::draw();
    // Set back to black so that the core's blue glow does not spread to later drawing.
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // The flame size swings between 32 and 38. The phase advances 53 degrees an update, so a full
    // swing takes about 7 updates and looks like flicker.
    const float s = 35.0f + 3.0f * std::sin(flame_ * degToRad);
    // The order has to match offsets below. A lost piece loses its flame, and an arm's flame moves
    // with the arm.
    GameObject* pieces[4] = {hulls_[1], hulls_[2], arms_[0], arms_[1]};
    static const vek::vector4 offsets[4] = {vek::vector4(-40, 30, 0, 0), vek::vector4(-40, -30, 0, 0),
                                            vek::vector4(-105, 55, 0, 0), vek::vector4(-105, -55, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        if (!pieces[i]) continue;
        const vek::vector4 r = static_cast<ChildEnemy*>(pieces[i])->getRelativePosition();
        const vek::vector4 at(r.x + offsets[i].x, r.y + offsets[i].y, r.z + offsets[i].z, 1.0f);
        drawBillboard(vek::matrix44::transform(getMatrix(), at), "burner.png", vek::vector4(s, s, s, 0.0f), 0.0f);
    }
}

void HeavyFighter::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    clearDeadParts(hulls_);
    clearDeadParts(arms_);
    // The core does not outlive its pieces: value 0 makes onDestroy show the impact.
    if (!hulls_[0] && !hulls_[1] && !hulls_[2] && !arms_[0] && !arms_[1]) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
        return;
    }
    flame_ += 53.0f;
    if (armState_ == OPENING) {
        // Half a unit an update makes 60 updates for the full 30.
        opening_ = std::fmin(opening_ + 0.5f, 30.0f);
        if (opening_ >= 30.0f) armState_ = OPEN;
    } else if (armState_ == CLOSING) {
        opening_ = std::fmax(opening_ - 0.5f, 0.0f);
        if (opening_ <= 0.0f) armState_ = CLOSED;
    } else {
        // With the arms at rest their y is left alone, so that the swing in Arm::onUpdate can act
        // on it.
        return;
    }
    const float sign[2] = {1.0f, -1.0f};
    for (int i = 0; i < 2; ++i) {
        if (!arms_[i]) continue;
        const vek::vector4 r = arms_[i]->getRelativePosition();
        // Replaces only y, mirrored for the second arm; x and z keep what the swing has done.
        arms_[i]->setPosition(vek::vector4(r.x, sign[i] * opening_, r.z, 1.0f));
    }
}

void HeavyFighter::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    if (m->value == 0) seam::createMediumImpact(getPosition());
}

// ---- the family's shared steps

void HeavyFighter_Controler::sideMissiles(bool follow) {
    HeavyFighter* f = getObject();
    const float y[2] = {30.0f, -30.0f};
    for (int i = 0; i < 2; ++i)
        if (f->getPart(1 + i)) launch(f, inParent(f, vek::vector4(45.0f, y[i], 0.0f, 1.0f)), follow);
}

void HeavyFighter_Controler::armMissiles(float k, bool follow) {
    HeavyFighter* f = getObject();
    const float turn[2] = {135.0f, -135.0f};
    for (int i = 0; i < 2; ++i) {
        HeavyFighter::Arm* a = f->getArm(i);
        if (!a) continue;
        vek::vector4 at = vek::matrix44::transform(f->getParentInverseMatrix(), a->getCenter());
        at.w = 1.0f;
        // The offset points back and outward: for a heading along x and k = 50 it is about -35 in
        // x and 35 to one side, mirrored for the other arm.
        launch(f, at, follow)->setLaunchOffset(turnAboutZ(f->getDirection(), turn[i]) * k);
    }
}

void HeavyFighter_Controler::volley(bool follow) {
    sideMissiles(follow);
    armMissiles(50.0f, follow);
}

// The caller's phase has to start with count_ at 0, or the equality test could be missed and the
// craft would not be removed. From rest with a unit heading, 0.03 over 200 frames covers about 603
// units.
void HeavyFighter_Controler::leave(float accel, int32_t frames) {
    HeavyFighter* f = getObject();
    speed_ += accel;
    moveBy(f, f->getDirection() * speed_);
    if (count_ == frames)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, f);
}

// Takes t from 0 to 1 and eases at both ends: 0.25 gives about 26 degrees, 0.5 gives 90 and 1
// gives 180. The angle is measured from startDirection_ and not from the current heading, so
// errors do not add up.
void HeavyFighter_Controler::uTurn(float t, float sign) {
    const float a = 180.0f * (1.0f - std::cos(180.0f * t * degToRad)) * 0.5f;
    getObject()->setDirection(turnAboutZ(startDirection_, sign * a));
}

// ---- PutMines

void HeavyFighter_PutMines::onConstruct(ConstructMessage*) {
    HeavyFighter* f = getObject();
    start_ = f->getRelativePosition();
    startDirection_ = f->getDirection();
    move_ = f->getDirection() * 900.0f;
    f->openArms();
}

void HeavyFighter_PutMines::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*phase_)();
}

void HeavyFighter_PutMines::sweepPhase() {
    HeavyFighter* f = getObject();
    const int32_t n = count_;
    if (n == 150) {
        const float y[2] = {30.0f, -30.0f};
        for (int i = 0; i < 2; ++i) {
            if (!f->getPart(1 + i)) continue;
            BurstMine* m = new BurstMine;
            m->setParent(findLayer(f->getParent()));
            // The mines start behind the two side pieces and drift backward at 4 a frame, away
            // from the craft's path.
            m->setPosition(inParent(f, vek::vector4(-40.0f, y[i], 0.0f, 1.0f)));
            m->setVel(f->getDirection() * -4.0f);
            m->setGroup(f->getGroup());
        }
    }
    if (n == 350) f->closeArms();
    if (n <= 600) {
        // The path is computed from start_ each time. The sine peaks at frame 500 with the full
        // 900 units; by frame 600 it stands at 108 degrees, about 856, so the craft is already
        // coming back while it turns.
        const vek::vector4 p = start_ + move_ * std::sin(0.18f * degToRad * static_cast<float>(n));
        f->setPosition(vek::vector4(p.x, p.y, p.z, 1.0f));
    }
    if (n > 450 && n <= 600) uTurn(static_cast<float>(n - 450) / 150.0f);
    if (n == 600) {
        count_ = 0;
        phase_ = &HeavyFighter_PutMines::exitPhase;
    }
}

void HeavyFighter_PutMines::exitPhase() {
    if (count_ == 1) {
        // Two pairs with different offsets, so up to four missiles leave the arms on the first
        // frame of the exit.
        armMissiles(75.0f, false);
        armMissiles(150.0f, false);
    }
    leave(0.02f, 270);
}

// ---- Missiles

void HeavyFighter_Missiles::onConstruct(ConstructMessage*) {
    HeavyFighter* f = getObject();
    startDirection_ = f->getDirection();
    move_ = f->getDirection() * 400.0f;
}

void HeavyFighter_Missiles::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*phase_)();
    // Works together with the phases because they move the craft by increments; a position
    // computed from a stored start would discard the scroll.
    if (follow_) followScroll(getObject());
}

// The phase is read from the function pointer itself, so there is no second state to keep in step.
// A newly added phase would be reported as EXIT until it is tested here.
HeavyFighter_Missiles::Phase HeavyFighter_Missiles::getPhase() const {
    if (phase_ == &HeavyFighter_Missiles::approachPhase) return APPROACH;
    return phase_ == &HeavyFighter_Missiles::firePhase ? FIRE : EXIT;
}

void HeavyFighter_Missiles::approachPhase() {
    if (count_ <= 180) moveBy(getObject(), move_ * easeOutStep(count_, 180));
    if (count_ == 180) {
        count_ = 0;
        phase_ = &HeavyFighter_Missiles::firePhase;
    }
}

void HeavyFighter_Missiles::firePhase() {
    const int32_t n = count_;
    // Four volleys 60 frames apart, each of up to four missiles, fewer once side pieces or arms
    // are lost.
    if (n == 30 || n == 90 || n == 150 || n == 210) volley(follow_);
    if (n >= 301 && n <= 450) uTurn(static_cast<float>(n - 300) / 150.0f);
    if (n == 450) {
        count_ = 0;
        phase_ = &HeavyFighter_Missiles::exitPhase;
    }
}

void HeavyFighter_Missiles::exitPhase() { leave(0.03f, 200); }

// ---- Missiles2

void HeavyFighter_Missiles2::onConstruct(ConstructMessage*) {
    HeavyFighter* f = getObject();
    startDirection_ = f->getDirection();
    move_ = f->getDirection() * 400.0f;
}

void HeavyFighter_Missiles2::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*phase_)();
    if (follow_) followScroll(getObject());
}

HeavyFighter_Missiles2::Phase HeavyFighter_Missiles2::getPhase() const {
    if (phase_ == &HeavyFighter_Missiles2::approachPhase) return APPROACH;
    if (phase_ == &HeavyFighter_Missiles2::aimPhase) return AIM;
    return phase_ == &HeavyFighter_Missiles2::firePhase ? FIRE : EXIT;
}

void HeavyFighter_Missiles2::approachPhase() {
    if (count_ <= 180) moveBy(getObject(), move_ * easeOutStep(count_, 180));
    if (count_ == 180) {
        count_ = 0;
        phase_ = &HeavyFighter_Missiles2::aimPhase;
    }
}

void HeavyFighter_Missiles2::aimPhase() {
    HeavyFighter* f = getObject();
    // onUpdate has already counted this frame, so count_ rises by 2 here and the phase lasts 60
    // updates.
    ++count_;
    const vek::vector4 p = f->getPosition();
    vek::vector4 to = aimPoint(p) - p;
    // Clearing w keeps the length and the later transform to the three space axes.
    to.w = 0.0f;
    to.normalize();
    // Adds 3 % of the unit vector to the target, taken into the parent's space, so the heading
    // bends gradually instead of snapping round.
    f->setDirection(f->getDirection() + transformDirection(f->getParentInverseMatrix(), to) * 0.03f);
    if (count_ > 119) {
        count_ = 0;
        phase_ = &HeavyFighter_Missiles2::firePhase;
    }
}

void HeavyFighter_Missiles2::firePhase() {
    HeavyFighter* f = getObject();
    const int32_t n = count_;
    if (n == 30 || n == 90 || n == 150 || n == 210) volley(follow_);
    // Aiming has left the heading away from startDirection_, where uTurn would begin with a jump.
    // The heading is instead pulled step by step toward the reverse of the start.
    if (n >= 301 && n <= 450) f->setDirection(f->getDirection() - startDirection_ * 0.03f);
    if (n == 450) {
        count_ = 0;
        phase_ = &HeavyFighter_Missiles2::exitPhase;
    }
}

void HeavyFighter_Missiles2::exitPhase() { leave(0.03f, 200); }

// ---- Laser

void HeavyFighter_Laser::onConstruct(ConstructMessage*) {
    HeavyFighter* f = getObject();
    startDirection_ = f->getDirection();
    move_ = f->getDirection() * 400.0f;
    const float y[2] = {55.0f, -55.0f};
    for (int i = 0; i < 2; ++i) {
        HeavyFighter::Arm* a = f->getArm(i);
        if (!a) continue;
        LaserAmp* amp = new LaserAmp(50);
        ChildGround::joinParent(a, amp);
        amp->setBox(vek::Box(vek::vector4(0.0f, -10.0f, -10.0f), vek::vector4(20.0f, 10.0f, 10.0f)));
        // The y of 55 is the middle of the arm's box, and the amplifier begins at x = 0, where the
        // arm ends. As a child of the arm it follows the arm's motion.
        amp->setPosition(vek::vector4(0.0f, y[i], 0.0f, 1.0f));
        amps_[i] = amp;
    }
}

void HeavyFighter_Laser::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*phase_)();
}

void HeavyFighter_Laser::approachPhase() {
    if (count_ <= 180) moveBy(getObject(), move_ * easeOutStep(count_, 180));
    if (count_ == 180) {
        count_ = 0;
        phase_ = &HeavyFighter_Laser::sweepPhase;
    }
}

void HeavyFighter_Laser::sweepPhase() {
    // uTurn eases this step: frame 175 gives about 26 degrees, frame 250 gives 90. The first 100
    // frames hold the heading, and turnSign_ picks the side.
    const int32_t n = count_;
    // 0.6 degrees a frame: the half turn is reached at frame 400.
    if (n > 100) uTurn(0.6f * static_cast<float>(n - 100) / 180.0f, turnSign_ ? -1.0f : 1.0f);
    if (n == 400) {
        count_ = 0;
        phase_ = &HeavyFighter_Laser::exitPhase;
    }
}

void HeavyFighter_Laser::exitPhase() { leave(0.03f, 200); }

} // namespace strivalon
