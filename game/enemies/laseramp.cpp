/*
 * Runs a beam emitter that waits out a delay, charges while its colour climbs towards blue, and
 * then launches one laser as a child of itself. Each update first drops a beam that has gone, then
 * either counts the delay down or advances the charge. Collisions are also relayed to the parent,
 * so the piece it sits on receives them too.
 */
#include "game/enemies/laseramp.h"

#include <GL/glew.h>

#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"
#include "game/objects/weapons.h"

namespace strivalon {

void setGearMaterial() {
    const float ambient[4] = {0.1f, 0.1f, 0.3f, 1.0f}, diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

LaserAmp::LaserAmp(int32_t delay) : delay_(delay) {
    setBox(vek::Box(vek::vector4(0.0f, -15.0f, -15.0f), vek::vector4(15.0f, 15.0f, 15.0f)));
    setDirection(vek::vector4(1.0f, 0.0f, 0.0f));
}

void LaserAmp::setMaterial() { setGearMaterial(); }

void LaserAmp::draw() {
    setEmission(emission_);
    ChildGround::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

void LaserAmp::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    if (laser_ && !liveBySerial(laserSerial_)) {
        laser_ = nullptr;
        laserSerial_ = 0;
    }
    if (delay_ > 0) {
        --delay_;
        emission_ = vek::vector4(emission_.x - 0.02f * emission_.x, emission_.y - 0.02f * emission_.y,
                                 emission_.z - 0.02f * emission_.z, 1.0f);
        return;
    }
    ++charge_;
    // Each step closes 1% of the gap, so blue starting from 0 stands near 0.78 when the beam fires
    // at charge 150.
    emission_ = vek::vector4(emission_.x + (0.5f - emission_.x) * 0.01f, emission_.y + (0.5f - emission_.y) * 0.01f,
                             emission_.z + (1.0f - emission_.z) * 0.01f, 1.0f);
    // The charge passes 150 once, which limits the amplifier to one beam; a delay of 60 puts it on
    // update 210.
    if (charge_ == 150 && !laser_) {
        laser_ = new Laser(this);
        laser_->setParent(this);
        laser_->radius = 20.0f;
        laser_->damage = 0.5f;
        laser_->growth = 10.0f;
        laserSerial_ = laser_->getSerial();
        fired_ = true;
    }
}

void LaserAmp::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    GameObject* p = getParent();
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (p && t) t->collide(m->from, p, m->point, m->normal, m->distance);
}

} // namespace strivalon
