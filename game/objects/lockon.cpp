/*
 * Finds lock-on targets, shrinks the markers onto them and steers the homing rays. Markers and
 * rays remember serials and look the objects up again on each sync or update, so a pointer kept
 * from an earlier frame is not followed after its object died. A marker dies with its target or
 * owner, while a ray that lost its target seeks another with closestEnemy and destroys itself if
 * there is none. A ray can strike any solid on its way except a player.
 */
#include "game/objects/lockon.h"

#include <cmath>
#include <functional>

#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/resource/resource.h"
#include "game/objects/bloom.h"
#include "game/objects/enemy.h"
#include "game/objects/fraction.h"
#include "game/objects/sparks.h"

namespace strivalon {

namespace {

// A zero vector gives zeros instead of a division by 0, as when a ray sits exactly on its target.
vek::vector4 unitXYZ(const vek::vector4& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l == 0.0f ? vek::vector4(0, 0, 0, 0) : vek::vector4(v.x / l, v.y / l, v.z / l, 0);
}

vek::vector4 rotZ(const vek::vector4& v, float degrees) {
    vek::matrix44 m;
    m.rotateZ(degrees);
    return vek::matrix44::transform(m, vek::vector4(v.x, v.y, v.z, 0));
}

vek::vector4 centreOf(GameObject* o) {
    Solid* s = toSolid(o);
    return s ? s->getCenter() : o->getPosition();
}

} // namespace

// Rings are tried in array order and the first with a match wins, so radii must ascend for the
// result to be the nearest. With 100, 300 and 500, the 300 ring is searched only if the first held
// no match.
GameObject* closestEnemy(IThreadSpecificMethod* t, const vek::vector4& c, const float* radii, int rings,
                         const std::function<bool(GameObject*)>& skip) {
    if (!t) return nullptr;
    for (int i = 0; i < rings; ++i) {
        ObjectIterator& it = t->getObjectsInRadius(vek::Sphere(c, radii[i]));
        GameObject* best = nullptr;
        float bestDistance = 0.0f;
        while (it.hasNext()) {
            GameObject* o = it.next();
            if (!isEnemy(o) || o->isDead()) continue;
            Solid* s = toSolid(o);
            vek::ICollisionModel* m = s ? s->getCollisionModel() : nullptr;
            if (!m || m->getType() == vek::ICollisionModel::TYPE_NONE) continue;
            if (skip && skip(o)) continue;
            const float d = (o->getPosition() - c).length();
            if (!best || d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
        it.reset();
        if (best) return best;
    }
    return nullptr;
}

// ---- marker

LockOnMarker::LockOnMarker() {
    setScale(vek::vector4(120, 120, 120));
    ParticleSet<LockOnMarker>::getInstance().live.push_back(this);
    playSound("lock");
}

void LockOnMarker::setTarget(GameObject* o) {
    target = o;
    targetSerial = o ? o->getSerial() : 0;
}

void LockOnMarker::setOwner(GameObject* o) {
    owner = o;
    ownerSerial = o ? o->getSerial() : 0;
}

void LockOnMarker::sync() {
    target = liveBySerial(targetSerial);
    owner = liveBySerial(ownerSerial);
    if (!target || !owner) {
        dead = true;
        return;
    }
    setPosition(centreOf(target));
    // Size falls from 120 by 8 a sync and stops at 20, which the thirteenth sync reaches: 24 after
    // twelve, then 20 instead of 16.
    if (size > 20.0f) {
        size = std::max(20.0f, size - 8.0f);
        setScale(vek::vector4(size, size, size));
    }
}

void LockOnMarker::writeSprite(Sprite& s) {
    Particle::writeSprite(s);
    // Opacity rises as the marker shrinks: 0 at size 120, about 212 of 255 at size 20.
    const float a = std::min(1.0f, 1.0f - size / 120.0f);
    s.color[0] = s.color[1] = s.color[2] = 255;
    s.color[3] = static_cast<unsigned char>(std::max(0.0f, 255.0f * a));
}

// ---- ray

Ray::Ray(GameObject* owner, const vek::vector4& start, const vek::vector4& velocity, GameObject* target)
    : model_(start, 5.0f), velocity_(velocity), owner_(owner), target_(target),
      ownerSerial_(owner ? owner->getSerial() : 0), targetSerial_(target ? target->getSerial() : 0) {
    setWidth(15.0f);
    if (App* app = getApp())
        if (Resource* r = app->getResource()) try {
                setTexture(r->getTexture("ray.png"));
            } catch (const std::exception&) {
            }
    setPosition(start);
    if (IGame* g = getGame()) g->addObject(this);
}

// The collision model is moved along with the drawn position, so hitCheck tests the place where
// the ray is shown.
void Ray::setPosition(const vek::vector4& p) {
    PolyLine<HavePosition<IBullet>>::setPosition(p);
    model_.set(p, 5.0f);
}

void Ray::onUpdate(UpdateMessage*) {
    ++age_;
    owner_ = liveBySerial(ownerSerial_);
    target_ = liveBySerial(targetSerial_);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!target_) {
        static const float radii[3] = {100, 300, 500};
        target_ = closestEnemy(t, getPosition(), radii, 3, nullptr);
        targetSerial_ = target_ ? target_->getSerial() : 0;
        if (!target_) {
            if (t) t->destroy(nullptr, this, 0);
            return;
        }
    }
    const vek::vector4 p = getPosition();
    const vek::vector4 d = unitXYZ(centreOf(target_) - p);
    // Keeping 0.875 of the velocity and adding 1.5 towards the target levels off at a speed of 12
    // on a straight course, since 12 * 0.875 + 1.5 = 12.
    velocity_ = vek::vector4(0.875f * velocity_.x + 1.5f * d.x, 0.875f * velocity_.y + 1.5f * d.y,
                             0.875f * velocity_.z + 1.5f * d.z, 1.0f);
    const vek::vector4 a = unitXYZ(target_->getPosition() - p);
    vek::vector4 b = unitXYZ(velocity_);
    // The sign of the dot product with the target direction turned by 90 degrees tells on which
    // side the ray is heading, and the velocity is turned one degree towards the target. This
    // keeps a ray from circling at a constant distance as easily.
    const vek::vector4 a90 = rotZ(a, 90.0f);
    b = rotZ(b, a90.x * b.x + a90.y * b.y + a90.z * b.z <= 0.0f ? 1.0f : -1.0f);
    // The speed is taken before the turned direction is applied, so the turn changes the heading
    // only.
    const float speed = std::sqrt(velocity_.x * velocity_.x + velocity_.y * velocity_.y + velocity_.z * velocity_.z);
    velocity_ = vek::vector4(b.x * speed, b.y * speed, b.z * speed, 1.0f);
    setPosition(vek::vector4(p.x + velocity_.x, p.y + velocity_.y, p.z + velocity_.z, 1.0f));
    hitCheck();
    if (energy_ <= 0.0f || age_ > 240 || !isOnScreen(vek::vector2(300, 300), getPosition()))
        if (t) t->destroy(nullptr, this, 0);
    BlueBlur::getInstance().join(this);
}

void Ray::hitCheck() {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    vek::CollisionDetector detector;
    ObjectIterator& it = t->getObjectsInBox(model_.getBoundingBox());
    GameObject* hit = nullptr;
    while (it.hasNext()) {
        GameObject* o = it.next();
        if (!isSolid(o) || isPlayer(o)) continue;
        Solid* s = toSolid(o);
        vek::ICollisionModel* m = s ? s->getCollisionModel() : nullptr;
        if (m && detector.detect(&model_, m)) {
            hit = o;
            // Stopping at the first hit leaves that contact in the detector, whose point is used
            // below.
            break;
        }
    }
    it.reset();
    if (!hit) return;
    setPosition(detector.point);
    spawnFlash(detector.point, 40.0f);
    t->damage(owner_, hit, 1.0f, this);
    // A fraction with life 1 or less costs the ray 1 of its 3 energy, so the third such hit ends
    // it. Anything else destroys the ray at once.
    auto* weak = dynamic_cast<IFraction*>(hit);
    if (isFraction(hit) && weak && weak->getLife() <= 1.0f) t->damage(hit, this, 1.0f, nullptr);
    else t->destroy(hit, this, 0);
}

void Ray::onDamage(DamageMessage* m) {
    energy_ -= m->amount;
    if (energy_ <= 0.0f)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(m->from, this, 0);
}

void Ray::onKill(KillMessage* m) {
    energy_ = 0.0f;
    PolyLine<HavePosition<IBullet>>::onKill(m);
}

} // namespace strivalon
