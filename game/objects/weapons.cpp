/*
 * Drives the laser beam, the flying bits that fire it or a fan of homing rays, the rays themselves
 * and the blaster shot. Each object adds itself to the game in its constructor, so callers set
 * position and tuning afterwards, and onUpdate() does the rest. Pointers to owners, emitters and
 * lasers are kept together with a serial, and follow() clears both once the object has gone, so it
 * has to run before the pointer is used in an update. The laser and blaster find targets with a
 * box query, then confirm each by a collision test.
 */
#include "game/objects/weapons.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "game/frame/app/app.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"
#include "game/objects/bloom.h"
#include "game/objects/box.h"
#include "game/objects/enemy.h"
#include "game/objects/fraction.h"
#include "game/objects/lockon.h"
#include "game/objects/ribbon.h"
#include "game/objects/sparks.h"
#include "vek/matrix.h"

namespace strivalon {

namespace {

vek::vector4 rotZ(const vek::vector4& v, float degrees) {
    const float r = degrees * vek::degToRad;
    const float c = std::cos(r), s = std::sin(r);
    return vek::vector4(c * v.x - s * v.y, s * v.x + c * v.y, v.z, 1.0f);
}

vek::vector4 turned(const vek::matrix44& m, const vek::vector4& v) {
    // A w of 0 keeps the matrix's translation out of the direction.
    const vek::vector4 r = vek::matrix44::transform(m, vek::vector4(v.x, v.y, v.z, 0.0f));
    return vek::vector4(r.x, r.y, r.z, 1.0f);
}

float lifeOf(GameObject* o) {
    if (auto* f = dynamic_cast<IFraction*>(o)) return f->getLife();
    if (auto* p = dynamic_cast<IPlayer*>(o)) return p->getLife();
    if (auto* b = dynamic_cast<BasicEnemy*>(o)) return b->getLife();
    // Other objects read as sturdy: 2 is above both limits used here, 1 in Laser::cast() and 0 in
    // RedRayBit::onUpdate().
    return 2.0f;
}

int32_t serialOf(GameObject* o) { return o ? o->getSerial() : 0; }

// A pointer kept by serial: null once the object is dead or gone.
GameObject* follow(GameObject*& p, int32_t& serial) {
    if (!p) return nullptr;
    // Looked up by serial, without touching p, which may point at an object already gone.
    if (!liveBySerial(serial)) {
        p = nullptr;
        serial = 0;
    }
    return p;
}

vek::vector4 cameraEye() {
    IGame* g = getGame();
    return g && g->getCamera() ? g->getCamera()->getPosition() : vek::vector4(0, 0, 500, 1);
}

void destroySelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->destroy(nullptr, o, 0);
}

} // namespace

// ---- laser

Laser::Laser(GameObject* owner) : owner_(owner), ownerSerial_(serialOf(owner)) {
    if (IGame* g = getGame()) g->addObject(this);
}

Laser::~Laser() {
    if (cue_) XactDestroyCue(cue_);
}

void Laser::onConstruct(ConstructMessage*) {
    spawnBlueRing(getPosition());
    cue_ = playSound("se019");
}

void Laser::onKill(KillMessage* m) {
    if (cue_) XactDestroyCue(cue_);
    // Leaves nothing for the destructor to destroy a second time.
    cue_.reset();
    HaveParent<HavePosition<IBullet>>::onKill(m);
}

void Laser::onUpdate(UpdateMessage* m) {
    HaveParent<HavePosition<IBullet>>::onUpdate(m);
    // Taken before follow() clears the pointer, so that losing an owner ends the beam while a
    // laser made without one carries on. group_ keeps its last value, so the owner's side is still
    // spared during the fade.
    const bool hadOwner = owner_ != nullptr;
    GameObject* owner = follow(owner_, ownerSerial_);
    if (Solid* s = toSolid(owner)) group_ = s->getGroup();
    length += growth;
    cast();
    if (finished) {
        fade -= 0.02f;
        if (fade < 0.2f) destroySelf(this);
    }
    if (hadOwner && !owner) finished = true;
    BlueBlur::getInstance().join(this);
}

