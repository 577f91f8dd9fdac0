/*
 * Flies a core with two wings under a controller until a wing is lost. Controllers set the
 * velocity or shift the position, and Fighter::onUpdate then adds the stored velocity to the
 * position. Losing a wing drops the controller, after which the fighter drifts and turns on its
 * own. The rush controller steps through exit, turn and dive with a method pointer and one
 * counter, which it resets between phases.
 */
#include "game/enemies/fighter.h"

#include <algorithm>
#include <cmath>

#include "game/enemies/common.h"
#include "game/frame/play/messenger.h"

namespace strivalon {

namespace {

// Ramming: 2 damage to any solid that is not a fragment, then we go.
void fighterCollide(GameObject* self, CollideMessage* m) {
    if (isSolid(m->from) && !isFraction(m->from)) ram(self, m->from, 2.0f);
}

} // namespace

void Fighter::Parts::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    // The wing passes itself, so a ramming wing asks for its own destruction and not the core's.
    fighterCollide(this, m);
}

Fighter::Fighter(RefPtr<IControler> controler) {
    setControler(controler);
    setLife(5.0f);
    setCredit(15.0f);
    setBox(vek::Box(vek::vector4(-5.0f, -12.5f, -12.5f), vek::vector4(20.0f, 12.5f, 12.5f)));
    const vek::Box wings[2] = {
        vek::Box(vek::vector4(-30.0f, 2.0f, -12.5f), vek::vector4(5.0f, 25.0f, 5.0f)),
        vek::Box(vek::vector4(-30.0f, -2.0f, -12.5f), vek::vector4(5.0f, -25.0f, 5.0f)),
    };
    for (int i = 0; i < 2; ++i) {
        parts_[i] = new Parts;
        ChildEnemy::joinParent(this, parts_[i]);
        parts_[i]->setGroup(getGroup());
        parts_[i]->setLife(2.0f);
        parts_[i]->setBox(wings[i]);
    }
}

void Fighter::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* p : parts_)
        if (p) p->setGroup(g);
}

void Fighter::draw() {
    Base::draw();
    static const vek::vector4 offsets[2] = {vek::vector4(-35.0f, 13.5f, 0.0f, 1.0f),
                                            vek::vector4(-35.0f, -13.5f, 0.0f, 1.0f)};
    // The phase jumps 53 degrees per update, so the size flickers between 24.5 and 29.5: count 0
    // gives 27 and count 1 about 29.
    const float s = 27.0f + 2.5f * std::sin(static_cast<float>(burner_) * 53.0f * 3.14159265358979f / 180.0f);
    for (int i = 0; i < 2; ++i)
        if (parts_[i])
            drawBillboard(vek::matrix44::transform(getMatrix(), offsets[i]), "burner.png", vek::vector4(s, s, s, 0.0f),
                          1.0f);
}

void Fighter::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++burner_;
    // Must come before the controller test, so that a wing found dead starts the drift in this
    // same update.
    for (Parts*& p : parts_)
        if (p && p->isDead()) p = nullptr;
    if (getControler() && (!parts_[0] || !parts_[1])) setControler(RefPtr<IControler>());
    if (!getControler()) {
        // The drift is added to the velocity, so the fallen fighter gathers speed each frame.
        setVel(getVel() + driftInParent(this));
        // roll_ is the turn per frame in degrees. It grows by 0.1 a frame to a cap of 3, about 30
        // frames from rest; with both wings gone it keeps its last value.
        if (!parts_[0] && parts_[1]) roll_ = std::min(roll_ + 0.1f, 3.0f);
        else if (parts_[0] && !parts_[1]) roll_ = std::max(roll_ - 0.1f, -3.0f);
        vek::matrix44 r;
        r.rotateZ(roll_);
        setDirection(transformDirection(r, getDirection()));
    }
    moveBy(this, getVel());
}

void Fighter::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    playSound("explosion2");
}

void Fighter::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    fighterCollide(this, m);
}

void Fighter_Straight::onConstruct(ConstructMessage*) {
    Fighter* f = getObject();
    f->setVel(f->getDirection() * speed_);
}

void Fighter_Straight::onUpdate(UpdateMessage*) {
    if (follow_) followScroll(getObject());
}

void Fighter_Straight2::onUpdate(UpdateMessage*) { followScroll(getObject()); }

Fighter_Rush::Phase Fighter_Rush::getPhase() const {
    if (state_ == &Fighter_Rush::exitPhase) return EXIT;
    if (state_ == &Fighter_Rush::turnPhase) return TURN;
    return DIVE;
}

void Fighter_Rush::onUpdate(UpdateMessage*) {
    if (state_) (this->*state_)();
    if (follow_) followScroll(getObject());
}

void Fighter_Rush::exitPhase() {
    Fighter* f = getObject();
    // For distance 60 this is 20 frames: the first step is 60 * sin 4.5, about 4.7 units, and all
    // steps together make 60.
    const int32_t g = exitFrames(distance_);
    moveBy(f, f->getDirection() * (distance_ * easeOutStep(count_ + 1, g)));
    if (++count_ >= g) {
        // Once out, the fighter and its wings leave the group they were launched with.
        f->setGroup(Solid::newGroup());
        count_ = 0;
        state_ = &Fighter_Rush::turnPhase;
    }
}

void Fighter_Rush::turnPhase() {
    Fighter* f = getObject();
    ++count_;
    vek::vector4 to = aimPoint(f->getPosition()) - f->getPosition();
    // Only x, y and z may count in the length, and a direction must not pick up the translation of
    // the inverse matrix.
    to.w = 0.0f;
    to.normalize();
    // The aim is in world space and the heading in the parent's, hence the transform. Adding a
    // tenth of it each frame bends the heading gradually.
    f->setDirection(f->getDirection() + transformDirection(f->getParentInverseMatrix(), to) * 0.1f);
    if (count_ > 39) {
        count_ = 0;
        state_ = &Fighter_Rush::divePhase;
    }
}

// The heading is no longer changed here, so the dive speeds up along a fixed line and does not
// track the player. No phase follows it.
void Fighter_Rush::divePhase() {
    Fighter* f = getObject();
    f->setVel(f->getVel() + f->getDirection() * 0.1f);
}

} // namespace strivalon
