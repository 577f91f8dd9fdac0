/*
 * Runs the arrow markers as particles, and the gravity well and mine burst as game objects. A
 * marker's sync() places and ages it and decides when fading begins; its writeSprite() then turns
 * that state into alpha. The two effects do their work in onUpdate() through the thread's method
 * interface, which finds nearby objects, applies the pull or damage, and finally destroys the
 * effect itself. Without that interface they neither act nor age.
 */
#include "game/objects/stageeffects.h"

#include <GL/glew.h>

#include <cmath>

#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/enemy.h"
#include "vek/collision.h"

namespace strivalon {

template <class T>
void ArrowBase<T>::sync() {
    // Moving age to 15 before the end lets the normal countdown play the fade: with a lifetime of
    // 200, an owner lost at age 50 sets age to 185.
    if (owner && (owner->isDead() || owner->isDestroyed())) {
        // a short life fades from the start instead of wrapping
        age = lifetime > kFadeFrames ? lifetime - kFadeFrames : 0;
        owner = nullptr;
    }
    if (owner) {
        const vek::vector4& p = owner->getPosition();
        this->setPosition(vek::vector4(p.x + offset.x, p.y + offset.y, p.z + offset.z));
    } else {
        const vek::vector4& p = this->getPosition();
        this->setPosition(vek::vector4(p.x + offset.x + scrollStep.x, p.y + offset.y + scrollStep.y,
                                       p.z + offset.z + scrollStep.z));
    }
    if (fading) {
        const vek::vector4& s = this->getScale();
        this->setScale(vek::vector4(s.x + 1.8f, s.y + 1.8f, s.z + 1.8f));
    }
    // Written as a sum because both fields are unsigned: a lifetime of 10 gives 10 < 0 + 15 and
    // fades at once, where subtracting 15 from it would wrap.
    if (lifetime < age + kFadeFrames) fading = true;
    ++age;
    if (age >= lifetime) this->dead = true;
}

// Advances the animation as well as writing it, so the speed of blinking and fading depends on one
// call per frame. A step of 0.3 radians makes a blink about 10 calls long; a fade takes 15.
template <class T>
void ArrowBase<T>::writeSprite(Sprite& s) {
    Particle::writeSprite(s);
    float alpha;
    if (fading) {
        fade = std::min(fade + 1.0f / 15.0f, 1.0f);
        alpha = 1.0f - fade;
    } else {
        if (blinks_) phase += 0.3f;
        alpha = std::fabs(std::sin(phase));
    }
    s.color[0] = s.color[1] = s.color[2] = 255;
    s.color[3] = static_cast<unsigned char>(static_cast<int>(alpha * 255.0f));
}

template <class T>
static void joinArrowSet(T* p) {
    ParticleSet<T>::getInstance().live.push_back(p);
}

Arrow::Arrow() { joinArrowSet(this); }

ArrowBreak::ArrowBreak() {
    // Close to half of pi, where the sine is 1; with blinking off the phase stays there and the
    // caption is opaque until it fades.
    phase = 1.57075f;
    blinks_ = false;
    joinArrowSet(this);
}

ArrowShoot::ArrowShoot() {
    phase = 1.57075f;
    blinks_ = false;
    joinArrowSet(this);
}

template <class T>
static T* makeMarker(GameObject* owner, const vek::vector4& at, uint32_t lifetime, const vek::vector4& scale) {
    T* m = TCache<T>::getInstance().create();
    m->owner = owner;
    m->offset = vek::vector4(0, 0, 0);
    m->lifetime = lifetime;
    m->setPosition(at);
    m->setScale(scale);
    return m;
}

// The angle turns the arrow only, so the caption stays upright, and size does not scale the
// caption either. The caption is not returned; it runs out by itself on the same lifetime.
Arrow* spawnArrow(const vek::vector4& position, uint32_t lifetime, float angle, float size, int32_t kind) {
    Arrow* a = makeMarker<Arrow>(nullptr, position, lifetime, vek::vector4(128 * size, 128 * size, 128 * size));
    a->setRotate(vek::vector4(angle, 0, 0));
    const vek::vector4 caption(32, 8, 32);
    if (kind == 1) makeMarker<ArrowBreak>(nullptr, position, lifetime, caption);
    if (kind == 2) makeMarker<ArrowShoot>(nullptr, position, lifetime, caption);
    return a;
}

Arrow* spawnArrowAt(GameObject* object, const vek::vector4& offset, float angle, uint32_t lifetime) {
    const vek::vector4& p = object->getPosition();
    const vek::vector4 at(p.x + offset.x, p.y + offset.y, p.z + offset.z);
    Arrow* a = makeMarker<Arrow>(object, at, lifetime, vek::vector4(64, 64, 64));
    // Must follow makeMarker(), which zeroes the offset.
    a->offset = offset;
    a->setRotate(vek::vector4(angle, 0, 0));
    ArrowShoot* s = makeMarker<ArrowShoot>(object, at, lifetime, vek::vector4(32, 8, 32));
    s->offset = offset;
    return a;
}

// ---- gravity

Gravity::Gravity() = default;

void Gravity::onUpdate(UpdateMessage*) {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    const vek::vector4& c = getPosition();
    const vek::Sphere sphere(c, radius);
    ObjectIterator& it = t->getObjectsInRadius(sphere);
    while (it.hasNext()) {
        GameObject* o = it.next();
        // The query only narrows the candidates; the object's centre must lie inside the sphere.
        if (!isSolid(o) || !sphere.isInside(o->getPosition())) continue;
        const vek::vector4& p = o->getPosition();
        float x = p.x - c.x, y = p.y - c.y;
        const float z = p.z - c.z;
        const float len = std::sqrt(x * x + y * y + z * z);
        // The pull does not grow with nearness, but depth weakens it because z counts in the
        // length: at dx 30, dz 40 the length is 50, x becomes 0.6 and the pull 0.021. An object
        // exactly at the centre gets none.
        if (len != 0.0f) x /= len, y /= len;
        t->accel(this, o, vek::vector4(-x * strength, -y * strength, 0.0f, 1.0f));
    }
    if (--life <= 0) t->destroy(this, this, 0);
}

void Gravity::draw() {
    glDisable(GL_DEPTH_TEST);
    // Alpha holds at 0.3 until the last 60 updates, then falls with life: 0.15 at 30.
    glColor4f(1, 1, 1, 0.3f * std::min(static_cast<float>(life) / 60.0f, 1.0f));
    drawBillboard(getPosition(), "gravity.png", vek::vector4(radius, radius, radius), -3.0f * life);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_DEPTH_TEST);
}