// Steps a sphere along the object's own x axis, one radius at a time, and rebuilds the path that
// draw() uses. With length 100 and radius 25 it stores five points, 0 to 100. A block or the
// world's edge shortens length, and onUpdate() grows it again from there. A negative length casts
// nothing but still grows, so it acts as a delay.
void Laser::cast() {
    path_.clear();
    lastHits_ = 0;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (length < 0.0f || !t) return;
    static const vek::Box world(vek::vector4(-1000, -1000, -1000, 1), vek::vector4(1000, 1000, 1000, 1));
    const vek::vector4 d = turned(getMatrix(), vek::vector4(1, 0, 0));
    const vek::vector4 s = d * radius;
    vek::vector4 c = getPosition();
    vek::SimplePointCollisionModel probe(c, radius);
    vek::CollisionDetector detector;
    for (int32_t k = 0;; ++k) {
        bool blocked = false;
        ObjectIterator& it = t->getObjectsInBox(probe.getBoundingBox());
        while (!blocked && it.hasNext()) {
            GameObject* o = it.next();
            if (!isSolid(o) || o == owner_) continue;
            Solid* solid = toSolid(o);
            // Group 0 means no group, so nothing is spared for it.
            if (group_ != 0 && solid->getGroup() == group_) continue;
            vek::ICollisionModel* model = solid->getCollisionModel();
            if (!model || !detector.detect(&probe, model)) continue;
            // Neighbouring spheres overlap, so without this one object would be hit at several
            // steps. The list is emptied after the cast, which lets the next update damage it
            // again.
            if (std::find(hits_.begin(), hits_.end(), o) != hits_.end()) continue;
            hits_.push_back(o);
            // A finished beam is still stopped by objects but no longer hurts them.
            if (!finished) {
                spawnFlash(detector.point, 2.0f * radius + 5.0f);
                t->collide(this, o, detector.point, detector.normal, detector.depth);
                t->damage(owner_, o, damage, this);
            }
            // Only fragments with a life of 1 or less are pierced, up to pierceLimit of them;
            // anything else stops the beam.
            if (static_cast<int32_t>(hits_.size()) > pierceLimit || !isFraction(o) || lifeOf(o) > 1.0f) {
                blocked = true;
                length = static_cast<float>(k) * radius;
            }
        }
        it.reset();
        path_.push_back(c);
        c = c + s;
        probe.set(c, radius);
        if (blocked) break;
        if (!world.isInside(c)) {
            length = static_cast<float>(k) * radius;
            break;
        }
        if (static_cast<float>(k + 1) > length / radius) break;
    }
    lastHits_ = hits_.size();
    hits_.clear();
}

void Laser::draw() {
    // A beam blocked at its first step has one point, too few for a ribbon.
    if (path_.size() < 2) return;
    AdditiveRibbons frame("laser.png");
    drawColoredRibbon(path_.data(), 0, path_.size() - 1, cameraEye(), 2.5f * radius, fade);
}

// ---- bits

WeaponBit::WeaponBit(GameObject* owner) : owner_(owner), ownerSerial_(serialOf(owner)) {
    if (IGame* g = getGame()) g->addObject(this);
}

bool WeaponBit::fly() {
    ++frame_;
    // Read at the first update because the spawner sets the position after construction.
    if (frame_ == 1) start_ = getPosition();
    if (frame_ <= travel) {
        // Eases out: with travel 60, frame 20 gives sin 30 = 0.5, half the way in a third of the
        // time, and frame 60 lands on the destination. A travel of 0 never reaches the division.
        const float k = std::sin(static_cast<float>(frame_) / static_cast<float>(travel) * 90.0f * vek::degToRad);
        setPosition(start_ + (destination - start_) * k);
    }
    return follow(owner_, ownerSerial_) != nullptr;
}

void WeaponBit::draw() {
    glDisable(GL_DEPTH_TEST);
    const float s = 35.0f + 6.0f * std::sin(static_cast<float>(frame_) * 23.0f * vek::degToRad);
    drawBillboard(getPosition(), texture(), vek::vector4(s, s, s), 0.0f);
    glEnable(GL_DEPTH_TEST);
}

LaserBit::LaserBit(GameObject* owner) : WeaponBit(owner) {}

void LaserBit::onUpdate(UpdateMessage* m) {
    WeaponBit::onUpdate(m);
    const bool ownerLives = fly();
    if (frame_ == travel + 30) fire();
    // follow() needs a GameObject pointer to clear, so a copy is passed and laser_ is reset by
    // hand.
    GameObject* laser = laser_;
    if (laser_ && !follow(laser, laserSerial_)) laser_ = nullptr;
    if (frame_ == travel + 110 && laser_) laser_->finish();
    // The serial is 0 both before firing and after the laser has gone; the frame test tells the
    // two apart. With travel 60 the bit fires at frame 90, ends the beam at 170 and leaves once
    // the laser is gone.
    if (!ownerLives || (laserSerial_ == 0 && frame_ > travel + 30)) destroySelf(this);
}

