/*
 * Gears whose teeth turn contacts and pushes into spin. A tooth works out a signed amount and
 * gives it to its parent gear through addSpin, which filters it by mode; the gear's update then
 * rotates, pulls back toward angle zero and lets the speed decay. Filter teeth take their sign
 * from a side flag instead of the contact's geometry, and the PressTypeB ones also obey a lock.
 * Teeth can die before their gear, so the gear drops dead ones on every update.
 */
#include "game/enemies/gears.h"

#include <cmath>

#include "game/frame/play/messenger.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

// A player's impact attack (or its touch): a solid of the player kind.
bool fromPlayer(GameObject* o) { return isSolid(o) && isPlayer(o); }

bool isLaserHit(GameObject* o) {
    return dynamic_cast<GLaser*>(o) || dynamic_cast<Ray*>(o) || dynamic_cast<Laser*>(o);
}

} // namespace

// ---- IGear

IGear::IGear() { setAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f)); }

void IGear::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);   // bound, parent, then rotate(speed)
    const float a = getRotate();
    // The pull comes after this frame's rotation and so acts on the next one. Between -0.2 and 0.2
    // there is none, which keeps the gear from jittering around zero.
    if (a > 0.2f) setRotateSpeed(getRotateSpeed() - returnPull);
    else if (a < -0.2f) setRotateSpeed(getRotateSpeed() + returnPull);
}

// Every change of speed in this code comes through here, so the speed stays within plus or minus
// speedLimit.
void IGear::setRotateSpeed(float x) {
    if (std::fabs(x) < speedLimit) Base::setRotateSpeed(x);
    else Base::setRotateSpeed(x >= 0.0f ? speedLimit : -speedLimit);
}

void IGear::rotate(float x) {
    float a = getRotate() + x;
    if (a < minAngle) a = minAngle;
    if (a > maxAngle) a = maxAngle;
    // Exact comparison works because the clamps above assign these very values. Stopping here
    // keeps the gear from pressing on against its end.
    if (a == minAngle || a == maxAngle) setRotateSpeed(0.0f);
    setRotate(a);
}

void IGear::setMaterial() { setGearMaterial(); }

void IGear::addSpin(float x) {
    if (mode == ANY_PUSH || (mode == POSITIVE_ONLY && x > 0.0f) || (mode == NEGATIVE_ONLY && x < 0.0f))
        setRotateSpeed(getRotateSpeed() + x);
}

// ---- teeth

GearParts::GearParts() { setBound(vek::Box(vek::vector4(2500.0f, 2500.0f, 2500.0f))); }

void GearParts::setMaterial() { setGearMaterial(); }

// Null when the parent is no gear or is already dead; callers must check before adding spin.
IGear* GearParts::gear() {
    IGear* g = dynamic_cast<IGear*>(getParent());
    return g && !g->isDead() ? g : nullptr;
}

// A gear seen from behind turns the other way for the same contact, so its spin changes sign.
float GearParts::mirrorSign() {
    // The z axis as a direction: a point would also flip for a gear behind z = 0.
    return transformDirection(getMatrix(), vek::vector4(0.0f, 0.0f, 1.0f)).z < 0.0f ? -1.0f : 1.0f;
}

vek::vector4 GearParts::tangent() {
    const vek::vector4 d = transformDirection(getParentMatrix(), getDirection());
    // The tooth's direction turned by 90 degrees in the xy plane: (1, 0) becomes (0, 1), the way
    // its tip moves under positive rotation.
    return vek::vector4(-d.y, d.x, d.z, 0.0f);
}

float GearParts::hitFactor(CollideMessage* m) const {
    // Fragments push with 2 percent of the strength: a factor of 0.3 becomes 0.006.
    return isFraction(m->from) ? pushFactor * 0.02f : pushFactor;
}

void GearParts::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    IGear* g = gear();
    if (!g) return;
    const float s = mirrorSign() * hitFactor(m);
    const float c = dot(m->normal, tangent());
    // 0.5 is the cosine of 60 degrees: a unit normal further than that from the tangent, either
    // way, adds no spin. Past it, the angle sets only the sign and not the strength.
    if (c < -0.5f) g->addSpin(-s);
    else if (c > 0.5f) g->addSpin(s);
}

