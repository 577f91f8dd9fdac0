/*
 * Builds a spinning cube, the four guard bars carried round it by two rotating layers, the timed
 * fan of laser bits, and the controllers that move the cube in and out. The bars and the fan hold
 * the cube by pointer and serial, and check the serial before they use the pointer. Hits on a bar
 * are passed on to the cube at a reduced amount. Each controller counts frames and calls its
 * current state through a member function pointer; a state that hands over sets the count back to
 * 0 first.
 */
#include "game/enemies/weak.h"

#include <GL/glew.h>

#include "game/enemies/aim.h"
#include "game/enemies/blocks.h"
#include "game/enemies/common.h"
#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

void material(GLenum which, float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, which, v);
}

vek::Box boxOf(float x0, float x1, float y0, float y1, float z0, float z1) {
    return vek::Box(vek::vector4(x0, y0, z0), vek::vector4(x1, y1, z1));
}

// A red ray that touches it vanishes and costs the cube 10, credited to the
// player who last turned the ray.
void absorbRedRay(IThreadSpecificMethod* t, CollideMessage* m, WeakIterator* w) {
    RedRay* ray = dynamic_cast<RedRay*>(m->from);
    if (!ray || !t) return;
    t->destroy(nullptr, ray, 0);
    if (w) t->damage(ray->getPusher(), w, 10.0f, nullptr);
}

} // namespace

// ---- guard

WeakIterator::Guard::Guard(WeakIterator* owner) : owner_(owner), ownerSerial_(owner->getSerial()) {
    // The amount hardly matters, because onDamage does not hand hits to the base class.
    setLife(9999.0f);
}

WeakIterator* WeakIterator::Guard::getWeakIterator() {
    // The serial shows whether the cube still lives without reading through a pointer that may
    // dangle. Once cleared, the owner stays null.
    if (owner_ && !liveBySerial(ownerSerial_)) owner_ = nullptr;
    return owner_;
}

void WeakIterator::Guard::draw() {
    if (!getWeakIterator()) return;
    material(GL_DIFFUSE, 0.8f, 0.8f, 1.0f, 0.8f);
    setEmission(vek::vector4(0.4f, 0.4f, 1.0f, 1.0f));
    ChildEnemy::draw();
    // GL material state outlives this draw, so glow and diffuse are set back or the next object
    // would inherit the blue.
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
}

void WeakIterator::Guard::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    // Called for its side effect: it clears the owner as soon as the cube is gone.
    getWeakIterator();
}

void WeakIterator::Guard::onDamage(DamageMessage* m) {
    if (isAnyBeam(m->source)) return;
    WeakIterator* w = getWeakIterator();
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    // A hit of 10 costs the cube 9, credited to whoever dealt it to the bar.
    if (w && t) t->damage(m->from, w, 0.9f * m->amount, this);
}

void WeakIterator::Guard::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    if (dynamic_cast<MediumBlock*>(m->from))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(this, m->from, 0.4f, nullptr);
}

// ---- cube

WeakIterator::WeakIterator(RefPtr<IControler> controler) {
    setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
    setLife(50.0f);
    setCredit(200.0f);
    setAxis(vek::vector4(1.0f, 1.0f, 1.0f));
    setRotateSpeed(0.3f);

    layerA_ = new RotLayer;
    // The cube holds its own reference to layer A, which onKill gives back. Layer B is a child of
    // A, so it turns with A as well as about its own axis.
    layerA_->retain();
    layerA_->setAxis(vek::vector4(0.0f, 0.0f, 1.0f));
    layerA_->setRotateSpeed(0.5f);
    layerB_ = new ChildRotLayer;
    layerB_->setParent(layerA_);
    layerB_->setAxis(vek::vector4(0.0f, 1.0f, 1.0f));
    layerB_->setRotateSpeed(0.7f);
    layerASerial_ = layerA_->getSerial();
    layerBSerial_ = layerB_->getSerial();
    setControler(controler);

    // Bars 0 and 1 sit above and below on layer A, bars 2 and 3 right and left on layer B.
    const vek::Box boxes[4] = {boxOf(-25, 25, 40, 170, -10, 10), boxOf(-25, 25, -170, -40, -10, 10),
                               boxOf(55, 130, -25, 25, -10, 10), boxOf(-130, -55, -25, 25, -10, 10)};
    for (int i = 0; i < 4; ++i) {
        guards_[i] = new Guard(this);
        guards_[i]->setBox(boxes[i]);
        guards_[i]->setParent(i < 2 ? static_cast<GameObject*>(layerA_) : layerB_);
        guards_[i]->setGroup(getGroup());
    }
}

