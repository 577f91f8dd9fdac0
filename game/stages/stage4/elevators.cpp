/*
 * Moves a four-bar frame by the spin of gears that ride on it. A hit on a bar is passed up to the
 * elevator, which turns the contact normal into a change of gear speed, and a later update reads
 * the gear's angle back as the carrier's position. Child pointers are cleared once their objects
 * are dead, so the base update has to run before a derived class uses the carrier. The linkages
 * poll two objects in the same way.
 */
#include "game/stages/stage4/elevators.h"

#include "game/frame/play/messenger.h"
#include "game/objects/objectarrays.h"

namespace strivalon {
namespace stage4 {

namespace {
vek::vector4 at(float x, float y) { return vek::vector4(x, y, 0.0f, 1.0f); }

void killSelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->kill(nullptr, o);
}

const float kBars[4][6] = {
    {-99, 70, -30, 99, 99, 20},     // top
    {-99, -70, -30, 99, -99, 20},   // bottom
    {40, -70, -30, 90, 70, -20},    // right plate
    {-90, -70, -30, -40, 70, -20},  // left plate
};
} // namespace

Elevator::Parts::Parts() {
    setBound(vek::Box(vek::vector4(-3000.0f, -3000.0f, -3000.0f), vek::vector4(3000.0f, 3000.0f, 3000.0f)));
}

// The elevator is reached as the bar's grandparent, through the carrier, and a hit is dropped if
// either link is gone. The original sender is passed on so that the elevator can judge what struck
// it.
void Elevator::Parts::onCollide(CollideMessage* m) {
    GameObject* carrier = getParent();
    GameObject* elevator = carrier ? carrier->getParent() : nullptr;
    if (!elevator) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->collide(m->from, elevator, m->point, m->normal, m->distance);
}

Elevator::Elevator() {
    carrier_ = new Layer();
    carrier_->setParent(findLayer(this));
    group_ = Solid::newGroup();
    for (int i = 0; i < 4; ++i) {
        Parts* p = new Parts();
        p->setParent(carrier_);
        const float* b = kBars[i];
        p->setBox(vek::Box(vek::vector4(b[0], b[1], b[2]), vek::vector4(b[3], b[4], b[5])));
        p->setGroup(group_);
        parts_[i] = p;
    }
}

// Tests the carrier because the gears move it and not the elevator itself.
void Elevator::checkBound() {
    if (carrier_ && !getBound().isInside(carrier_->getPosition())) killSelf(this);
}

void Elevator::onUpdate(UpdateMessage* m) {
    ScrolledLayer::onUpdate(m);
    clearDead(parts_);
    if (carrier_ && carrier_->isDead()) carrier_ = nullptr;
    if (!carrier_) killSelf(this);
}

// Relies on carrier_ and group_, which the base constructor has set before a derived constructor
// calls this.
SmallGear* Elevator::addGear(float x, float y, int32_t mode) {
    SmallGear* g = new SmallGear();
    g->setParent(carrier_);
    g->setGroup(group_);
    g->setPosition(at(x, y));
    g->mode = mode;
    return g;
}

bool Elevator::turnsGears(GameObject* other) { return isSolid(other) && !isFraction(other); }

// Contacts with e between -0.8 and 0.8 are side hits and change nothing. Against static ground
// with step 0.01, a speed of 0.5 drops to 0, while 0.005 becomes -0.005; other solids take off
// just one step, giving 0.49.
void Elevator::feedBack(IGear* gear, float e, float step, GameObject* other) {
    const float v = gear->getRotateSpeed();
    const float g = v > 0.0f ? 1.0f : -1.0f;
    float next = v;
    if (e < -0.8f) {
        if (dynamic_cast<StaticGround*>(other)) {
            // Stopped: only a speed under one step comes back reversed.
            const float t = v - g * step;
            next = (v == 0.0f || t * g >= 0.0f) ? 0.0f : t;
        } else {
            next = v - g * step;
        }
    } else if (e > 0.8f) {
        next = v + g * step;
    } else {
        return;
    }
    gear->setRotateSpeed(next);
}

VElevator::VElevator() { gear_ = addGear(0.0f, -35.0f, IGear::ANY_PUSH); }

void VElevator::onUpdate(UpdateMessage* m) {
    Elevator::onUpdate(m);
    if (gear_ && gear_->isDead()) gear_ = nullptr;
    if (gear_ && carrier_) carrier_->setPosition(vek::vector4(0.0f, 0.1f * gear_->getRotate(), 0.0f, 1.0f));
}

void VElevator::onCollide(CollideMessage* m) {
    // A hit can arrive after the gear dies but before the next update clears the pointer.
    if (!turnsGears(m->from) || !gear_ || gear_->isDead()) return;
    const float s = gear_->getRotateSpeed() > 0.0f ? 1.0f : -1.0f;
    feedBack(gear_, s * m->normal.y, 0.01f, m->from);
}

VHElevator::VHElevator() {
    vertical_ = addGear(-50.0f, 35.0f, IGear::POSITIVE_ONLY);
    horizontal_ = addGear(50.0f, -35.0f, IGear::NEGATIVE_ONLY);
}

void VHElevator::onUpdate(UpdateMessage* m) {
    Elevator::onUpdate(m);
    if (vertical_ && vertical_->isDead()) vertical_ = nullptr;
    if (horizontal_ && horizontal_->isDead()) horizontal_ = nullptr;
    if (!carrier_) return;
    // Starting from the current position lets an axis whose gear is dead keep its last value.
    vek::vector4 p = carrier_->getRelativePosition();
    if (vertical_) p.y = 0.1f * vertical_->getRotate();
    if (horizontal_) p.x = -0.1f * horizontal_->getRotate();
    carrier_->setPosition(p);
}

void VHElevator::onCollide(CollideMessage* m) {
    if (!turnsGears(m->from)) return;
    if (vertical_ && !vertical_->isDead()) {
        const float s = vertical_->getRotateSpeed() > 0.0f ? 1.0f : -1.0f;
        feedBack(vertical_, s * m->normal.y, 0.02f, m->from);
    }
    if (horizontal_ && !horizontal_->isDead()) {
        // Its carrier moves by minus a tenth of its angle.
        const float s = horizontal_->getRotateSpeed() > 0.0f ? -1.0f : 1.0f;
        // Positive spin moves the frame towards -x, so a normal of x = -1 gives e = 1 and speeds
        // the gear up.
        feedBack(horizontal_, s * m->normal.x, 0.02f, m->from);
    }
}

void Linkage::onUpdate(UpdateMessage*) {
    if (first_ && first_->isDead()) first_ = nullptr;
    if (second_ && second_->isDead()) second_ = nullptr;
    if (first_ && second_) {
        link();
        return;
    }
    unlink();
    killSelf(this);
}

void DestroyLinkage::unlink() {
    // Null here means the second object itself died, alone or with the first, so nothing is left
    // to destroy.
    if (!second_) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, second_, 0);
}

} // namespace stage4
} // namespace strivalon
