/*
 * Runs a core with six pods and the controllers that steer it through approach, attack and
 * retreat. A controller moves the egg and asks for the pods to open or close; that request only
 * selects a motion, which Egg::onUpdate steps once a frame while a pod remains. The controllers
 * share one phase machine and override shoot to choose the weapon. The egg asks for its own
 * destruction when no pod is left, while a finished retreat asks for a kill instead.
 */
#include "game/enemies/egg.h"

#include <cmath>

#include "game/enemies/common.h"
#include "game/enemies/heavy.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

// The order matters: 0 to 2 sit on the upper half and 3 to 5 on the lower, and the large boxes at
// 0 and 3 are the ones shoot fires from.
const vek::Box podBoxes[6] = {
    vek::Box(vek::vector4(-15.0f, 10.0f, -25.0f), vek::vector4(15.0f, 40.0f, 25.0f)),
    vek::Box(vek::vector4(10.0f, 0.0f, -15.0f), vek::vector4(30.0f, 30.0f, 15.0f)),
    vek::Box(vek::vector4(-30.0f, 0.0f, -15.0f), vek::vector4(-10.0f, 30.0f, 15.0f)),
    vek::Box(vek::vector4(-15.0f, -40.0f, -25.0f), vek::vector4(15.0f, -10.0f, 25.0f)),
    vek::Box(vek::vector4(10.0f, -30.0f, -15.0f), vek::vector4(30.0f, 0.0f, 15.0f)),
    vek::Box(vek::vector4(-30.0f, -30.0f, -15.0f), vek::vector4(-10.0f, 0.0f, 15.0f)),
};

} // namespace

void Egg::Parts::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    crushOrScratch(this, m);
}

Egg::Egg(RefPtr<IControler> controler) {
    setControler(controler);
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    setLife(5.0f);
    setCredit(25.0f);
    setAccelScale(0.5f);
    makePair(this, halves_);
    for (int i = 0; i < 6; ++i) {
        pods_[i] = new Parts;
        // Pods hang from the halves, not from the egg, so sliding a half carries its three pods
        // along.
        ChildEnemy::joinParent(halves_[i < 3 ? 0 : 1], pods_[i]);
        pods_[i]->setLife(5.0f);
        pods_[i]->setBox(podBoxes[i]);
    }
    // Repeated now that the pods exist, so that they take the egg's current group.
    setGroup(getGroup());
}

void Egg::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* p : pods_)
        if (p) p->setGroup(g);
}

void Egg::draw() {
    setEmission(vek::vector4(0.2f, 0.2f, 1.0f, 1.0f));
    Base::draw();
    // Put back to black so the blue glow does not carry over to later drawing.
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

bool Egg::anyPod() const {
    for (Parts* p : pods_)
        if (p) return true;
    return false;
}

void Egg::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    // Dead pods are cleared first, so the update that finds the last one dead also asks for the
    // egg's destruction.
    for (Parts*& p : pods_)
        if (p && p->isDead()) p = nullptr;
    if (anyPod()) {
        ++frame_;
        if (motion_) (this->*motion_)();
    } else if (IThreadSpecificMethod* t = getThreadSpecificMethod()) {
        t->destroy(nullptr, this, 0);
    }
}

void Egg::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    playSound("explosion2");
}

void Egg::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    if (!anyPod()) takeCollisionDamage(m, this, 1.0f);
}

void Egg::onKill(KillMessage* m) {
    // Gives back the references makePair took; getHalf returns null from here on.
    releasePair(halves_);
    Base::onKill(m);
}

void Egg::opening() {
    if (slideApart(halves_, 25.0f)) motion_ = nullptr;
}

void Egg::closing() {
    if (slideTogether(halves_)) motion_ = nullptr;
}

// ---- controllers

Egg_Mine::Phase Egg_Mine::getPhase() const {
    // RETREAT also stands for the finished state, where phase_ is null.
    if (phase_ == &Egg_Mine::approach) return APPROACH;
    if (phase_ == &Egg_Mine::attack) return ATTACK;
    return RETREAT;
}

void Egg_Mine::onConstruct(ConstructMessage*) {
    Egg* e = getObject();
    move_ = e->getDirection() * distance_;
    // Kept because approach turns from this fixed heading; turning the current heading by the
    // total angle would add up the turns.
    startDirection_ = e->getDirection();
}

void Egg_Mine::onUpdate(UpdateMessage*) {
    if (!phase_) return;
    (this->*phase_)();
    if (follow_) followScroll(getObject());
}