RotLayer* WeakIterator::getLayerA() const {
    // The flag is tested first: after onKill has released the layer, the pointer must not be
    // handed out, even if the serial is still live.
    return !layerReleased_ && liveBySerial(layerASerial_) ? layerA_ : nullptr;
}

ChildRotLayer* WeakIterator::getLayerB() const { return liveBySerial(layerBSerial_) ? layerB_ : nullptr; }

void WeakIterator::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Guard* guard : guards_)
        if (guard) guard->setGroup(g);
}

void WeakIterator::draw() {
    if (isDamaged()) {
        Base::draw();
        return;
    }
    material(GL_DIFFUSE, 0.3f, 0.3f, 1.0f, 1.0f);
    setEmission(vek::vector4(0.4f, 0.4f, 1.0f, 1.0f));
    Base::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
}

void WeakIterator::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    for (Guard*& g : guards_)
        if (g && g->isDead()) g = nullptr;
    // Only the position is copied, so the bars follow the cube but keep their own turning.
    if (RotLayer* a = getLayerA()) a->setPosition(getRelativePosition());
}

void WeakIterator::onKill(KillMessage* m) {
    if (RotLayer* a = getLayerA()) {
        // The kill comes before the release, while the cube's reference still holds the layer. The
        // flag set below keeps a second kill from releasing it twice.
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(this, a);
        a->release();
    }
    layerReleased_ = true;
    Base::onKill(m);
}

void WeakIterator::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod())
        if (RotLayer* a = getLayerA()) t->destroy(this, a, m->value);
    // Only a destroy with value 0 shows the impact; other values end the cube without it.
    if (m->value == 0) seam::createMediumImpact(getCenter());
}

void WeakIterator::onDamage(DamageMessage* m) {
    if (!isPlayerBeam(m->source)) Base::onDamage(m);
}

void WeakIterator::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    if (isFraction(m->from))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, m->from, 0);
}

void WeakIterator::reverseRotation() {
    if (RotLayer* a = getLayerA()) a->setRotateSpeed(-a->getRotateSpeed());
    // Layer B turns relative to A, so both speeds must change sign for the bars to run the other
    // way.
    if (ChildRotLayer* b = getLayerB()) b->setRotateSpeed(-b->getRotateSpeed());
}

// ---- fan

ParallelLaserFan::ParallelLaserFan(WeakIterator* owner, const vek::vector4& target, float turn, float spacing,
                                   int32_t shots)
    : owner_(owner), ownerSerial_(owner->getSerial()), spacing_(spacing), maxShots_(shots) {
    const vek::vector4 p = owner->getPosition();
    // The aim is flattened to the xy plane and fixed here, as is the base point 50 behind the
    // cube. The row of shots therefore stays put if the cube moves on.
    aim_ = vek::vector4(target.x - p.x, target.y - p.y, 0.0f, 0.0f);
    aim_.normalize();
    aim_.w = 0.0f;
    base_ = p - aim_ * 50.0f;
    base_.w = 1.0f;
    side_ = turnAboutZ(aim_, turn);
}

