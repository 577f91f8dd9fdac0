/*
 * Builds and runs two armoured ships out of child parts, one around a core and one around a head,
 * together with the laser forts they carry and the controllers that move them. Each fort is a
 * state machine stepped once per update through countdown, aim, charge and fire, with one counter
 * shared by the states. The ships keep plain pointers to their parts, so every ship update first
 * nulls those of dead parts and only then uses the rest. Losing the core or the head brings down
 * the whole ship.
 */
#include "game/enemies/armor.h"

#include <GL/glew.h>

#include <cmath>

#include "arcade/frontend/operator_settings.h"
#include "game/enemies/aim.h"
#include "game/enemies/common.h"
#include "game/frame/play/messenger.h"
#include "game/objects/box.h"
#include "game/objects/damage.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

// A ground that touches it destroys it.
void destroyedByGround(GameObject* self, CollideMessage* m) {
    if (!isGround(m->from)) return;
    if (IThreadSpecificMethod* t = self->getThreadSpecificMethod()) t->destroy(m->from, self, 0);
}

// Hands a push on to the parent (the ship's layer moves by it).
void forwardAccel(GameObject* self, AccelMessage* m) {
    GameObject* p = self->getParent();
    IThreadSpecificMethod* t = self->getThreadSpecificMethod();
    if (p && t) t->accel(m->from, p, m->vector);
}

void destroySelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->destroy(nullptr, o, 0);
}

void material(GLenum which, const vek::vector4& c) {
    const float v[4] = {c.x, c.y, c.z, c.w};
    glMaterialfv(GL_FRONT, which, v);
}

// Nulls a slot in place and never shifts the others, because the index carries meaning:
// Turtle::draw ties burner i to piece i.
template <class P, size_t N>
void clearDeadParts(P* (&parts)[N]) {
    for (P*& p : parts)
        if (p && p->isDead()) p = nullptr;
}

template <class T>
void clearIfDead(T*& p) {
    if (p && p->isDead()) p = nullptr;
}

// Takes a low and high pair per axis, the order of the piece tables, and regroups them into two
// opposite corners.
vek::Box boxOf(float x0, float x1, float y0, float y1, float z0, float z1) {
    return vek::Box(vek::vector4(x0, y0, z0), vek::vector4(x1, y1, z1));
}

} // namespace

// ---- core and pieces

ArmorShip::Core::Core() {
    setBound(vek::Box(vek::vector4(2000.0f, 2000.0f, 2000.0f)));
    setCredit(150.0f);
}

void ArmorShip::Core::draw() {
    setEmission(emission_);
    ChildEnemy::draw();
    // Emission is material state that outlasts this call, so it goes back to black or the glow
    // would spill onto what is drawn next.
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

void ArmorShip::Core::onDestroy(DestroyMessage* m) {
    ChildEnemy::onDestroy(m);
    if (m->value == 0) seam::createSmallImpact(getCenter());
}

void ArmorShip::Core::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    destroyedByGround(this, m);
}

void ArmorShip::Core::onAccel(AccelMessage* m) { forwardAccel(this, m); }

void ArmorShip::Parts::draw() {
    material(GL_AMBIENT, ambient_);
    material(GL_DIFFUSE, vek::vector4(0.7f, 0.7f, 0.7f, 1.0f));
    setEmission(emission_);
    HaveDirection<ChildEnemy>::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // These are OpenGL's default diffuse and ambient values, put back for whatever is drawn after
    // this piece.
    material(GL_DIFFUSE, vek::vector4(0.8f, 0.8f, 0.8f, 1.0f));
    material(GL_AMBIENT, vek::vector4(0.2f, 0.2f, 0.2f, 1.0f));
}

void ArmorShip::Parts::onDamage(DamageMessage* m) {
    // Beams of either side, the forts' own lasers included, are dropped here; other damage goes on
    // to the base.
    if (!isAnyBeam(m->source)) HaveDirection<ChildEnemy>::onDamage(m);
}

void ArmorShip::Parts::onCollide(CollideMessage* m) {
    HaveDirection<ChildEnemy>::onCollide(m);
    destroyedByGround(this, m);
}

void FloatingTurret::HeadParts::onAccel(AccelMessage* m) { forwardAccel(this, m); }

// ---- fort

void ArmorShip::Fort::setBaseDirection(const vek::vector4& v) {
    base_ = v;
    base_.w = 1.0f;
    base_.normalize();
    base_.w = 0.0f;
    setDirection(base_);
}

ArmorShip::Fort::State ArmorShip::Fort::getState() const {
    // A null state_ means countdown, which is why it is the fallthrough here and the else branch
    // in onUpdate.
    if (state_ == &Fort::aim) return AIM;
    if (state_ == &Fort::charge) return CHARGE;
    if (state_ == &Fort::fire) return FIRE;
    return COUNTDOWN;
}