// The sine runs from 0 to 90 degrees in 180 steps of half a degree, and each frame moves by the
// difference between neighbouring values. On the 60th frame b is sin 30 = 0.5: the egg has covered
// 150 of its 300 units and made one of its two turns.
void Egg_Mine::approach() {
    Egg* e = getObject();
    const float c = static_cast<float>(count_);
    const float b = std::sin(0.5f * degToRad * (c + 1.0f));
    moveBy(e, move_ * (b - std::sin(0.5f * degToRad * c)));
    vek::matrix44 r;
    r.rotateZ(b * 720.0f);
    e->setDirection(transformDirection(r, startDirection_));
    if (++count_ >= 180) {
        count_ = 0;
        phase_ = &Egg_Mine::attack;
    }
}

void Egg_Mine::attack() {
    Egg* e = getObject();
    // Counted before the tests, so n runs from 1 to 220 and each event below happens once.
    const int32_t n = ++count_;
    if (n == 1) {
        e->openPods();
        shoot();
    }
    if (n == 120) e->closePods();
    if (n == 220) {
        // Negative along the current heading: the egg backs away without turning round.
        move_ = e->getDirection() * -300.0f;
        count_ = 0;
        phase_ = &Egg_Mine::retreat;
    }
}

// The angle grows by 0.75 degrees a frame, reaching 90 after 120 frames. With 1 - cos the start is
// slow: half the distance is reached only on the 80th frame, where cos 60 = 0.5.
void Egg_Mine::retreat() {
    Egg* e = getObject();
    const float c = static_cast<float>(count_);
    const float a = 0.75f * degToRad;
    moveBy(e, move_ * ((1.0f - std::cos(a * (c + 1.0f))) - (1.0f - std::cos(a * c))));
    if (++count_ >= 120) {
        // With no phase left, later updates return at once and the kill is not asked for again.
        phase_ = nullptr;
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, e);
    }
}

vek::vector4 Egg_Mine::launchPoint(const vek::vector4& offset) {
    Egg* e = getObject();
    // The offset passes through the egg's matrix and then its parent's inverse; w must be 1 for
    // the translations to count.
    return vek::matrix44::transform(e->getMatrix() * e->getParentInverseMatrix(),
                                    vek::vector4(offset.x, offset.y, offset.z, 1.0f));
}

void Egg_Mine::shoot() {
    Egg* e = getObject();
    const vek::vector4 offsets[2] = {vek::vector4(0.0f, 25.0f, 0.0f), vek::vector4(0.0f, -25.0f, 0.0f)};
    for (int i = 0; i < 2; ++i) {
        // Indices 0 and 3 are the large pods, one on each half. A fallen pod skips its shot, and
        // the other still fires.
        if (!e->getPod(i * 3)) continue;
        MiniBurstMine* m = new MiniBurstMine;
        m->setParent(launchLayer(e));
        m->setPosition(launchPoint(offsets[i]));
        m->setGroup(e->getGroup());
    }
}

void Egg_Missile::shoot() {
    Egg* e = getObject();
    const vek::vector4 offsets[2] = {vek::vector4(-15.0f, 25.0f, 0.0f), vek::vector4(-15.0f, -25.0f, 0.0f)};
    for (int i = 0; i < 2; ++i) {
        if (!e->getPod(i * 3)) continue;
        BurstMissile* m = new BurstMissile(follow_);
        m->setParent(launchLayer(e));
        m->setPosition(launchPoint(offsets[i]));
        m->setDirection(e->getDirection());
        m->setGroup(e->getGroup());
    }
}

void Egg_Laser::shoot() {
    // The bits fly under the root: the point and heading in world space.
    Egg* e = getObject();
    const vek::vector4 offsets[2] = {vek::vector4(-15.0f, 25.0f, 0.0f, 1.0f), vek::vector4(-15.0f, -25.0f, 0.0f, 1.0f)};
    // The egg's heading is in its parent's coordinates, so the parent's matrix takes it to world
    // space.
    const vek::vector4 d = transformDirection(e->getParentMatrix(), e->getDirection());
    for (int i = 0; i < 2; ++i) {
        if (!e->getPod(i * 3)) continue;
        const vek::vector4 p = vek::matrix44::transform(e->getMatrix(), offsets[i]);
        vek::vector4 to = p + d * 60.0f;
        // The bit's destination lies 60 units ahead of the muzzle. The sum may disturb w, so it is
        // set again to mark a point.
        to.w = 1.0f;
        spawnLaserBit(to, e, p, d, 40);
    }
}

} // namespace strivalon
