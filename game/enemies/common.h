#pragma once
// What every enemy and its controllers share: scroll following, aiming,
// eased moves, and the seams to effects that live elsewhere.
#include <cstdint>

#include "game/objects/box.h"
#include "game/objects/controler.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace strivalon {

// The scroll vector in the object's parent coordinates (a direction).
template <class T>
vek::vector4 scrollInParent(T* o) {
    return transformDirection(o->getParentInverseMatrix(), scrollStep);
}
// The drift vector (loose debris) in the object's parent coordinates.
template <class T>
vek::vector4 driftInParent(T* o) {
    return transformDirection(o->getParentInverseMatrix(), scrollAccel);
}
// Moves the object's relative position by the scroll.
template <class T>
void followScroll(T* o) {
    const vek::vector4 s = scrollInParent(o);
    const vek::vector4& r = o->getRelativePosition();
    o->setPosition(vek::vector4(r.x + s.x, r.y + s.y, r.z + s.z, 1.0f));
}
// Moves the relative position by d (a direction).
template <class T>
void moveBy(T* o, const vek::vector4& d) {
    const vek::vector4& r = o->getRelativePosition();
    o->setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z, 1.0f));
}

// The closest living player's position, else the Game's default target.
vek::vector4 aimPoint(const vek::vector4& from);
// The first layer above a launcher, where what it launches goes (the root when none).
ILayer* launchLayer(GameObject* launcher);

// Frame n of a sine-eased move over t frames: sin(90 n / t) - sin(90 (n - 1) / t).
float easeOutStep(int32_t n, int32_t t);
// The same with 1 - cos.
float easeInStep(int32_t n, int32_t t);
// Frames of an exit move of the given distance (distance / 3, at least 1).
int32_t exitFrames(float distance);

// A box model centred on the object (spikes, heads), drawn with drawBoxArray.
void buildBoxModel(BoxVertex (&out)[24], const vek::vector4& half);
// A pair of layers under `owner`, counted by it (released by releasePair).
void makePair(GameObject* owner, ChildLayer* (&pair)[2]);
void releasePair(ChildLayer* (&pair)[2]);
// The pair slides apart on y by 1 a frame (layer 0 up); true once |y| reaches `limit`.
bool slideApart(ChildLayer* (&pair)[2], float limit);
// Both back toward y = 0 by 1 a frame, never past it; true once there.
bool slideTogether(ChildLayer* (&pair)[2]);

// A box model between two corners (hatch frames, hull pieces).
void buildBoxModel(BoxVertex (&out)[24], const vek::Box& box);

// Sends the ramming rule: the other takes the damage, then destroys us.
void ram(GameObject* self, GameObject* other, float amount);

// The family operations of the controllers: each forwards to the bound object,
// so that a stage's controller can override one (its setDirection, say).
template <class T>
class PlacedControler : public TControler<T> {
public:
    virtual GameObject* getParent() { return this->getObject()->getParent(); }
    virtual const vek::matrix44& getMatrix() { return this->getObject()->getMatrix(); }
    virtual const vek::matrix44& getParentMatrix() { return this->getObject()->getParentMatrix(); }
    virtual const vek::matrix44& getParentInverseMatrix() { return this->getObject()->getParentInverseMatrix(); }
    virtual const vek::vector4& getRelativePosition() { return this->getObject()->getRelativePosition(); }
    virtual int32_t getGroup() { return this->getObject()->getGroup(); }
    virtual vek::vector4 getPosition() { return this->getObject()->getPosition(); }
    virtual void setGroup(int32_t g) { this->getObject()->setGroup(g); }
    virtual void setPosition(const vek::vector4& p) { this->getObject()->setPosition(p); }
};
template <class T>
class HeadedControler : public PlacedControler<T> {
public:
    virtual const vek::vector4& getDirection() { return this->getObject()->getDirection(); }
    virtual void setDirection(const vek::vector4& d) { this->getObject()->setDirection(d); }
};
template <class T>
class FlyingControler : public HeadedControler<T> {
public:
    virtual const vek::vector4& getVel() { return this->getObject()->getVel(); }
    virtual void setVel(const vek::vector4& v) { this->getObject()->setVel(v); }
};
// Hatches and turrets: their position is their centre; they open and close.
template <class T>
class MountedControler : public HeadedControler<T> {
public:
    vek::vector4 getPosition() override { return this->getObject()->getCenter(); }
    virtual void open() { this->getObject()->open(); }
    virtual void close() { this->getObject()->close(); }
};

// The effects and weapons the enemies make, counted and recorded for the bench.
namespace seam {
struct EffectCounts {
    int64_t smallImpacts = 0;
    int64_t mediumImpacts = 0;
    int64_t bigImpacts = 0;
};
EffectCounts& effectCounts();
void createSmallImpact(const vek::vector4& position);
void createMediumImpact(const vek::vector4& position);
void createBigImpact(const vek::vector4& position);
} // namespace seam

} // namespace strivalon

namespace strivalon {
namespace seam {
// The weapons the enemies leave behind.
struct WeaponCall {
    enum Kind { MINE_BURST, GRAVITY, RED_RING } kind;
    vek::vector4 position;
    float radius;
    int32_t frames;
    float damage;
};
// When set, told of every weapon left behind (the bench records them).
extern void (*weaponCallRecorder)(const WeaponCall& call);
// A fireball that deals `damage` a frame to solids within the radius.
void spawnMineBurst(const vek::vector4& position, float radius, int32_t frames, float damage = 0.5f);
// A gravity well (defaults: radius 300, 360 frames).
void spawnGravity(const vek::vector4& position, float radius = 300.0f);
void spawnRedRing(const vek::vector4& position);
} // namespace seam
} // namespace strivalon
