/*
 * Runs a gun whose two sliding shutters carry its plates. A member-function pointer holds the
 * current motion: opening hands over to glowing once the slide reports that it is done, while
 * glowing and closing clear the pointer when they finish. Each update drops dead plates first and
 * destroys the gun when none remain, so a motion runs only while a plate lives. The controller
 * starts the opening and fires the laser by its own count, without asking how far the motion has
 * come.
 */
#include "game/enemies/laserturret.h"


#include "game/enemies/common.h"
#include "game/enemies/hatches.h"
#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"

namespace strivalon {

namespace {

const vek::Box plateBoxes[6] = {
    vek::Box(vek::vector4(0.0f, 0.0f, -15.0f), vek::vector4(35.0f, 20.0f, 15.0f)),
    vek::Box(vek::vector4(0.0f, -10.0f, 0.0f), vek::vector4(20.0f, 15.0f, 25.0f)),
    vek::Box(vek::vector4(0.0f, -10.0f, -25.0f), vek::vector4(20.0f, 15.0f, 0.0f)),
    vek::Box(vek::vector4(0.0f, -20.0f, -15.0f), vek::vector4(35.0f, 0.0f, 15.0f)),
    vek::Box(vek::vector4(0.0f, -15.0f, 0.0f), vek::vector4(20.0f, 10.0f, 25.0f)),
    vek::Box(vek::vector4(0.0f, -15.0f, -25.0f), vek::vector4(20.0f, 10.0f, 0.0f)),
};

void destroyFrom(GameObject* from, GameObject* to) {
    if (IThreadSpecificMethod* t = to->getThreadSpecificMethod()) t->destroy(from, to, 0);
}

} // namespace

void LaserTurret::Parts::onDamage(DamageMessage* m) {
    if (isFraction(m->source)) ChildGround::onDamage(m);
}

void LaserTurret::Parts::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    if (isGround(m->from)) destroyFrom(m->from, this);
}

LaserTurret::LaserTurret(RefPtr<IControler> controler) {
    setControler(controler);
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    setBox(vek::Box(vek::vector4(0.0f, -10.0f, -10.0f), vek::vector4(25.0f, 10.0f, 10.0f)));
    makePair(this, shutters_);
    // The order of plateBoxes matters: entries 0 to 2 go to the first shutter and 3 to 5 to the
    // second, whose boxes mirror the first in y.
    for (int i = 0; i < 6; ++i) {
        plates_[i] = new Parts;
        ChildGround::joinParent(shutters_[i < 3 ? 0 : 1], plates_[i]);
        plates_[i]->setBox(plateBoxes[i]);
    }
    // The plates exist only now, so the core's current group is handed on to them here.
    setGroup(getGroup());
}

void LaserTurret::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* p : plates_)
        if (p) p->setGroup(g);
}

void LaserTurret::draw() {
    setEmission(glow_);
    Base::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

void LaserTurret::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++frame_;
    bool any = false;
    // The loop variable is a reference to the array slot, so clearing it really forgets the dead
    // plate and getPlate returns null from then on.
    for (Parts*& p : plates_) {
        if (p && p->isDead()) p = nullptr;
        any = any || p;
    }
    if (!any) destroyFrom(nullptr, this);
    else if (motion_) (this->*motion_)();
}

void LaserTurret::onDamage(DamageMessage* m) {
    if (isFraction(m->source)) Base::onDamage(m);
}

void LaserTurret::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    if (GameObject* p = getParent()) t->collide(m->from, p, m->point, m->normal, m->distance);
    if (isGround(m->from)) t->destroy(m->from, this, 0);
}

void LaserTurret::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    if (m->value == 0) seam::createSmallImpact(getPosition());
}

void LaserTurret::onKill(KillMessage* m) {
    releasePair(shutters_);
    Base::onKill(m);
}

void LaserTurret::opening() {
    if (slideApart(shutters_, 15.0f)) motion_ = &LaserTurret::glowing;
}

// Blue nears 1 by 1% of the remaining gap, so from 0 it takes about 459 updates to reach 0.99; the
// controller's shot at count 120 comes well before that.
void LaserTurret::glowing() {
    glow_.x += (0.5f - glow_.x) * 0.01f;
    glow_.y += (0.5f - glow_.y) * 0.01f;
    glow_.z += (1.0f - glow_.z) * 0.01f;
    glow_.w = 1.0f;
    if (glow_.z >= 0.99f) motion_ = nullptr;
}

void LaserTurret::closing() {
    if (slideTogether(shutters_)) motion_ = nullptr;
}

void LaserTurret_Normal::onUpdate(UpdateMessage*) {
    if (delay_ >= 1) {
        --delay_;
        return;
    }
    if (count_ == 0) getObject()->open();
    if (count_ == 120) laser_ = fireMountedLaser(getObject());
    ++count_;
}

} // namespace strivalon
