/*
 * Moves, draws and detonates mines that home in on the closest player. The shared base ages a
 * mine, steers it and removes it once it is too far outside; its destroy handler then calls burst
 * and, for a value of 0, spawnImpact, which the kinds fill with their own effects. The age counted
 * in the update also drives the pulsing glow of the kinds that have one.
 */
#include "game/enemies/mines.h"

#include <cmath>

#include <GL/gl.h>

#include "game/enemies/common.h"
#include "game/frame/play/messenger.h"
#include "game/objects/box.h"

namespace strivalon {

namespace {
const float degToRad = 3.14159265358979f / 180.0f;
}

MineBase::MineBase() {
    setCredit(0.0f);
    setRotateSpeed(1.0f);
    setMaxSpeed(1.0f);
    setSpeedDecay(0.95f);
}

// Three crossed bars, each a long along its own axis and b across, form the spikes.
void MineBase::setSpikes(float a, float b) {
    buildBoxModel(spikes_[0], vek::vector4(a, b, b));
    buildBoxModel(spikes_[1], vek::vector4(b, a, b));
    buildBoxModel(spikes_[2], vek::vector4(b, b, a));
}

void MineBase::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++age_;
    chase();
    killIfOutside(50.0f, this);
}

// The unit vector to the player is turned into parent coordinates, because the velocity is added
// to the relative position. Without a player the mine drifts on with the velocity it has.
void MineBase::chase() {
    vek::vector4 v = getVel();
    if (GameObject* p = getClosestPlayer(getPosition())) {
        vek::vector4 to = p->getPosition() - getPosition();
        to.w = 0.0f;
        to.normalize();
        v = v + transformDirection(getParentInverseMatrix(), to) * 0.025f;
        setVel(v);
    }
    const vek::vector4& r = getRelativePosition();
    // Depth shrinks by 5% per update, drawing the mine to z = 0 of its parent: 100 becomes 95 when
    // the z velocity is 0.
    setPosition(vek::vector4(r.x + v.x, r.y + v.y, (r.z + v.z) * 0.95f, 1.0f));
}

void MineBase::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    burst();
    if (m->value == 0) spawnImpact();
}

void MineBase::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    if (!isSolid(m->from) || isFraction(m->from)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

void MineBase::drawBox() {
    Base::drawBox();
    for (const auto& v : spikes_) drawBoxArray(v);
}

void MineBase::drawGlow(float r, float g, float b) {
    const float on[4] = {r, g, b, 1.0f}, off[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, on);
    Base::draw();
    // GL material state persists, so the emission is put back to black or later objects would glow
    // as well.
    glMaterialfv(GL_FRONT, GL_EMISSION, off);
}

Mine::Mine() {
    setLife(15.0f);
    setBox(vek::Box(vek::vector4(15.0f, 15.0f, 15.0f)));
    setSpikes(22.5f, 10.0f);
}

void Mine::spawnImpact() { seam::createSmallImpact(getPosition()); }

MiniMine::MiniMine() {
    setLife(5.0f);
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    setSpikes(15.0f, 7.0f);
    playSound("se022");
}

namespace {
// Five degrees per update give a cycle of 72 updates: 0.5 at age 0, 1 at age 18 and 0 at age 54.
float pulse(int32_t age) { return (std::sin(static_cast<float>(age) * 5.0f * degToRad) + 1.0f) * 0.5f; }
} // namespace

void GravityMine::draw() {
    const float s = pulse(getAge());
    drawGlow(s, 0.0f, s);
}

void GravityMine::burst() {
    const vek::vector4& p = getPosition();
    seam::spawnGravity(vek::vector4(p.x, p.y, 0.0f, 1.0f));
}

void GravityMine::onCollide(CollideMessage* m) {
    // Calls Enemy directly to bypass the base mine's rule that solids destroy it; this kind is
    // pushed out of what it touches, and only a player's contact sets it off.
    Enemy::onCollide(m);
    // Out along the normal by the depth, in parent coordinates.
    moveBy(this, transformDirection(getParentInverseMatrix(), m->normal * m->distance));
    if (isPlayer(m->from))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
}

void BurstMine::draw() {
    const float s = pulse(getAge());
    drawGlow(s, s * 0.25f, 0.0f);
}

void BurstMine::burst() { seam::spawnMineBurst(getPosition(), 35.0f, 60, burstDamage_); }

void MiniBurstMine::draw() {
    const float s = pulse(getAge());
    drawGlow(s, s * 0.25f, 0.0f);
}

void MiniBurstMine::burst() {
    seam::spawnMineBurst(getPosition(), 25.0f, 30);
    seam::spawnRedRing(getPosition());
}

void MiniBurstMine::spawnImpact() { accelInRadius(getThreadSpecificMethod(), getPosition(), 200.0f, 0.7f); }

} // namespace strivalon
