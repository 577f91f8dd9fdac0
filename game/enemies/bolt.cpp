/*
 * Runs a bolt's spin and contacts, and the controller phases that steer it. Construction fixes the
 * jump's ends and frames, movePhase plays the jump, and jumped() then picks what follows: free
 * flight at once, or 40 frames of turning toward the aim point first.
 */
#include "game/enemies/bolt.h"

#include <cmath>

#include "game/enemies/common.h"
#include "game/frame/play/game_interface.h"

namespace strivalon {

namespace {
const float degToRad = 3.14159265358979f / 180.0f;
uint32_t frameClock() {
    IGame* g = getGame();
    return g ? g->getFrame() : 0;
}
} // namespace

Bolt::Bolt(RefPtr<IControler> controler) {
    setControler(controler);
    setLife(2.0f);
    setCredit(5.0f);
    setBox(vek::Box(vek::vector4(15.0f, 7.0f, 7.0f)));
    buildBoxModel(head_, vek::vector4(5.0f, 10.0f, 10.0f));
}

void Bolt::updateMatrix(vek::matrix44& m) {
    Base::updateMatrix(m);
    m.rotateX(2.0f * static_cast<float>(spin_));
}

void Bolt::drawBox() {
    Base::drawBox();
    drawBoxArray(head_);
}

void Bolt::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++spin_;
    // The angle in updateMatrix depends on spin_, so the matrix must be rebuilt even if the bolt
    // stands still.
    setMatrixDirty();
    moveBy(this, getVel());
}

void Bolt::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    if (isSolid(m->from) && !isFraction(m->from)) ram(this, m->from, 5.0f);
}

void Bolt_Controler::onConstruct(ConstructMessage*) {
    Bolt* b = getObject();
    start_ = b->getRelativePosition();
    // Reads the heading once, so it must be set before the controller is constructed; later turns
    // do not bend the jump.
    target_ = start_ + b->getDirection() * 60.0f;
    target_.w = 1.0f;
    startFrame_ = frameClock();
    endFrame_ = startFrame_ + 30;
}

void Bolt_Controler::onUpdate(UpdateMessage*) {
    Bolt* b = getObject();
    moveBy(b, scrollInParent(b) + b->getVel());
    if (phase_) (this->*phase_)();
}

void Bolt_Controler::movePhase() {
    const uint32_t now = frameClock();
    // Three degrees a frame reach 90 at frame 30, where the sine is 1. After 10 frames it is 0.5,
    // or 30 of the 60 units.
    const float s = std::sin(3.0f * degToRad * static_cast<float>(now - startFrame_));
    // Adds only the gain since the last call, so the scroll applied in onUpdate is kept.
    moveBy(getObject(), (target_ - start_) * (s - lastMove_));
    lastMove_ = s;
    if (now >= endFrame_) jumped();
}

void Bolt_Straight::jumped() {
    Bolt* b = getObject();
    b->setAccel(b->getDirection() * 0.05f);
    b->setMaxSpeed(3.0f);
    phase_ = nullptr;
}

void Bolt_Rush::jumped() {
    startFrame_ = frameClock();
    endFrame_ = startFrame_ + 40;
    // The cast to a base member pointer is valid because the object it is called on is a
    // Bolt_Rush.
    phase_ = static_cast<void (Bolt_Controler::*)()>(&Bolt_Rush::aimPhase);
}

void Bolt_Rush::aimPhase() {
    Bolt* b = getObject();
    vek::vector4 to = aimPoint(b->getPosition()) - b->getPosition();
    to.w = 0.0f;
    to.normalize();
    // The aim vector is in world space and the heading in the parent's, hence the transform. The
    // 0.1 weight makes the turn gradual.
    b->setDirection(b->getDirection() + transformDirection(b->getParentInverseMatrix(), to) * 0.1f);
    if (frameClock() >= endFrame_) {
        b->setAccel(b->getDirection() * 0.03f);
        b->setMaxSpeed(2.0f);
        phase_ = nullptr;
    }
}

} // namespace strivalon