void ArmorShip::Fort::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    // The beam can end on its own, so the pointer is checked by serial before any state touches
    // it. Once it is cleared, fire may build a new one.
    if (laser_ && !liveBySerial(laserSerial_)) {
        laser_ = nullptr;
        laserSerial_ = 0;
    }
    // The sight line creeps back to a faint 0.2 at 0.001 per update; charge takes it further.
    if (alpha_ < 0.2f) alpha_ += 0.001f;
    if (state_) (this->*state_)();
    else countdown();
}

void ArmorShip::Fort::countdown() {
    --counter_;
    // After a shot the counter starts at 150, so the beam lasts 90 updates before it is told to
    // finish, and 60 more pass before aiming. A first countdown from 180 has no beam and passes
    // this point untouched.
    if (counter_ == 60 && laser_) {
        laser_->finish();
        alpha_ = 0.0f;
    }
    if (counter_ <= 0) {
        // Charge counts up from this zero.
        counter_ = 0;
        state_ = &Fort::aim;
    }
}

void ArmorShip::Fort::aim() {
    // The fort's direction is kept in the parent's frame but the target is compared in world
    // space, so directions go out through the parent matrix and the turned one comes back through
    // its inverse.
    const vek::matrix44& world = getParentMatrix();
    vek::matrix44 inverse = world;
    inverse.invert();
    const vek::vector4 p = getPosition();
    vek::vector4 d = aimPoint(p) - p;
    d.w = 0.0f;
    d.normalize();
    // Outside the cone around the base direction the fort holds still and stays in this state
    // until the target comes in. A cone of 180 has cosine -1 and so covers the full circle.
    if (dot(transformDirection(world, base_), d) < std::cos(cone_ * degToRad)) return;
    const vek::vector4 c = transformDirection(world, getDirection());
    // The side vector tells which way round is shorter. With the target along (1, 0) the side is
    // (0, 1); a fort facing (0, -1) gives -1, so it turns by +0.4 degrees per update and needs
    // about 225 updates for the quarter circle.
    const vek::vector4 side = turnAboutZ(d, 90.0f);
    const vek::vector4 turned = turnAboutZ(c, dot(side, c) <= 0.0f ? 0.4f : -0.4f);
    setDirection(transformDirection(inverse, turned));
    // Less than one step off counts as aimed. From here the direction is left alone until the next
    // aim, so the player can leave the line while it charges.
    if (dot(turned, d) > std::cos(0.4f * degToRad)) state_ = &Fort::charge;
}

void ArmorShip::Fort::charge() {
    ++counter_;
    // The line reaches full brightness within 50 of the 90 updates, then holds as a warning.
    alpha_ = std::fmin(alpha_ + 0.02f, 1.0f);
    if (counter_ >= 90) state_ = &Fort::fire;
}

void ArmorShip::Fort::fire() {
    // One beam at a time: if the last one still lives, this shot is skipped and the countdown
    // simply starts over.
    if (!laser_) {
        GameObject* owner = getParent();
        laser_ = new Laser(owner);
        // The owner is the fort's parent, not the fort; if it is not solid, the beam takes the
        // group the fort was given.
        if (!isSolid(owner)) laser_->setGroup(group_);
        laser_->setParent(this);
        laser_->radius = 30.0f;
        laser_->damage = 1.0f;
        laser_->growth = 20.0f;
        // Kept beside the pointer so that onUpdate can tell whether the beam is still live.
        laserSerial_ = laser_->getSerial();
    }
    counter_ = 150;
    state_ = nullptr;
}

void ArmorShip::Fort::draw() {
    // The beam's own direction through the parent (the fort's matrix already
    // holds that rotation).
    const vek::vector4 p = getPosition();
    const vek::vector4 e = p + transformDirection(getParentMatrix(), getDirection()) * 1000.0f;
    // These groups cover all the state changed below: enables, blend function, depth mask and
    // current colour. Changing anything else here needs its bit added.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 0.0f, 0.0f, alpha_);
    glBegin(GL_LINES);
    glVertex3f(p.x, p.y, p.z);
    glVertex3f(e.x, e.y, e.z);
    glEnd();
    glPopAttrib();
}

// ---- Turtle

