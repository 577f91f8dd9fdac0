/*
 * Runs a small flyer with four blades that fades in, cannot collide until it is nearly opaque, and
 * then flies off under a short push from its controller. Ground destroys it at any speed, while a
 * fast hit on another enemy destroys it and hurts that enemy, credited to the player who last
 * pushed it. The flyer hands its colour, fade and collision state to the blades in each update. A
 * separate trigger waits for a watched object to go and then releases one rushing flyer.
 */
#include "game/enemies/zab.h"

#include <GL/gl.h>

#include "game/enemies/common.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

// Laser beams (the enemies' Laser) pass through it.
bool fromLaser(DamageMessage* m) { return dynamic_cast<Laser*>(m->source) != nullptr; }

// The draw call is passed in so that body and blades share one material setup. Fade is the alpha,
// and the opaque grey and black glow are put back afterwards for whatever is drawn next.
template <class D>
void drawFaded(D draw, const float (&colour)[4], float fade) {
    if (fade == 0.0f) return;
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, fade}, opaque[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_EMISSION, colour);
    draw();
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, opaque);
}

} // namespace

// Zab::onUpdate turns collisions on once the fade is far enough.
Zab::Parts::Parts() { setCollisionEnabled(false); }

void Zab::Parts::draw() {
    drawFaded([this] { ChildEnemy::draw(); }, colour, fade);
}

void Zab::Parts::onDamage(DamageMessage* m) {
    if (!fromLaser(m)) ChildEnemy::onDamage(m);
}

void Zab::Parts::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    // A blade that touches ground is lost alone; the body and the other blades fly on.
    if (isGround(m->from))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

Zab::Zab(RefPtr<IControler> controler) {
    setControler(controler);
    setLife(1.0f);
    setCredit(25.0f);
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    setCollisionEnabled(false);
    // The signs put one blade in each quadrant: i = 1 reaches from (-2, 2) to (-25, 25).
    const float sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        blades_[i] = new Parts;
        ChildEnemy::joinParent(this, blades_[i]);
        blades_[i]->setGroup(getGroup());
        blades_[i]->setLife(3.0f);
        blades_[i]->setBox(
            vek::Box(vek::vector4(2.0f * sx[i], 2.0f * sy[i], -15.0f), vek::vector4(25.0f * sx[i], 25.0f * sy[i], 15.0f)));
    }
}

void Zab::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* b : blades_)
        if (b) b->setGroup(g);
}

void Zab::draw() {
    drawFaded([this] { Base::draw(); }, colour_, fade_);
}

void Zab::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    for (Parts*& b : blades_)
        if (b && b->isDead()) b = nullptr;
    // The pointer is dropped once the pusher is dead, so onCollide cannot credit it later.
    if (pusher_ && pusher_->isDead()) pusher_ = nullptr;
    // Each update closes 3 percent of the gap to 1; starting from 0, the fade passes 0.8 on the
    // 53rd update.
    fade_ += (1.0f - fade_) * 0.03f;
    if (fade_ > 0.8f) {
        collision_ = true;
        setCollisionEnabled(true);
        // Once solid, the colour darkens by 2 percent a frame until its third component is down to
        // 0.5.
        if (colour_[2] > 0.5f)
            for (int i = 0; i < 3; ++i) colour_[i] *= 0.98f;
    }
    moveBy(this, getVel());
    for (Parts* b : blades_) {
        if (!b) continue;
        for (int i = 0; i < 4; ++i) b->colour[i] = colour_[i];
        b->fade = fade_;
        if (fade_ > 0.8f) b->setCollisionEnabled(true);
    }
    killIfOutside(300.0f, this);
}

void Zab::onDamage(DamageMessage* m) {
    if (!fromLaser(m)) Base::onDamage(m);
}

void Zab::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    GameObject* o = m->from;
    if (!isSolid(o) || isFraction(o)) return;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    // Ground is tested first because it ends the flyer whatever its speed; an enemy counts only
    // above a speed of 4.
    if (isGround(o)) {
        t->destroy(o, this, 0);
    } else if (isEnemy(o) && getVel().length() > 4.0f) {
        // The pusher may have died since the last update, so it is checked again; without one
        // nobody is credited.
        GameObject* p = pusher_ && !pusher_->isDead() ? pusher_ : nullptr;
        t->destroy(p, this, 0);
        t->damage(p, o, 10.0f, this);
    }
}

void Zab::onAccel(AccelMessage* m) {
    Base::onAccel(m);
    if (isPlayer(m->from)) pusher_ = m->from;
}

void Zab_Controler::push(const vek::vector4& localDirection, int32_t endFrame, bool follow) {
    Zab* z = getObject();
    ++count_;
    // The acceleration set here stays on until endFrame clears it: 19 frames for an end of 79, 15
    // for 75. An endFrame below 60 would clear it too early and leave it on for good.
    if (count_ == 60) z->setAccel(localDirection * 0.1f);
    if (count_ == endFrame) z->setAccel(vek::vector4());
    if (follow) followScroll(z);
}

void Zab_Rush::onUpdate(UpdateMessage*) {
    Zab* z = getObject();
    vek::vector4 d;
    // push() raises the count itself, so this looks one ahead to aim on the very frame that uses
    // the direction. On other frames the zero vector is passed and ignored.
    if (count_ + 1 == 60) {
        d = aimPoint(z->getPosition()) - z->getPosition();
        d.w = 0.0f;
        d.normalize();
        // The aim is worked out in world space and turned into the parent's space for push().
        d = transformDirection(z->getParentInverseMatrix(), d);
    }
    push(d, 79, follow_);
}

Zab_Straight::Zab_Straight(const vek::vector4& direction) : direction_(direction) {
    // The w part is cleared first so that it does not count in the length.
    direction_.w = 0.0f;
    direction_.normalize();
    direction_.w = 0.0f;
}

void Zab_Straight::onUpdate(UpdateMessage*) { push(direction_, 75, follow_); }

Zab* createRushZab(const vek::vector4& position, bool follow) {
    Zab* z = new Zab(RefPtr<IControler>(new Zab_Rush(follow)));
    z->setPosition(position);
    return z;
}

Zab* createStraightZab(const vek::vector4& position, const vek::vector4& direction) {
    Zab* z = new Zab(RefPtr<IControler>(new Zab_Straight(direction)));
    z->setPosition(position);
    return z;
}

// The serial is kept instead of the pointer, so the end of the watched object can be noticed after
// it has been freed.
Zab_EnemyTrigger::Zab_EnemyTrigger(GameObject* watched) : watched_(watched ? watched->getSerial() : -1) {
    setCollisionEnabled(false);
}

void Zab_EnemyTrigger::onUpdate(UpdateMessage*) {
    ++count_;
    // The scroll is summed from the first update, so the flyer appears where the spawn point has
    // drifted to by then.
    scroll_[0] += scrollStep.x;
    scroll_[1] += scrollStep.y;
    scroll_[2] += scrollStep.z;
    if (fired_ || isDead()) return;
    GameObject* w = liveBySerial(watched_);
    // An object that is still live but already destroyed counts as gone.
    if (w && !w->isDestroyed()) return;
    // Set before the spawn, so one trigger releases one flyer even if it is updated again.
    fired_ = true;
    createRushZab(vek::vector4(spawn_.x + scroll_[0], spawn_.y + scroll_[1], spawn_.z + scroll_[2], 1.0f), follow_);
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
}

} // namespace strivalon