void GearParts::onAccel(AccelMessage* m) { push(m->vector); }

void GearParts::push(const vek::vector4& v) {
    IGear* g = gear();
    const vek::vector4 d(v.x, v.y, v.z, 0.0f);
    const float length = d.length();
    // A zero vector has no direction, so it must leave before normalized is called.
    if (!g || length == 0.0f) return;
    // The full length counts, not its part along the tangent: with no mirroring, (0, 3, 0) against
    // tangent (0, 1, 0) adds 3.
    const float s = mirrorSign() * length;
    const float c = dot(d.normalized(), tangent());
    if (c < -0.5f) g->addSpin(-s);
    else if (c > 0.5f) g->addSpin(s);
}

// The vector's direction is ignored: (3, 0, 0) and (0, 3, 0) both add 3 when side is false and the
// gear is not mirrored.
void GearParts_Fillter::push(const vek::vector4& v) {
    IGear* g = gear();
    if (!g) return;
    const float length = vek::vector4(v.x, v.y, v.z, 0.0f).length();
    g->addSpin(mirrorSign() * (side ? -length : length));
}

void GearParts_Fillter::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    // Other bodies still collide with the tooth as ground, but only laser hits turn the gear.
    if (!isLaserHit(m->from)) return;
    IGear* g = gear();
    if (!g) return;
    const float f = hitFactor(m) * mirrorSign();
    g->addSpin(side ? -f : f);
}

void GearParts_Fillter::onAccel(AccelMessage* m) {
    if (fromPlayer(m->from)) push(m->vector);
}

bool GearParts_PressTypeB::locked() {
    SmallGear_PressTypeB* g = dynamic_cast<SmallGear_PressTypeB*>(gear());
    // A dead gear, or one of another type, counts as locked, so the tooth then adds no spin.
    return !g || g->isLocked();
}

void GearParts_PressTypeB::onCollide(CollideMessage* m) {
    // Goes straight to the ground's handling, past the filter tooth's, so a locked tooth stays
    // solid but cannot turn.
    if (locked()) ChildGround::onCollide(m);
    else GearParts_Fillter::onCollide(m);
}

void GearParts_PressTypeB::onAccel(AccelMessage* m) {
    if (!locked()) GearParts_Fillter::onAccel(m);
}

// ---- gears with teeth

namespace {
const vek::Box smallTooth(vek::vector4(9.0f, -6.0f, -10.0f), vek::vector4(30.0f, 6.0f, 10.0f));
// The tooth count times the step makes 360 degrees, here 4 * 90; change both together to keep the
// teeth evenly spread.
const TeethGear::Shape smallShape{15.0f, vek::vector4(9, 9, 15), 0.0f, 4, smallTooth, 90.0f, 0.3f, 0.99f, "se031",
                                  0.05f};
const TeethGear::Shape largeShape{0.5f,   vek::vector4(40, 40, 40), 1500.0f,
                                  6,      vek::Box(vek::vector4(30, -25, -25), vek::vector4(250, 25, 25)),
                                  60.0f,  0.005f, 0.996f, "se032", 0.01f};
const TeethGear::Shape laserShape{2.0f,   vek::vector4(18, 18, 25), 0.0f,
                                  3,      vek::Box(vek::vector4(10, -20, -20), vek::vector4(70, 20, 20)),
                                  120.0f, 0.06f, 0.98f, "se031", 0.05f};
const TeethGear::Shape silentSmallShape{15.0f, vek::vector4(9, 9, 15), 0.0f, 4, smallTooth, 90.0f, 0.3f, 0.99f,
                                        nullptr, 0.05f};
} // namespace

TeethGear::TeethGear(const Shape& s) : shape_(s) {
    speedLimit = s.speedLimit;
    setBox(vek::Box(s.half));
    // A bound of 0 leaves the inherited one in place, and a null sound leaves cue_ empty, which
    // onUpdate allows for.
    if (s.bound > 0.0f) setBound(vek::Box(vek::vector4(s.bound, s.bound, s.bound)));
    if (s.sound) cue_.reset(new LoopCue(s.sound));
}