void LaserBit::fire() {
    laser_ = new Laser(owner_);
    laser_->setParent(this);
    laser_->radius = 25.0f;
    laser_->damage = 0.5f;
    laser_->growth = 20.0f;
    laserSerial_ = laser_->getSerial();
}

LaserBit* spawnLaserBit(const vek::vector4& destination, GameObject* owner, const vek::vector4& position,
                        const vek::vector4& direction, int32_t travel) {
    LaserBit* b = new LaserBit(owner);
    b->destination = destination;
    b->travel = travel;
    b->setPosition(position);
    b->setDirection(direction);
    return b;
}

RedRayBit::RedRayBit(GameObject* owner) : WeaponBit(owner) {}

void RedRayBit::onUpdate(UpdateMessage* m) {
    WeaponBit::onUpdate(m);
    const bool ownerLives = fly();
    // An enemy owner with negative life counts as lost even while its object still exists.
    if (!ownerLives || (isEnemy(owner_) && lifeOf(owner_) < 0.0f)) {
        destroySelf(this);
        return;
    }
    if (frame_ == travel + 30) {
        fire();
        spawnRedRing(getPosition());
        destroySelf(this);
    }
}

void RedRayBit::fire() {
    const vek::vector4 p = getPosition();
    vek::vector4 target;
    getClosestPlayerPosition(target, p);
    const vek::vector4 d = (target - p).normalized();
    // The first ray leaves straight away from the player. Every second step adds 10 degrees and
    // each step mirrors the launch about the aim, so for an aim in the x-y plane the 15 rays lie
    // at 0, then 10 to 70 degrees on either side.
    vek::vector4 launch = d * -15.0f;
    vek::matrix44 r1, r2;
    rotateAxis(vek::vector4(0, 0, 1), r1, 10.0f);
    rotateAxis(d, r2, 180.0f);
    Solid* owner = toSolid(owner_);
    for (int i = 0; i < 15; ++i) {
        RedRay* ray = createRay();
        ray->setPosition(p);
        ray->setVel(launch);
        if (owner) ray->setGroup(owner->getGroup());
        if (i % 2 == 0) launch = turned(r1, launch);
        launch = turned(r2, launch);
    }
}

RedRay* RedRayBit::createRay() { return new RedRay(owner_); }

// ---- red ray

RedRay::RedRay(GameObject* emitter) : emitter_(emitter), emitterSerial_(serialOf(emitter)) {
    setWidth(25.0f);
    setPointCount(20);
    App* app = getApp();
    if (Resource* r = app ? app->getResource() : nullptr) {
        // A texture that fails to load is passed over, and the ray still joins the game.
        try {
            setTexture(r->getTexture("rray.png"));
        } catch (const std::exception&) {
        }
    }
    if (IGame* g = getGame()) g->addObject(this);
}

void RedRay::setPosition(const vek::vector4& p) {
    HaveVelocity<PolyLine<HavePosition<IGround>>>::setPosition(p);
    // Keeps the collision sphere on the ray; a move that skipped this override would leave it
    // behind.
    model_.set(p, 3.0f);
}

void RedRay::onUpdate(UpdateMessage* m) {
    HaveVelocity<PolyLine<HavePosition<IGround>>>::onUpdate(m);
    ++frame_;
    follow(pusher_, pusherSerial_);
    // Only a ray that had an emitter dies with it.
    if (emitter_ && !follow(emitter_, emitterSerial_)) {
        destroySelf(this);
        return;
    }
    const vek::vector4 p = getPosition();
    vek::vector4 v = getVel();
    if (frame_ <= 60) {
        vek::vector4 target;
        getClosestPlayerPosition(target, p);
        const vek::vector4 dir = (target - p).normalized();
        // Homing for 60 updates: the blend alone settles at speed 12, as 0.95 x 12 + 0.6 = 12. The
        // extra quarter degree turns the ray towards the side the player is on. After that it
        // keeps its heading and gains 0.05 an update.
        const vek::vector4 v2 = dir * 0.6f + v * 0.95f;
        vek::vector4 u = v2.normalized();
        const vek::vector4 a90 = rotZ(dir, 90.0f);
        u = rotZ(u, dot(a90, u) <= 0.0f ? 0.25f : -0.25f);
        v = u * v2.length();
    } else {
        v = v + v.normalized() * 0.05f;
    }
    setVel(v);
    setPosition(p + getVel());
    killIfOutside(150.0f, this);
}