Turtle::Turtle(RefPtr<IControler> controler) {
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    setAccelScale(0.0f);
    setControler(controler);

    core_ = new Core;
    core_->setBox(vek::Box(vek::vector4(15.0f, 15.0f, 15.0f)));
    ChildEnemy::joinParent(this, core_);
    core_->setLife(40.0f);

    // Each row is x, y and z as low and high pairs. The first four rows must stay the corners,
    // since colour, forts, extra life and burners go by index below 4.
    static const float table[14][6] = {
        {70, 130, 50, 110, -30, 30},   {70, 130, -110, -50, -30, 30}, {-130, -70, 50, 110, -30, 30},
        {-130, -70, -110, -50, -30, 30}, {60, 100, -50, 50, -15, 15},   {-100, -60, -50, 50, -15, 15},
        {35, 70, 50, 80, -15, 15},     {-70, -35, 50, 80, -15, 15},   {0, 50, 80, 100, -15, 15},
        {-50, 0, 30, 50, -15, 15},     {35, 70, -80, -50, -15, 15},   {-70, -35, -80, -50, -15, 15},
        {0, 50, -100, -80, -15, 15},   {-50, 0, -50, -30, -15, 15},
    };
    const float* corner = OperatorSettingsOrDefaults().turtleCornerColor;
    const vek::vector4 ambient(corner[0], corner[1], corner[2], corner[3]);
    for (int i = 0; i < 14; ++i) {
        const float* t = table[i];
        pieces_[i] = i < 4 ? new ColoredParts(ambient) : new Parts;
        pieces_[i]->setBox(boxOf(t[0], t[1], t[2], t[3], t[4], t[5]));
        ChildEnemy::joinParent(this, pieces_[i]);
        pieces_[i]->setLife(20.0f);
    }
    static const vek::vector4 bases[4] = {vek::vector4(1, 1, 0), vek::vector4(1, -1, 0), vek::vector4(-1, 1, 0),
                                          vek::vector4(-1, -1, 0)};
    for (int i = 0; i < 4; ++i) {
        pieces_[i]->setLife(40.0f);
        Fort* f = new Fort;
        f->setCounter(180);
        f->setParent(pieces_[i]);
        // The fort sits at the middle of its corner box, for row 0 at (100, 80, 0), and faces
        // outward along the diagonal.
        vek::vector4 c = pieces_[i]->getBox().getCenter();
        c.w = 1.0f;
        f->setPosition(c);
        f->setBaseDirection(bases[i]);
        forts_[i] = f;
    }
    // Comes last because setGroup reaches only the parts that already exist.
    setGroup(Solid::newGroup());
}

void Turtle::setGroup(int32_t g) {
    group_ = g;
    if (core_) core_->setGroup(g);
    for (Parts* p : pieces_)
        if (p) p->setGroup(g);
}

void Turtle::draw() {
    static const vek::vector4 offsets[4] = {vek::vector4(120, 100, -35, 1), vek::vector4(120, -100, -35, 1),
                                            vek::vector4(-120, 100, -35, 1), vek::vector4(-120, -100, -35, 1)};
    // The burner size swings between 64 and 76; at 34 degrees per update one flicker takes about
    // 11 updates.
    const float s = 70.0f + 6.0f * std::sin(34.0f * static_cast<float>(burner_) * degToRad);
    for (int i = 0; i < 4; ++i)
        if (pieces_[i])
            drawBillboard(vek::matrix44::transform(getMatrix(), offsets[i]), "burner.png", vek::vector4(s, s, s, 0.0f),
                          0.0f);
}

void Turtle::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    clearIfDead(core_);
    clearDeadParts(pieces_);
    clearDeadParts(forts_);
    ++burner_;
    // With the core gone the remaining pieces heat up for 100 updates, from black to (1.2, 0.5,
    // 0), and then the ship destroys itself.
    if (!core_) {
        ++dying_;
        const float k = static_cast<float>(dying_);
        for (Parts* p : pieces_)
            if (p) p->setEmissionColor(vek::vector4(0.012f * k, 0.005f * k, 0.0f, 1.0f));
        if (dying_ == 100) destroySelf(this);
    }
    // The ship applies its own velocity here, so its controllers must not add it again.
    moveBy(this, getVel());
}

void Turtle::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    if (m->value == 0) seam::createBigImpact(getPosition());
}

// ---- FloatingTurret