void ParallelLaserFan::onUpdate(UpdateMessage* m) {
    Optional::onUpdate(m);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    // The fan ends with its cube, even with shots left.
    if (!owner_ || !liveBySerial(ownerSerial_)) {
        owner_ = nullptr;
        if (t) t->kill(nullptr, this);
        return;
    }
    ++frame_;
    // Fires on frames 1, 16, 31 and so on, so eight shots end on frame 106.
    if (frame_ % 15 != 1) return;
    // Offsets start at +360 and step down: a spacing of 90 gives 360, 270 down to -270 for eight
    // shots; 180 gives 360, 180, 0, -180 for four.
    vek::vector4 at = base_ + side_ * (360.0f - spacing_ * static_cast<float>(shots_));
    at.w = 1.0f;
    spawnLaserBit(at, owner_, owner_->getPosition(), aim_, 40);
    if (++shots_ >= maxShots_ && t) t->kill(nullptr, this);
}

// ---- controllers

void WeakIterator_Sliding::onConstruct(ConstructMessage*) {
    // This is the whole way to travel, not a place; the state functions move the cube by a share
    // of it each frame.
    slide_ = fixed_ ? start_ : vek::vector4(side_ ? -700.0f : 700.0f, -100.0f, 0.0f, 0.0f);
}

void WeakIterator_Sliding::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*state_)();
}

void WeakIterator_Sliding::slideIn() {
    WeakIterator* w = getObject();
    moveBy(w, slide_ * easeOutStep(count_, 420));
    // No pointer is kept, as the fan ends itself after its last shot or with the cube.
    if (count_ == 280) new ShootPararelLaser(w, aimPoint(w->getPosition()), side_);
    if (count_ == 420) {
        // onUpdate counts up before it calls the state, so slideOut begins at 1.
        count_ = 0;
        slide_ = vek::vector4(0.0f, 400.0f, 0.0f, 0.0f);
        state_ = &WeakIterator_Sliding::slideOut;
    }
}

void WeakIterator_Sliding::slideOut() {
    WeakIterator* w = getObject();
    moveBy(w, slide_ * easeInStep(count_, 420));
    if (count_ == 420)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, w);
}

void WeakIterator_Defense::onConstruct(ConstructMessage*) {
    WeakIterator* w = getObject();
    slide_ = w->getDirection() * 500.0f;
    // The bars get a controller of their own so that red rays touching them are swallowed too, not
    // just those reaching the cube.
    for (int i = 0; i < 4; ++i)
        if (WeakIterator::Guard* g = w->getGuard(i)) g->setControler(RefPtr<IControler>(new Guard_C));
}

void WeakIterator_Defense::onUpdate(UpdateMessage*) {
    ++count_;
    (this->*state_)();
}

WeakIterator_Defense::Phase WeakIterator_Defense::getPhase() const {
    if (state_ == &WeakIterator_Defense::approach) return APPROACH;
    // Any state other than approach and hold reads as RETREAT.
    return state_ == &WeakIterator_Defense::hold ? HOLD : RETREAT;
}

void WeakIterator_Defense::approach() {
    moveBy(getObject(), slide_ * easeOutStep(count_, 180));
    if (count_ == 180) {
        count_ = 0;
        state_ = &WeakIterator_Defense::hold;
    }
}

void WeakIterator_Defense::hold() {
    WeakIterator* w = getObject();
    if (count_ == 100) new ShootPararelLaser(w, aimPoint(w->getPosition()));
    if (count_ == 300) {
        count_ = 0;
        // The heading is read afresh, so a cube turned during the hold backs out along its new
        // line.
        slide_ = w->getDirection() * -500.0f;
        state_ = &WeakIterator_Defense::retreat;
    }
}

void WeakIterator_Defense::retreat() {
    WeakIterator* w = getObject();
    moveBy(w, slide_ * easeInStep(count_, 240));
    if (count_ == 240)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, w);
}

void WeakIterator_Defense::onCollide(CollideMessage* m) { absorbRedRay(getThreadSpecificMethod(), m, getObject()); }

void WeakIterator_Defense::Guard_C::onCollide(CollideMessage* m) {
    WeakIterator::Guard* g = getObject();
    // With the cube gone the ray still vanishes, but there is nothing left to damage.
    absorbRedRay(getThreadSpecificMethod(), m, g ? g->getWeakIterator() : nullptr);
}

} // namespace strivalon
