/*
 * Flies shootable rockets, draws them and sets off their bursts. An update adds swerve, velocity
 * and optional scroll into one position, then tests whether the missile has left the field. A hit
 * on a solid asks the messenger to destroy the missile; the burst itself comes from onDestroy,
 * through the virtual burst() that the subclasses supply. Position, heading and launch offset must
 * be set before onConstruct, which reads them once.
 */
#include "game/enemies/missiles.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <GL/gl.h>

#include "game/enemies/common.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/box.h"
#include "game/objects/ribbon.h"
#include "vek/camera.h"

namespace strivalon {

namespace {
const float degToRad = 3.14159265358979f / 180.0f;
// Swings between 0 and 1 over 72 frames: age 18 gives 1, age 54 gives 0.
float pulse(int32_t age) { return (std::sin(static_cast<float>(age) * 5.0f * degToRad) + 1.0f) * 0.5f; }
} // namespace

Missile::Missile(bool follow) : follow_(follow) {
    setLife(3.0f);
    setCredit(0.0f);
    setBox(vek::Box(vek::vector4(0.0f, -10.0f, -10.0f), vek::vector4(30.0f, 10.0f, 10.0f)));
}

void Missile::onConstruct(ConstructMessage* m) {
    Base::onConstruct(m);
    start_ = getRelativePosition();
    target_ = start_ + offset_;
    target_.w = 1.0f;
    setAccel(getDirection() * 0.04f);
    playSound("se021");
}

void Missile::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++age_;
    trail_ = std::min(trail_ + 1.0f, 120.0f);
    vek::vector4 p = getRelativePosition();
    if (age_ <= swerveFrames_) {
        const float s =
            std::sin(90.0f * degToRad * static_cast<float>(age_) / static_cast<float>(swerveFrames_));
        // Adds just the gain in the sine since the last frame, so the swerve mixes with velocity
        // and scroll yet still sums to the whole offset: at age 10 of 30 the sine is 0.5, half the
        // offset.
        const vek::vector4 d = (target_ - start_) * (s - lastSwerve_);
        p.x += d.x;
        p.y += d.y;
        p.z += d.z;
        lastSwerve_ = s;
    }
    const vek::vector4& v = getVel();
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
    if (follow_) {
        const vek::vector4 s = scrollInParent(this);
        p.x += s.x;
        p.y += s.y;
        p.z += s.z;
    }
    p.w = 1.0f;
    setPosition(p);
    killIfOutside(300.0f, this);
}

void Missile::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    burst();
}

void Missile::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    if (!isSolid(m->from) || isFraction(m->from)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

void Missile::drawGlow(float r, float g, float b) {
    const float on[4] = {r, g, b, 1.0f}, off[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Emission is OpenGL state that outlasts the draw, so it goes back to black before anything
    // else is drawn.
    glMaterialfv(GL_FRONT, GL_EMISSION, on);
    Base::draw();
    glMaterialfv(GL_FRONT, GL_EMISSION, off);
}

void Missile::drawTrail() {
    const float s = 30.0f + 8.0f * std::sin(static_cast<float>(age_) * 73.0f * degToRad);
    drawBillboard(vek::matrix44::transform(getMatrix(), vek::vector4(-5.0f, 0.0f, 0.0f, 1.0f)), "burner.png",
                  vek::vector4(s, s, s, 0.0f), 1.0f);
    IGame* g = getGame();
    vek::PerspectiveCamera* cam = g ? g->getCamera() : nullptr;
    if (!cam) return;
    const vek::vector4 head = getPosition();
    // The heading is relative to the parent but the position is in world space, so the heading is
    // converted before the two are combined.
    const vek::vector4 dir = transformDirection(getParentMatrix(), getDirection());
    std::deque<vek::vector4> points{head - dir * trail_, head};
    points[0].w = 1.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        // The inner block ends the ribbon state before the saved attributes are restored.
        AdditiveRibbons frame("ray.png");
        drawRibbon(points, 0, 1, cam->getPosition(), 30.0f);
    }
    glPopAttrib();
}

void BurstMissile::draw() {
    const float s = pulse(getAge());
    drawGlow(0.8f * s, 0.2f * s, 0.0f);
    drawTrail();
}

void BurstMissile::burst() {
    const vek::vector4 c = getCenter();
    accelInRadius(getThreadSpecificMethod(), c, 200.0f, 0.7f);
    seam::spawnMineBurst(c, 50.0f, 30);
    seam::spawnRedRing(c);
}

void GravityMissile::draw() {
    const float s = pulse(getAge());
    drawGlow(s, 0.0f, s);
    drawTrail();
}

void GravityMissile::burst() {
    const vek::vector4& p = getPosition();
    // Placed at z 0 whatever the missile's depth.
    seam::spawnGravity(vek::vector4(p.x, p.y, 0.0f, 1.0f), 200.0f);
}

} // namespace strivalon
