/*
 * Gives the blocks and ground boxes their values and decides what a contact does to them. Each
 * derived block runs its base constructor first, then overwrites what differs. A medium block
 * breaks on a fast hit and otherwise goes through bounceBlock, while a large one has its own rules
 * built on volume and life.
 */
#include "game/enemies/blocks.h"

#include <GL/gl.h>

#include "game/enemies/common.h"
#include "game/frame/play/messenger.h"

namespace strivalon {

// For a unit n this equals v - 2(v dot n)n. With v = (1, -1, 0) and n = (0, 1, 0), -v is (-1, 1,
// 0) and the half turn gives (1, 1, 0).
vek::vector4 reflectVelocity(const vek::vector4& v, const vek::vector4& n) {
    vek::matrix44 flip;
    rotateAxis(n, flip, 180.0f);
    return transformDirection(flip, vek::vector4(-v.x, -v.y, -v.z));
}

namespace {

float enemyLife(GameObject* o) {
    // Most contacts are fragments, none of which is a BasicEnemy.
    if (isFraction(o)) return 0.0f;
    BasicEnemy* e = dynamic_cast<BasicEnemy*>(o);
    return e ? e->getLife() : 0.0f;
}

} // namespace

MediumBlock::MediumBlock() {
    setLife(50.0f);
    setCredit(30.0f);
    setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
    drawAxis();
    setRotateSpeed(1.0f);
    setMaxSpeed(1.4f);
    setSpeedDecay(0.98f);
    setAccelScale(1.0f);
    setFollowScroll(false);
}

void MediumBlock::drawAxis() {
    // Separate locals fix the order of the draws; as constructor arguments they could be evaluated
    // in any order.
    const float x = gameRandom();
    const float y = gameRandom();
    const float z = gameRandom();
    setAxis(vek::vector4(x - 0.5f, y - 0.5f, z - 0.5f, 0.0f));
}

void MediumBlock::onCollide(CollideMessage* m) {
    SpinningBlockAttrib<Enemy>::onCollide(m);
    GameObject* o = m->from;
    if (!isSolid(o)) return;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    vek::vector4 v = getVel();
    // With the limit of 1.4 set above, a hit counts as fast beyond a speed of 3.4. Fragments are
    // excluded, so they reach bounceBlock at any speed.
    if (!isFraction(o) && v.length() > getMaxSpeed() + 2.0f) {
        if (t) {
            t->damage(o, o, 50.0f, this);
            t->destroy(o, this, 0);
        }
        return;
    }
    bounceBlock(this, o, m->normal);
}

void MediumBlock::onDestroy(DestroyMessage* m) {
    SpinningBlockAttrib<Enemy>::onDestroy(m);
    if (m->value == 0) spawnImpact();
}

void MediumBlock::spawnImpact() { seam::createSmallImpact(getPosition()); }

LargeBlock::LargeBlock() {
    setLife(100.0f);
    setCredit(60.0f);
    setBox(vek::Box(vek::vector4(40.0f, 40.0f, 40.0f)));
    // Replaces the axis the MediumBlock constructor already drew, so three more random numbers are
    // used.
    drawAxis();
    setRotateSpeed(0.3f);
    setMaxSpeed(1.0f);
    setSpeedDecay(0.96f);
    setAccelScale(0.5f);
}

// Goes past MediumBlock::onCollide to the base, so a fast hit does not break a large block.
void LargeBlock::onCollide(CollideMessage* m) {
    SpinningBlockAttrib<Enemy>::onCollide(m);
    GameObject* o = m->from;
    if (!isSolid(o)) return;
    const vek::vector4 n = transformDirection(getParentInverseMatrix(), m->normal);
    vek::vector4 v = getVel();
    vek::vector4 p = getRelativePosition();
    // Equal volumes count, so two large blocks both bounce. A medium block is smaller and has only
    // 50 life, so it leaves this block's motion unchanged.
    if (isGround(o) || getVolume() <= toSolid(o)->getVolume() || (isEnemy(o) && enemyLife(o) > 100.0f)) {
        v = reflectVelocity(v, n);
        v.z = 0.0f;
        p.x += 2.0f * n.x;
        p.y += 2.0f * n.y;
        p.z += 2.0f * n.z;
    } else if (isFraction(o)) {
        v.x += 0.001f * n.x;
        v.y += 0.001f * n.y;
        v.z = 0.0f;
    }
    setVel(v);
    setPosition(p);
}

void LargeBlock::spawnImpact() { seam::createMediumImpact(getPosition()); }

LongBlock::LongBlock() {
    setLife(150.0f);
    setBox(vek::Box(vek::vector4(30.0f, 100.0f, 30.0f)));
}

namespace {
// The falling block's and ground's values.
template <class T>
void setFallValues(T* o) {
    o->setMaxSpeed(20.0f);
    o->setSpeedDecay(0.98f);
    o->setAccelScale(1.0f);
    o->setAccel(vek::vector4(0.0f, -0.025f, 0.0f));
    o->setSlideOnContact(false);
    o->setBounce(0.1f);
}
} // namespace

DynamicBlock::DynamicBlock() {
    setCredit(0.0f);
    setFallValues(this);
}

namespace {
// Shared by both fixed grounds; it reaches 1500 down but only 1000 up.
const vek::Box staticBound(vek::vector4(-1500.0f, -1500.0f, -1000.0f), vek::vector4(1500.0f, 1000.0f, 1000.0f));
}

StaticGround::StaticGround() { setBound(staticBound); }

CoverGround::CoverGround() { setBound(staticBound); }

void CoverGround::setMaterial() {
    const float ambient[4] = {0.1f, 0.1f, 0.3f, 1.0f}, diffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

void CoverGround::onCollide(CollideMessage* m) {
    Ground::onCollide(m);
    if (!isGround(m->from)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

DynamicGround::DynamicGround() {
    setBound(vek::Box(vek::vector4(-1000.0f, -1500.0f, -1000.0f), vek::vector4(1000.0f, 1000.0f, 1000.0f)));
    setFallValues(this);
}

} // namespace strivalon