// ---- mine burst

MineBurst::MineBurst() = default;

void MineBurst::onUpdate(UpdateMessage*) {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    ++age;
    // Damage repeats on every update of contact: with the defaults, ages 1 to 59 can deal 59 x 0.5
    // = 29.5 to one solid. The burst then fades for five updates without hurting and is destroyed
    // at age 65.
    if (age < duration) {
        vek::SimplePointCollisionModel model(getPosition(), radius);
        vek::CollisionDetector detector;
        ObjectIterator& it = t->getObjectsInBox(model.getBoundingBox());
        while (it.hasNext()) {
            GameObject* o = it.next();
            if (!isSolid(o) || isFraction(o)) continue;
            vek::ICollisionModel* m = toSolid(o)->getCollisionModel();
            if (m && detector.detect(&model, m)) t->damage(this, o, damage, this);
        }
    }
    if (age >= duration + 5) t->destroy(this, this, 0);
}

void MineBurst::draw() {
    const float alpha = age < duration ? 1.0f : 1.0f - 0.2f * static_cast<float>(age - duration);
    glColor4f(1, 1, 1, alpha);
    const float s = std::sin(78.0f * static_cast<float>(age)) * 0.2f * radius + 1.5f * radius;
    drawBillboard(getPosition(), "burnerb.png", vek::vector4(s, s, s), 0.0f);
    glColor4f(1, 1, 1, 1);
}

} // namespace strivalon