void TeethGear::addTooth(GearParts* t) {
    // Read before the tooth is added, so the first stands at angle 0 and, with a step of 90, the
    // third at 180.
    const int k = static_cast<int>(teeth_.size());
    ChildGround::joinParent(this, t);
    t->setBox(shape_.toothBox);
    vek::matrix44 turn;
    rotateAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f), turn, shape_.step * static_cast<float>(k));
    t->setDirection(transformDirection(turn, vek::vector4(1.0f, 0.0f, 0.0f)));
    t->pushFactor = shape_.pushFactor;
    teeth_.push_back(t);
}

void TeethGear::setGroup(int32_t g) {
    IGear::setGroup(g);
    for (GearParts* t : teeth_)
        if (!t->isDead()) t->setGroup(g);
}

void TeethGear::onUpdate(UpdateMessage* m) {
    IGear::onUpdate(m);
    // Teeth are read only while they live (disposal comes a frame later).
    size_t n = 0;
    // Moves the living teeth forward in place, keeping their order: A, dead, C becomes A, C, C,
    // and the resize cuts the stale tail.
    for (GearParts* t : teeth_)
        if (!t->isDead()) teeth_[n++] = t;
    teeth_.resize(n);
    // Applied after the rotation. Pushes and pull aside, a decay of 0.99 leaves about 37 percent
    // of the speed after 100 frames.
    setRotateSpeed(getRotateSpeed() * shape_.decay);
    if (cue_) cue_->follow(std::fabs(getRotateSpeed()), shape_.threshold);
}

SmallGear::SmallGear() : TeethGear(smallShape) {
    // Each gear adds its own teeth because the base constructor does not know which tooth class is
    // wanted.
    for (int k = 0; k < smallShape.teeth; ++k) addTooth(new GearParts);
}

LargeGear::LargeGear() : TeethGear(largeShape) {
    for (int k = 0; k < largeShape.teeth; ++k) addTooth(new GearParts);
}

LaserGear::LaserGear(int32_t delay) : TeethGear(laserShape) {
    for (int k = 0; k < laserShape.teeth; ++k) {
        GearParts* t = new GearParts;
        addTooth(t);
        amps_[k] = new LaserAmp(delay);
        // The amp joins the tooth, not the gear, so it turns with it; x = 70 is the outer end of
        // the tooth box.
        ChildGround::joinParent(t, amps_[k]);
        amps_[k]->setPosition(vek::vector4(70.0f, 0.0f, 0.0f, 1.0f));
    }
}

void LaserGear::setGroup(int32_t g) {
    TeethGear::setGroup(g);
    for (LaserAmp* a : amps_)
        if (a && !a->isDead()) a->setGroup(g);
}

void LaserGear::onUpdate(UpdateMessage* m) {
    TeethGear::onUpdate(m);
    // Cleared here so that a dead amp's pointer is not used after its disposal.
    for (LaserAmp*& a : amps_)
        if (a && a->isDead()) a = nullptr;
}

SmallGear_Fillter::SmallGear_Fillter() : TeethGear(silentSmallShape) {
    for (int k = 0; k < silentSmallShape.teeth; ++k) addTooth(new GearParts_Fillter);
}

void SmallGear_Fillter::setSide(bool side) {
    // The cast relies on the constructor having added only teeth of this class; adding another
    // kind would break it.
    for (GearParts* t : teeth_) static_cast<GearParts_Fillter*>(t)->side = side;
}

SmallGear_PressTypeB::SmallGear_PressTypeB(const bool* lock) : TeethGear(silentSmallShape), lock_(lock) {
    for (int k = 0; k < silentSmallShape.teeth; ++k) addTooth(new GearParts_PressTypeB);
}

bool SmallGear_PressTypeB::isLocked() {
    GameObject* owner = getParent();
    // The parent is tested before lock_ is read, so the flag is not touched once the parent is
    // gone or dead. Without a flag the gear stays locked.
    return !lock_ || !owner || owner->isDead() || *lock_;
}

void SmallGear_PressTypeB::setSide(bool side) {
    for (GearParts* t : teeth_) static_cast<GearParts_PressTypeB*>(t)->side = side;
}

} // namespace strivalon