void RedRay::onCollide(CollideMessage* m) {
    // A spent ray can still receive collisions before it is removed; these are ignored.
    if (energy_ <= 0.0f || isFraction(m->from)) return;
    energy_ -= 1.0f;
    if (energy_ <= 0.0f) {
        destroySelf(this);
        return;
    }
    spawnFlash(getPosition(), 40.0f);
    if (isPlayer(m->from)) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(this, m->from, 3.0f, nullptr);
        // Rays are ground objects themselves, so the cast keeps them from bouncing off each other.
        destroySelf(this);
    } else if (isGround(m->from) && !dynamic_cast<RedRay*>(m->from)) {
        vek::matrix44 flip;
        rotateAxis(m->normal, flip, 180.0f);
        // Half a turn about the normal, then negation, is a reflection: (3, -4) against normal (0,
        // 1) turns to (-3, -4) and leaves as (2.94, 3.92).
        setVel(turned(flip, getVel()) * -0.98f);
    }
}

void RedRay::onAccel(AccelMessage* m) {
    accel(m->vector * 2.0f);
    if (isPlayer(m->from)) {
        // A ray pushed by a player leaves its emitter's group, so group checks no longer spare
        // that side from it.
        setGroup(Solid::newGroup());
        pusher_ = m->from;
        pusherSerial_ = serialOf(m->from);
    }
}

void RedRay::draw() {
    glDisable(GL_DEPTH_TEST);
    HaveVelocity<PolyLine<HavePosition<IGround>>>::draw();
    glEnable(GL_DEPTH_TEST);
}

// ---- blaster

Blaster::Blaster(const vek::vector4& direction, GameObject* owner)
    : owner_(owner), ownerSerial_(serialOf(owner)), direction_(direction) {
    if (IGame* g = getGame()) g->addObject(this);
}

void Blaster::onUpdate(UpdateMessage*) {
    ++frame_;
    // Has to precede collide(), which reads owner_.
    follow(owner_, ownerSerial_);
    speed_ += acceleration_;
    setPosition(getPosition() + direction_ * speed_);
    collide();
    if (frame_ % 5 == 0) TCache<CubeExplode>::getInstance().create()->setPosition(getPosition());
    killIfOutside(20.0f, this);
}

void Blaster::collide() {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    vek::SimplePointCollisionModel model(getPosition(), 15.0f);
    vek::CollisionDetector detector;
    Solid* owner = toSolid(owner_);
    ObjectIterator& it = t->getObjectsInBox(model.getBoundingBox());
    while (it.hasNext()) {
        GameObject* o = it.next();
        if (!isSolid(o) || o == owner_) continue;
        Solid* s = toSolid(o);
        // Unlike the laser, the blaster reads the group from the living owner, so once the owner
        // is gone no group is spared.
        if (owner && s->getGroup() == owner->getGroup()) continue;
        vek::ICollisionModel* m = s->getCollisionModel();
        if (!m || !detector.detect(&model, m)) continue;
        if (!isFraction(o)) {
            // Ground ends the shot; other solids lose 1 life for every update of contact.
            if (isGround(o)) t->destroy(nullptr, this, 0);
            else t->damage(owner_, o, 1.0f, this);
        } else if (auto* f = dynamic_cast<IFraction*>(o)) {
            // Flattened so the push of 0.2 leaves a fragment's z speed alone.
            const vek::vector4 n = vek::vector4(detector.normal.x, detector.normal.y, 0.0f).normalized();
            const vek::vector4 v = *f->getVel();
            f->setVel(vek::vector4(v.x + 0.2f * n.x, v.y + 0.2f * n.y, v.z, v.w));
        }
    }
    it.reset();
}

void Blaster::onDestroy(DestroyMessage* m) {
    HavePosition<IBullet>::onDestroy(m);
    for (int i = 0; i < 3; ++i) TCache<CubeExplode>::getInstance().create()->setPosition(getPosition());
}

void Blaster::draw() {
    const float s = 28.0f + 3.0f * std::sin(static_cast<float>(frame_) * 34.0f * vek::degToRad);
    drawBillboard(getPosition(), "flare.png", vek::vector4(s, s, s), 0.0f);
}

} // namespace strivalon