FloatingTurret::FloatingTurret(RefPtr<IControler> controler) {
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    setAccelScale(0.3f);
    setControler(controler);

    head_ = new HeadParts;
    head_->setBox(vek::Box(vek::vector4(-15.0f, -10.0f, -10.0f), vek::vector4(20.0f, 10.0f, 30.0f)));
    ChildEnemy::joinParent(this, head_);
    head_->setLife(20.0f);
    head_->setCredit(50.0f);

    fort_ = new Fort;
    fort_->setParent(this);
    fort_->setPosition(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    fort_->setCounter(120);
    fort_->setCone(180.0f);

    const vek::Box guns[2] = {boxOf(-10, 10, 10, 15, -5, 25), boxOf(-10, 10, -15, -10, -5, 25)};
    for (int i = 0; i < 2; ++i) {
        guns_[i] = new Parts;
        guns_[i]->setBox(guns[i]);
        // The guns hang on the head and not on the ship, so they follow its aim.
        ChildEnemy::joinParent(head_, guns_[i]);
    }

    ringLayer_ = new ChildRotLayer;
    ringLayer_->setAxis(vek::vector4(0.0f, 0.0f, 1.0f));
    ringLayer_->setParent(this);
    static const vek::vector4 dirs[4] = {vek::vector4(1, 0, 0), vek::vector4(0, 1, 0), vek::vector4(-1, 0, 0),
                                         vek::vector4(0, -1, 0)};
    for (int i = 0; i < 4; ++i) {
        ring_[i] = new Parts;
        ring_[i]->setBox(boxOf(20, 40, -7.5f, 7.5f, -20, -10));
        ChildEnemy::joinParent(ringLayer_, ring_[i]);
        // All four pieces share one box; only these directions spread them around the ring.
        ring_[i]->setDirection(dirs[i]);
    }
    setGroup(Solid::newGroup());
}

void FloatingTurret::setGroup(int32_t g) {
    group_ = g;
    if (head_) head_->setGroup(g);
    for (Parts* p : guns_)
        if (p) p->setGroup(g);
    for (Parts* p : ring_)
        if (p) p->setGroup(g);
    // The fort needs the group too, because fire may pass it on to the beam.
    if (fort_) fort_->setGroup(g);
}

void FloatingTurret::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    clearIfDead(head_);
    clearDeadParts(guns_);
    clearDeadParts(ring_);
    clearIfDead(ringLayer_);
    clearIfDead(fort_);
    if (ringLayer_) {
        const float s = ringLayer_->getRotateSpeed();
        // Closes 0.5 percent of the gap to 2 each update: from rest 0.01, then 0.01995, so the
        // ring spins up smoothly and never jumps.
        ringLayer_->setRotateSpeed(s + (2.0f - s) * 0.005f);
    }
    if (head_) {
        // Head and fort share the ship as parent, so the direction can be copied without
        // conversion.
        if (fort_) head_->setDirection(fort_->getDirection());
    } else {
        destroySelf(this);
    }
}

void FloatingTurret::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    playSound("explosion2");
}

// ---- controllers

void Turtle_Sliding::onConstruct(ConstructMessage*) {
    getObject()->setDirection(vek::vector4(0.0f, 1.0f, 0.0f));
    // The whole sideways way, scaled by easeOutStep on each of the first 300 updates.
    slide_ = vek::vector4(side_ ? -450.0f : 450.0f, 0.0f, 0.0f, 0.0f);
}

void Turtle_Sliding::onUpdate(UpdateMessage*) {
    Turtle* t = getObject();
    ++count_;
    if (count_ <= 300) moveBy(t, slide_ * easeOutStep(count_, 300));
    moveBy(t, scrollInParent(t) * 0.5f);
}

// Fixed once from the direction at this moment, so the direction must be set beforehand and later
// turns do not bend the path.
void Turtle_Wait::onConstruct(ConstructMessage*) { slide_ = getObject()->getDirection() * distance_; }

void Turtle_Wait::onUpdate(UpdateMessage*) {
    Turtle* t = getObject();
    ++count_;
    if (count_ <= 240) moveBy(t, slide_ * easeOutStep(count_, 240));
    if (follow_) followScroll(t);
}

void FloatingTurret_Fall::onConstruct(ConstructMessage*) { getObject()->setDirection(vek::vector4(0.0f, -1.0f, 0.0f)); }

void FloatingTurret_Fall::onUpdate(UpdateMessage*) {
    FloatingTurret* f = getObject();
    ++count_;
    if (count_ <= 150) moveBy(f, slide_ * easeOutStep(count_, 150));
    // The exact matches work because count_ rises by one per update; the downward pull is set at
    // 150 and taken off at 300.
    if (count_ == 150) f->setAccel(vek::vector4(0.0f, -0.005f, 0.0f));
    if (count_ == 300) f->setAccel(vek::vector4(0.0f, 0.0f, 0.0f));
    // Unlike the Turtle, this ship does not apply its velocity itself, so each of its controllers
    // has to.
    moveBy(f, f->getVel());
    killIfOutside(150.0f, f);
}

void FloatingTurret_Wait::onConstruct(ConstructMessage*) { getObject()->setDirection(vek::vector4(0.0f, 1.0f, 0.0f)); }

void FloatingTurret_Wait::onUpdate(UpdateMessage*) {
    FloatingTurret* f = getObject();
    ++count_;
    if (count_ <= 150) moveBy(f, vek::vector4(0.0f, 200.0f, 0.0f, 0.0f) * easeOutStep(count_, 150));
    moveBy(f, f->getVel());
}

} // namespace strivalon
