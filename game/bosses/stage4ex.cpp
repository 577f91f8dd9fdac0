/*
 * Runs a boss fight whose course is steered by a script. The constructor loads the script, binds
 * the native functions it may call and builds a spinning drum that carries four launchers. From
 * then on each per-frame call updates the ring of lock blocks and resumes the script, whose calls
 * swap the state methods of the drum and its launchers. The boss's own states cover entry, two
 * phases, destruction and escape, and the script polls them to know where the fight stands. The
 * sub-core count, the sweep velocity and the mines' random source are shared by the whole process,
 * so the constructor resets them. Parts refer to the drum by pointer and serial, because either
 * side may be gone first.
 */
#include "game/bosses/stage4ex.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "game/bosses/bosses.h"
#include "game/bosses/scriptconfig.h"
#include "game/enemies/blocks.h"
#include "game/enemies/common.h"
#include "game/enemies/egg.h"
#include "game/enemies/heavy.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/sound/music.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/sparks.h"
#include "game/stages/backgrounds/msequence.h"

namespace strivalon {
namespace stage4ex {

const char* const kScriptPath = "resource/arcade/script/boss4ex.nut";

namespace {

const vek::vector4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Shared by the boss's parts; each boss starts them afresh, so that a fight
// plays alike whatever came before it in the process.
int32_t liveSubCores = 0;
// Counted up in Core::onDamage; past 20, each further hit also draws a random number until one of
// them resets the count.
int32_t damageCounter = 0;
vek::vector4 sweepVelocity(0.0f, 5.0f, 0.0f, 0.0f);
MsequenceRandom mineGauss;   // the first launcher's mine targets

float sinDeg(float d) { return std::sin(d * vek::degToRad); }
float cosDeg(float d) { return std::cos(d * vek::degToRad); }
// The result has w 0, so it is a direction or velocity, not a point.
vek::vector4 scaled(const vek::vector4& v, float s) { return vek::vector4(v.x * s, v.y * s, v.z * s, 0.0f); }
vek::vector4 plus(const vek::vector4& a, const vek::vector4& b) { return vek::vector4(a.x + b.x, a.y + b.y, a.z + b.z); }
vek::vector4 unit(vek::vector4 v) {
    v.w = 0.0f;
    v.normalize();
    v.w = 0.0f;
    return v;
}
// With w 0 the matrix's translation drops out, which leaves the object's turned x axis in world
// space.
vek::vector4 xAxis(GameObject* o) {
    return unit(vek::matrix44::transform(o->getMatrix(), vek::vector4(1.0f, 0.0f, 0.0f, 0.0f)));
}
vek::vector4 playerPosition() {
    IGame* g = getGame();
    return g ? g->getPlayerPosition(0) : vek::vector4(0.0f, 0.0f, 0.0f);
}
// The draws go into locals first because C++ does not fix the order in which call arguments are
// evaluated; r1 must come before r2 and r3 for a fight to repeat.
vek::vector4 randomVector() {
    const float r1 = gameRandom(), r2 = gameRandom(), r3 = gameRandom();
    return vek::vector4(r1, r2, r3, 0.0f);
}

// Compares the dynamic type, so an object of a derived class does not match as it would with
// dynamic_cast.
template <class T>
bool isExactly(GameObject* o) { return o && typeid(*o) == typeid(T); }

// Looks the serial up before touching the pointer: o is dereferenced only once the lookup has
// returned that same address, so a freed object, or a new one at its old address, gives null.
template <class T>
T* live(T* o, int32_t serial) { return o && liveBySerial(serial) == o && !o->isDead() ? o : nullptr; }

// Sends the destruction through the object's thread-specific method; an object without one is left
// as it is.
void destroyObject(GameObject* o, int32_t value) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->destroy(nullptr, o, value);
}

void diffuse(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
}
void greyDiffuse() { diffuse(0.8f, 0.8f, 0.8f, 1.0f); }

// Takes the incoming handle, the point and the outgoing handle in that order, matching the members
// of Key.
vek::BezierCurve::Key key(const vek::vector2& in, const vek::vector2& p, const vek::vector2& out) {
    return vek::BezierCurve::Key{in, p, out};
}
// Both handles lie on the point itself, so the curve gets no extra rounding there.
vek::BezierCurve::Key key(const vek::vector2& p) { return key(p, p, p); }

} // namespace

// ---- the mine, the fighters and the shell

BurstMine::BurstMine() {
    setBurstDamage(100.0f);
    // Only its own slow-down acts on the throw.
    setMaxSpeed(1.0e9f);
}

// Steps by the velocity and then cuts it by a tenth, so the steps in x and y add up to about ten
// times the first one: a throw at 36 carries the mine some 360 units. The factor 0.95 on z draws
// it toward the plane z = 0 in the meantime.
void BurstMine::chase() {
    const vek::vector4 v = getVel();
    const vek::vector4& r = getRelativePosition();
    setPosition(vek::vector4(r.x + v.x, r.y + v.y, (r.z + v.z) * 0.95f, 1.0f));
    setVel(scaled(v, 0.9f));
    if (getAge() == 360) destroyObject(this, 0);
}

// Built on the first call and handed out by reference, so all users share one curve. It runs left
// along y = 0, rounds the corner near x = -670 by the handles of the third key, and then goes
// straight down to y = -800.
vek::BezierCurve& Fighter_Turn::path() {
    static vek::BezierCurve c = [] {
        vek::BezierCurve b;
        b.resize(5);
        b[0] = key(vek::vector2(0, 0));
        b[1] = key(vek::vector2(-600, 0));
        b[2] = key(vek::vector2(-670, 0), vek::vector2(-670, -120), vek::vector2(-670, -180));
        b[3] = key(vek::vector2(-670, -200));
        b[4] = key(vek::vector2(-670, -800));
        b.setDirty();
        return b;
    }();
    return c;
}

// Chooses the side to turn to. A climbing fighter gets -1 and a diving one +1; a level one keeps
// the sign it has. Flying up left along (-1, 1), the sign -1 turns it 45 degrees
// counter-clockwise, which leaves it level and heading left.
void Fighter_Turn2::onConstruct(ConstructMessage*) {
    Fighter* f = getObject();
    const vek::vector4 d = f->getDirection();
    f->setVel(scaled(d, speed_));
    sign_ = d.y > 0.0f ? -1.0f : d.y < 0.0f ? 1.0f : sign_;
}

// Turns heading and velocity together, since the velocity would otherwise keep pointing the old
// way. Positive degrees go clockwise: (1, 0) turned by 90 becomes (0, -1).
void Fighter_Turn2::turn(float degrees) {
    Fighter* f = getObject();
    const vek::vector4 d = f->getDirection();
    const float s = sinDeg(degrees), c = cosDeg(degrees);
    const vek::vector4 t(s * d.y + c * d.x, c * d.y - s * d.x, 0.0f, 0.0f);
    f->setDirection(t);
    f->setVel(scaled(t, speed_));
}

// Flies straight, turns 45 degrees, flies straight and turns again, then keeps its course from
// phase 4 on. The times shrink as the speed grows, so the path keeps its size: speed 2 waits 120
// frames and turns for 30 at 1.5 degrees, speed 4 waits 60 and turns for 15 at 3 degrees.
void Fighter_Turn2::onUpdate(UpdateMessage*) {
    Fighter* f = getObject();
    if (!f) return;
    // Speed 0 gives b = 0 instead of a division by zero; the phases then pass in one update each
    // without turning.
    const float b = speed_ != 0.0f ? 2.0f / speed_ : 0.0f;
    // A crawl waits no longer than the int range.
    const int32_t wait = static_cast<int32_t>(std::min(b * 120.0f, 2.0e9f));
    const int32_t turning = static_cast<int32_t>(std::min(b * 30.0f, 2.0e9f));
    const int32_t limits[4] = {wait, turning, wait, turning};
    if (phase_ < 4) {
        // Above speed 60 the turn would last less than a frame, turning is 0 and the turn is
        // skipped; the step would otherwise be more than 45 degrees at once.
        if (phase_ % 2 == 1 && turning > 0) turn(45.0f / (b * 30.0f) * sign_);
        if (++frame_ >= limits[phase_]) {
            ++phase_;
            frame_ = 0;
        }
    }
}

// Flies straight for 120 frames, turns toward the player's side for 30 frames at 1.5 degrees, 45
// in total, and then speeds up along the heading it has reached.
void Fighter_Turn3::onUpdate(UpdateMessage*) {
    Fighter* f = getObject();
    if (!f) return;
    if (phase_ == 1) {
        const vek::vector4 d = f->getDirection(), p = playerPosition(), q = f->getPosition();
        // The z part of the cross product of the heading and the way to the player: positive when
        // the player is to the left of the heading. Flying left along (-1, 0) with the player 100
        // above gives -100, so the turn is clockwise, which is upward here.
        const float side = d.x * (p.y - q.y) - d.y * (p.x - q.x);
        // Positive angles of the turn go clockwise.
        turn(side > 0.0f ? -1.5f : 1.5f);
    } else if (phase_ == 2) {
        speed_ += 0.1f;
        f->setVel(scaled(f->getDirection(), speed_));
    }
    const int32_t limits[2] = {120, 30};
    // phase_ < 2 has to be tested first, as limits has no entry for the last phase.
    if (phase_ < 2 && ++frame_ >= limits[phase_]) {
        ++phase_;
        frame_ = 0;
    }
}

// ---- the drum's parts

Boss::CoreParts::CoreParts(Core* core) : core_(core), coreSerial_(core->getSerial()) { setCollisionEnabled(false); }

// Parts start without collisions and get them once the drum's charge passes 0.9. The charge closes
// 0.5 percent of its gap to 1 per update, so from 0 that takes about 460 updates. If the drum is
// gone, the collision setting stays as it was.
void Boss::CoreParts::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    Core* c = live(core_, coreSerial_);
    if (c && c->getCharge() > 0.9f) setCollisionEnabled(true);
}

// Solid fractions that touch the part are destroyed; other objects get just the base class's
// handling.
void Boss::CoreParts::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    if (isFraction(m->from) && isSolid(m->from))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, m->from, 0);
}

// The charge serves as alpha, so the part fades in with the drum and is drawn opaque once the drum
// is gone. Material settings outlive the draw call in OpenGL, so emission, diffuse and ambient are
// put back at the end for whatever is drawn next.
void Boss::CoreParts::draw() {
    Core* c = live(core_, coreSerial_);
    const float ambient[4] = {0.0f, 0.0f, 0.3f, 1.0f}, grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    diffuse(0.5f, 0.5f, 0.5f, c ? c->getCharge() : 1.0f);
    setEmission(c ? c->getGlowColor() : kBlack);
    ChildGround::draw();
    setEmission(kBlack);
    greyDiffuse();
    glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
}

// ---- Core

Boss::Core::Core(float maxLife) : Base(BossId::Stage4ex), maxLife_(maxLife) {
    setLife(maxLife);
    setPosition(vek::vector4(200.0f, 0.0f, 0.0f));
    setBox(vek::Box(vek::vector4(-40.0f, -30.0f, -30.0f), vek::vector4(20.0f, 30.0f, 30.0f)));
    setAxis(vek::vector4(-1.0f, 0.0f, 0.0f, 0.0f));
    // A collision group of the drum's own.
    setGroup(Solid::newGroup());
    flashGlow(true);
    setInvincible(true);
    // The drum begins closed; the boss's constructor opens it through setVulnerable once it hangs
    // in its layer.
    setCollisionEnabled(false);

    // Two boxes that continue the core's own along x without a gap: it ends at 20, they cover 20
    // to 60 and 60 to 90.
    static const float boxes[2][6] = {{20, -40, -40, 60, 40, 40}, {60, -50, -50, 90, 50, 50}};
    for (int i = 0; i < 2; ++i) {
        parts_[i] = new CoreParts(this);
        ChildGround::joinParent(this, parts_[i]);
        parts_[i]->setBox(vek::Box(vek::vector4(boxes[i][0], boxes[i][1], boxes[i][2]),
                                   vek::vector4(boxes[i][3], boxes[i][4], boxes[i][5])));
    }
    // Position and axis of each launcher, a quarter turn apart around the drum's x axis. The axis
    // points outward, so turning a barrel by 180 degrees swings it from one side to the other.
    static const float places[4][6] = {
        {80, 60, 0, 0, 1, 0}, {80, 0, 60, 0, 0, 1}, {80, -60, 0, 0, -1, 0}, {80, 0, -60, 0, 0, -1}};
    // The launcher joins the drum in its own constructor, so no parent is set here. Its
    // setPosition also records the place as the home it springs back to.
    for (int i = 0; i < 4; ++i) {
        launchers_[i] = new CoreLauncher(this, i);
        launchers_[i]->setPosition(vek::vector4(places[i][0], places[i][1], places[i][2]));
        launchers_[i]->setAxis(vek::vector4(places[i][3], places[i][4], places[i][5], 0.0f));
        launchers_[i]->setRotateSpeed(0.0f);
    }
}

// Runs before the rest of the update so that the steps after it find null rather than a dead part.
void Boss::Core::forgetDeadParts() {
    for (CoreParts*& p : parts_)
        if (p && p->isDead()) p = nullptr;
    for (CoreLauncher*& l : launchers_)
        if (l && l->isDead()) l = nullptr;
}

// The order matters: the speed ramp comes before the movement state so that initialSpin, which
// sets the speed itself, has the last word. The counters go up after the states have run, so a
// newly set state sees frame 0 first.
void Boss::Core::onUpdate(UpdateMessage* m) {
    forgetDeadParts();
    Base::onUpdate(m);
    charge_ += (1.0f - charge_) * 0.005f;
    // Reaches the target speed in 30 updates, in a straight line: from 0.5 to 10, the value
    // halfway is 5.25.
    setRotateSpeed(spinStart_ + std::min(static_cast<float>(ramp_) / 30.0f, 1.0f) * (spinTarget_ - spinStart_));
    ++ramp_;
    (this->*movement_)();
    if (shooting_) {
        (this->*shooting_)();
        ++shootFrame_;
    }
    ++moveFrame_;
}

// Rays and lasers do nothing to the drum, including classes derived from them. A message without a
// source passes the test, since dynamic_cast of a null pointer gives null. A sub-core's hit that
// leaves the drum alive also throws explosions.
void Boss::Core::onDamage(DamageMessage* m) {
    GameObject* s = m->source;
    if (dynamic_cast<Ray*>(s) || dynamic_cast<GLaser*>(s) || dynamic_cast<Laser*>(s)) return;
    // Only keeps the draws in step with the fight's messages.
    if (++damageCounter > 20 && gameRandom() < 0.2f) damageCounter = 0;
    Base::onDamage(m);
    if (getLife() > 0.0f && dynamic_cast<SubCore*>(s)) {
        spawnExplodes(getFlashCount() / 2, getBox(), getMatrix());
        createSmallImpact(getCenter());
    }
}

// The blue glow belongs to the open, unhurt drum. While it flashes from a hit or is invincible,
// the base class chooses the colours, so they must not be set here.
void Boss::Core::draw() {
    if (isDamaged() || isInvincible()) {
        Base::draw();
        return;
    }
    setEmission(vek::vector4(0.3f, 0.3f, 1.0f, 1.0f));
    diffuse(0.3f, 0.3f, 1.0f, 1.0f);
    Base::draw();
    setEmission(kBlack);
    greyDiffuse();
}

// The sub-core gets the drum as its owner but not as its parent, so x and y are not relative to
// the drum. No pointer is kept; liveSubCores is how the script learns of it.
void Boss::Core::createSubCore(float x, float y) {
    SubCore* s = new SubCore(this);
    s->setPosition(vek::vector4(x, y, 0.0f));
}

// Flashing, invincibility and collisions are switched together: a closed drum flashes, takes no
// damage and is not solid.
void Boss::Core::setVulnerable(bool on) {
    flashGlow(!on);
    setInvincible(!on);
    setCollisionEnabled(on);
}

// The ramp starts from the current speed, so a change in the middle of an earlier ramp gives no
// jump.
void Boss::Core::setSpinSpeed(float degrees) {
    spinStart_ = getRotateSpeed();
    spinTarget_ = degrees;
    ramp_ = 0;
}

// Null stands for freeSpin, so movement_ can be called in onUpdate without a test.
void Boss::Core::setMovement(State s) {
    movement_ = s ? s : &Core::freeSpin;
    moveFrame_ = 0;
}

// Null turns the shooting off; onUpdate tests for it.
void Boss::Core::setShooting(State s) {
    shooting_ = s;
    shootFrame_ = 0;
}

// Prepares a turn that brings launcher i round, a quarter turn per index, and takes the shorter
// way. An index outside 0 to 3 is ignored and the present movement goes on.
void Boss::Core::faceLauncher(int64_t i) {
    static const int32_t angles[4] = {0, 90, 180, 270};
    if (i < 0 || i > 3) return;
    targetAngle_ = angles[i];
    // Beyond the range of an angle the drum has spun too long to matter.
    const float now = std::max(-2.0e9f, std::min(2.0e9f, getRotate()));
    // Drops the fraction, and the drum is set to that whole degree so that the turn starts where
    // the drum stands. The clamp comes first because converting a float beyond the int range is
    // undefined.
    startAngle_ = static_cast<int32_t>(now);
    if (startAngle_ > 360) startAngle_ %= 360;
    setRotate(static_cast<float>(startAngle_));
    // Moves the start by a full circle, which looks the same, when the way is longer than half of
    // one. From 350 to launcher 1 at 90 the difference is -260, so the start becomes -10 and the
    // drum turns 100 degrees forward.
    if (std::abs(targetAngle_ - startAngle_) > 180) startAngle_ += targetAngle_ > startAngle_ ? 360 : -360;
    setMovement(&Core::turnToLauncher);
}

void Boss::Core::approach(float x, float y, float step) {
    vek::vector4 p = getPosition();
    const float dx = x - p.x, dy = y - p.y, d = std::sqrt(dx * dx + dy * dy);
    if (d > step) {
        p.x += dx / d * step;
        p.y += dy / d * step;
    } else {
        // Also covers a distance of 0, which would otherwise be a divisor.
        p.x = x;
        p.y = y;
    }
    p.x = std::max(100.0f, std::min(300.0f, p.x));
    setPosition(p);
}

// Slows the drum from 15.5 to 0.5 over 240 frames, fast at first: halfway the speed is already
// down to about 4.9. After that it stays at 0.5.
void Boss::Core::initialSpin() {
    const float t = std::min(static_cast<float>(moveFrame_) / 240.0f, 1.0f);
    setRotateSpeed((1.0f - sinDeg(t * 90.0f)) * 15.0f + 0.5f);
}

// Writes the angle again on each update, so the rotation speed has no lasting effect. The angle is
// the one last chosen by faceLauncher.
void Boss::Core::holdAngle() { setRotate(static_cast<float>(targetAngle_)); }

void Boss::Core::trackPlayer() {
    const vek::vector4 p = playerPosition();
    approach(p.x, p.y, 1.0f);
}

// Turns round when the next step would leave the band from -300 to 300: at 5 a frame the drum
// reaches 300, sees that 305 would follow and reverses. The velocity is not reset by setMovement,
// so a later sweep goes on in the direction the last one had.
void Boss::Core::sweepUpDown() {
    vek::vector4 p = getPosition();
    p.x = std::max(100.0f, std::min(300.0f, p.x + sweepVelocity.x));
    p.y += sweepVelocity.y;
    p.z += sweepVelocity.z;
    setPosition(p);
    const float next = p.y + sweepVelocity.y;
    if (next < -300.0f || next > 300.0f) sweepVelocity = scaled(sweepVelocity, -1.0f);
}

// Turns in 60 frames and then stays at the target angle while the drum goes on following the
// player.
void Boss::Core::turnToLauncher() {
    const float t = std::min(static_cast<float>(moveFrame_) / 60.0f, 1.0f);
    setRotate(static_cast<float>(startAngle_) + t * static_cast<float>(targetAngle_ - startAngle_));
    const vek::vector4 p = playerPosition();
    // The launchers sit 60 from the drum's axis, so aiming 60 below the player brings the raised
    // launcher level with them.
    approach(p.x, p.y - 60.0f, 2.0f);
}

// Places the bits in a column at x = 300: shoot frame 3 gives y = -300 and frame 12 gives 300.
// They head left.
void Boss::Core::shootColumn() {
    if (!shotFrame()) return;
    const float y = static_cast<float>(shootFrame_ - 3) / 9.0f * 600.0f - 300.0f;
    spawnLaserBit(vek::vector4(300.0f, y, 0.0f), this, getPosition(), vek::vector4(-1.0f, 0.0f, 0.0f, 0.0f), 40);
}

// Spreads the bits along y = 0, from x = -400 at frame 3 to 400 at frame 12. Odd frames send
// theirs up, even ones down.
void Boss::Core::shootRow() {
    if (!shotFrame()) return;
    const float x = static_cast<float>(shootFrame_ - 3) / 9.0f * 800.0f - 400.0f;
    const float dy = shootFrame_ % 2 == 1 ? 1.0f : -1.0f;
    spawnLaserBit(vek::vector4(x, 0.0f, 0.0f), this, getPosition(), vek::vector4(0.0f, dy, 0.0f, 0.0f), 40);
}

// Fans the bits over the left half circle: straight up at frame 3, down at frame 12. They start 50
// from the drum's centre.
void Boss::Core::shootFan() {
    if (!shotFrame()) return;
    const float a = static_cast<float>(shootFrame_ - 3) / 9.0f * 180.0f;
    const vek::vector4 d(-sinDeg(a), cosDeg(a), 0.0f, 0.0f);
    spawnLaserBit(plus(getPosition(), scaled(d, 50.0f)), this, getPosition(), d, 40);
}

// ---- CoreLauncher

void Boss::CoreLauncher::TimerLaser::onUpdate(UpdateMessage* m) {
    Laser::onUpdate(m);
    // Finishes the laser once, when the count reaches 0. A countdown that starts at 0 does not
    // run.
    if (countdown_ > 0 && --countdown_ == 0) finish();
}

// The index is masked to 0 to 3 because it picks a row of the barrel table and the way of
// shooting.
Boss::CoreLauncher::CoreLauncher(Core* core, int32_t index)
    : core_(core), coreSerial_(core->getSerial()), index_(index & 3) {
    setLife(9999.0f);
    ChildEnemy::joinParent(core, this);
    // For each launcher two boxes: start and end along x, then half the size in y and z. The
    // second begins where the first ends, and its far end is the muzzle that the shots are placed
    // by.
    static const float barrels[4][2][4] = {{{-30, 170, 10, 10}, {170, 180, 15, 15}},
                                           {{-30, 170, 10, 10}, {170, 180, 5, 5}},
                                           {{-30, 90, 10, 10}, {90, 170, 5, 5}},
                                           {{-30, 110, 15, 15}, {110, 120, 10, 10}}};
    for (int i = 0; i < 2; ++i) {
        const float* b = barrels[index_][i];
        // A barrel hangs from the launcher but takes the drum as its core, since its fading, glow
        // and collisions follow the drum's charge.
        barrels_[i] = new CoreParts(core);
        ChildGround::joinParent(this, barrels_[i]);
        barrels_[i]->setBox(vek::Box(vek::vector4(b[0], -b[2], -b[3]), vek::vector4(b[1], b[2], b[3])));
    }
}

// Sets a new home as well. Recoil, shaking and the spring back call the base class's setPosition
// instead; through this one they would shift the home itself.
void Boss::CoreLauncher::setPosition(const vek::vector4& p) {
    HaveSpinAttrib<ChildEnemy>::setPosition(p);
    home_ = p;
}

void Boss::CoreLauncher::onUpdate(UpdateMessage* m) {
    HaveSpinAttrib<ChildEnemy>::onUpdate(m);
    for (CoreParts*& b : barrels_)
        if (b && b->isDead()) b = nullptr;
    if (laser_ && laser_->isDead()) laser_ = nullptr;
    // A broken launcher bursts every 20 frames as long as its first barrel is left.
    if (broken_ && frame_ % 20 == 0 && barrels_[0]) spawnExplodes(10, barrels_[0]->getBox(), barrels_[0]->getMatrix());
    const vek::vector4 r = getRelativePosition();
    // Springs back by a tenth of the distance per update and snaps home within 2. A recoil of 10
    // is gone before the next mine 30 frames later. This comes before the state, so a push made by
    // the state lasts until the next update.
    const float dx = home_.x - r.x, dy = home_.y - r.y, dz = home_.z - r.z;
    vek::vector4 next(r.x + 0.1f * dx, r.y + 0.1f * dy, r.z + 0.1f * dz);
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 2.0f) next = home_;
    HaveSpinAttrib<ChildEnemy>::setPosition(next);
    (this->*state_)();
    ++frame_;
}

void Boss::CoreLauncher::draw() {
    if (broken_) diffuse(0.1f, 0.1f, 0.2f, 1.0f);
    else diffuse(0.8f, 0.8f, 1.0f, 1.0f);
    setEmission(vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
    HaveSpinAttrib<ChildEnemy>::draw();
    setEmission(kBlack);
    greyDiffuse();
}

// Starts a turn from the present angle, replacing whatever the launcher was doing, a volley
// included. Seconds count 60 frames each and are clamped before the conversion to int; the lower
// bound of 1 matters because turningBarrel divides by the duration.
void Boss::CoreLauncher::turnBarrel(float target, float seconds) {
    startAngle_ = getRotate();
    targetAngle_ = target;
    // A turn takes at least a frame.
    duration_ = std::max<int32_t>(1, static_cast<int32_t>(std::max(0.0f, std::min(3.0e7f, seconds * 60.0f))));
    frame_ = 0;
    state_ = &CoreLauncher::turningBarrel;
    playSound("se024");
}

void Boss::CoreLauncher::raiseBarrel(float seconds) { turnBarrel(180.0f, seconds); }
void Boss::CoreLauncher::lowerBarrel(float seconds) { turnBarrel(0.0f, seconds); }

// frame_ goes up by one per update, so t passes through exactly 1 and the barrel lands on the
// target angle before the state ends. A turn of one second takes frames 0 to 60.
void Boss::CoreLauncher::turningBarrel() {
    const float t = static_cast<float>(frame_) / static_cast<float>(duration_);
    setRotate(startAngle_ + t * (targetAngle_ - startAngle_));
    if (t >= 1.0f) state_ = &CoreLauncher::idle;
}

// Starts a volley of the given length and makes the drum hold its angle so that the aim stays. The
// drum is not set moving again when the volley ends; that takes another call to setMovement.
void Boss::CoreLauncher::startShooting(float seconds) {
    frame_ = 0;
    shots_ = 0;
    duration_ = std::max<int32_t>(1, static_cast<int32_t>(std::max(0.0f, std::min(3.0e7f, seconds * 60.0f))));
    state_ = &CoreLauncher::shooting;
    if (Core* c = live(core_, coreSerial_)) c->setMovement(&Core::holdAngle);
}

// The flag darkens the launcher and adds the bursts in onUpdate. The shooting state does not test
// it.
void Boss::CoreLauncher::breakDown() {
    broken_ = true;
    createMediumImpact(getCenter());
}

void Boss::CoreLauncher::repair() { broken_ = false; }

// Measured from home_ and not from the present place, so repeated shaking does not make the
// launcher wander off.
vek::vector4 Boss::CoreLauncher::shake(float size) { return plus(home_, scaled(randomVector(), size)); }

vek::vector4 Boss::CoreLauncher::worldXAxis() { return xAxis(this); }

// Runs one volley, with a pattern per launcher, until the duration is over. frame_ is 0 on the
// first call, so patterns that fire on multiples of 10 or 30 shoot at once.
void Boss::CoreLauncher::shooting() {
    const int32_t c = frame_;
    if (static_cast<float>(c) / static_cast<float>(duration_) >= 1.0f) {
        state_ = &CoreLauncher::idle;
        return;
    }
    const vek::vector4 ax = worldXAxis();
    const vek::vector4 p = getPosition();
    switch (index_) {
    case 0: {
        if (c % 30 != 0) break;
        playSound("se023");
        const vek::vector4& r = getRelativePosition();
        // Recoil along the drum's x axis; onUpdate brings the launcher back.
        HaveSpinAttrib<ChildEnemy>::setPosition(vek::vector4(r.x + 10.0f, r.y, r.z));
        BurstMine* mine = new BurstMine();
        mine->setPosition(plus(p, scaled(ax, 200.0f)));
        const float g1 = mineGauss.NextGaussian();
        const float g2 = mineGauss.NextGaussian();
        // Scatters the targets around (-400, 0): draws of 0 hit that point, and a first draw of 3
        // or -3 moves x to -800 or 0.
        const vek::vector4 target((g1 / 3.0f + 1.0f) * -400.0f, g2 / 3.0f * -400.0f, 0.0f);
        (void)gameRandom();
        const vek::vector4 at = mine->getPosition();
        const vek::vector4 to = unit(vek::vector4(target.x - at.x, target.y - at.y, at.z - target.z, 0.0f));
        // The throw swings between 36 and 16 over ten shots: frame 0 gives (25 + 20) * 0.8, frame
        // 150 gives 20 * 0.8, and frame 300 is back at 36.
        const float speed = ((cosDeg(static_cast<float>(c) / 30.0f * 36.0f) + 1.0f) * 0.5f * 25.0f + 20.0f) * 0.8f;
        mine->setVel(scaled(to, speed));
        spawnFlash(at, 50.0f);
        break;
    }
    case 1:
        if (c < 60) HaveSpinAttrib<ChildEnemy>::setPosition(shake(5.0f));
        // One laser per volley, three frames in. It hangs from the launcher, so its place is
        // relative: 180 is the end of the barrel.
        if (c == 3) {
            laser_ = new TimerLaser(this);
            laser_->setParent(this);
            laser_->setPosition(vek::vector4(180.0f, 0.0f, 0.0f));
            laser_->damage = 100.0f;
            laser_->radius = 30.0f;
            laser_->growth = 20.0f;
        }
        break;
    case 2: {
        if (c % 10 != 0) break;
        playSound("se028");
        // Counts the shots from 0 to 9 and starts over. Even ones leave on one side and odd ones
        // on the other, while the starting point steps back from 180 to 90 along the barrel.
        const int32_t v = (c / 10) % 10;
        const vek::vector4 o(0.0f, v % 2 == 0 ? 15.0f : -15.0f, 0.0f, 0.0f);
        RedRay* ray = new RedRay(this);
        const vek::vector4 at = plus(plus(p, scaled(ax, 180.0f - 10.0f * static_cast<float>(v))), o);
        ray->setPosition(at);
        ray->setVel(o);
        spawnFlash(at, 40.0f);
        break;
    }
    default: {
        HaveSpinAttrib<ChildEnemy>::setPosition(shake(3.0f));
        if (c % 10 != 0) break;
        playSound("se020");
        // Swings between 70 and -70 degrees: shot 0 gives 70, shot 5 gives 0, shot 10 gives -70,
        // and shot 20 starts the cycle again.
        const float a = cosDeg(static_cast<float>(shots_) * 0.1f * 180.0f) * 70.0f;
        const vek::vector4 d(cosDeg(a) * ax.x + sinDeg(a) * ax.y, sinDeg(a) * ax.x + cosDeg(a) * ax.y, 0.0f, 0.0f);
        Blaster* b = new Blaster(d, this);
        b->setPosition(plus(p, scaled(ax, 150.0f)));
        b->setAcceleration(0.06f);
        ++shots_;
        break;
    }
    }
}

// ---- SubCore

Boss::SubCore::SubCore(Core* core) : core_(core), coreSerial_(core ? core->getSerial() : 0) {
    setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
    // Taking 0.5 from each draw lets the axis lean to either side.
    const vek::vector4 r = randomVector();
    setAxis(vek::vector4(r.x - 0.5f, r.y - 0.5f, r.z - 0.5f, 0.0f));
    setMaxSpeed(1.4f);
    setSpeedDecay(0.98f);
    setRotateSpeed(1.5f);
    setInvincible(false);
    // The place is remembered, not followed: the sub-core heads for where the player was at this
    // moment.
    target_ = playerPosition();
    ++liveSubCores;
}

// Null once the drum is gone, or when the sub-core was made without one.
Boss::Core* Boss::SubCore::getOwner() const { return live(core_, coreSerial_); }

// Pulls the sub-core toward the remembered place with a constant 0.05. A new place is chosen when
// it has come within 40 and more than 180 frames have passed since the last choice; until then it
// hangs about the old one.
void Boss::SubCore::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    const vek::vector4& p = getPosition();
    setAccel(scaled(unit(vek::vector4(target_.x - p.x, target_.y - p.y, target_.z - p.z, 0.0f)), 0.05f));
    ++frame_;
    const float dx = target_.x - p.x, dy = target_.y - p.y, dz = target_.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 40.0f && frame_ > 180) {
        target_ = playerPosition();
        frame_ = 0;
    }
}

// A sub-core moving more than 2 above its top speed, 3.4 with the constructor's value, rams what
// it hits: a solid that is not a fraction takes 250 damage, and if that solid is its own drum the
// sub-core is destroyed too. Slower hits, and hits on fractions, bounce.
void Boss::SubCore::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    GameObject* o = m->from;
    if (!isSolid(o)) return;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!isFraction(o) && getVel().length() > getMaxSpeed() + 2.0f) {
        if (t) {
            t->damage(o, o, 250.0f, this);
            if (o == getOwner()) t->destroy(o, this, 0);
        }
        return;
    }
    bounceBlock(this, o, m->normal);
}

// counted_ makes sure a sub-core leaves the shared count once, even if the message comes again.
void Boss::SubCore::onKill(KillMessage* m) {
    if (counted_) --liveSubCores;
    counted_ = false;
    Base::onKill(m);
}

// Closes 5 percent of the gap per call, toward white while invincible and toward dark red
// otherwise, so the change shows as a fade.
void Boss::SubCore::updateGlow() {
    vek::vector4 g = getGlowColor();
    const vek::vector4 to = isInvincible() ? vek::vector4(1.0f, 1.0f, 1.0f) : vek::vector4(0.7f, 0.0f, 0.0f);
    g.x += (to.x - g.x) * 0.05f;
    g.y += (to.y - g.y) * 0.05f;
    g.z += (to.z - g.z) * 0.05f;
    setGlowColor(g);
}

// The cast comes before the factor 3, so the count goes up in threes: 2.9 times the volume of a 45
// cube, at factor 1, gives 2 * 3 = 6.
int32_t Boss::SubCore::getFractionCount() {
    return static_cast<int32_t>(getVolume() / (45.0f * 45.0f * 45.0f) * getFractionFactor()) * 3;
}

void Boss::SubCore::draw() {
    greyDiffuse();
    Base::draw();
    greyDiffuse();
}

// ---- the lock ring

Boss::LockBlock::LockBlock(LockBlockManager* manager, const vek::vector4& target)
    : target_(target), manager_(manager) {
    setLife(100.0f);
    setCredit(10.0f);
    setBox(vek::Box(vek::vector4(15.0f, 15.0f, 15.0f)));
}

// Once released, the block goes straight to its target at 2.4 a frame and snaps onto it when less
// than one step is left. The ring's way from radius 300 to 30 takes 113 updates.
void Boss::LockBlock::onUpdate(UpdateMessage* m) {
    HaveDirection<HaveVelocity<ChildEnemy>>::onUpdate(m);
    if (move_ == 1) {
        const vek::vector4 r = getRelativePosition();
        const float dx = target_.x - r.x, dy = target_.y - r.y, dz = target_.z - r.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < 2.4f) {
            setPosition(vek::vector4(target_.x, target_.y, target_.z));
            move_ = 2;
        } else {
            setPosition(vek::vector4(r.x + dx / d * 2.4f, r.y + dy / d * 2.4f, r.z + dz / d * 2.4f));
        }
    }
    ++frame_;
    alpha_ = std::min(1.0f, alpha_ + 0.02f);
}

// Clears the block's slot so that the ring keeps no pointer to it.
void Boss::LockBlock::onDestroy(DestroyMessage* m) {
    HaveDirection<HaveVelocity<ChildEnemy>>::onDestroy(m);
    if (manager_) manager_->forget(this);
    manager_ = nullptr;
}

void Boss::LockBlock::draw() {
    diffuse(0.8f, 0.8f, 0.8f, alpha_);
    HaveDirection<HaveVelocity<ChildEnemy>>::draw();
    greyDiffuse();
    setEmission(kBlack);
}

void Boss::LockBlockManager::forget(LockBlock* b) {
    for (LockBlock*& s : blocks_)
        if (s == b) s = nullptr;
}

int32_t Boss::LockBlockManager::liveBlocks() const {
    int32_t n = 0;
    for (LockBlock* b : blocks_) n += b && !b->isDead() ? 1 : 0;
    return n;
}

// Copes with an empty ring, as lockPlayer, updateRing and the boss's onKill call it whatever the
// ring's state: null slots are skipped and blocks already dead are not destroyed again.
void Boss::LockBlockManager::clearRing() {
    for (LockBlock*& b : blocks_) {
        if (!b) continue;
        b->leaveManager();
        if (!b->isDead()) destroyObject(b, 0);
        b = nullptr;
    }
}

// Replaces the present ring by n blocks around p, evenly spaced from straight above: n = 8 puts
// them 45 degrees apart. A count outside 0 to kSlots leaves the old ring alone, while 0 just
// clears it. The targets are fixed here, so the ring closes on where the player was.
void Boss::LockBlockManager::lockPlayer(int64_t n, const vek::vector4& p) {
    if (n < 0 || n > kSlots) return;
    clearRing();
    for (int32_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 360.0f / static_cast<float>(n);
        const vek::vector4 d(sinDeg(a), cosDeg(a), 0.0f, 0.0f);
        LockBlock* b = new LockBlock(this, plus(p, scaled(d, 30.0f)));
        b->setPosition(plus(p, scaled(d, 300.0f)));
        blocks_[i] = b;
    }
    n_ = static_cast<int32_t>(n);
    frame_ = 0;
    phase_ = 1;
}

// Waits 30 frames, releases the blocks and clears the ring 300 frames after that.
void Boss::LockBlockManager::updateRing() {
    for (LockBlock*& b : blocks_)
        if (b && b->isDead()) {
            b->leaveManager();
            b = nullptr;
        }
    if (phase_ == 1 && frame_ >= 30) {
        for (LockBlock* b : blocks_)
            if (b) b->startMoving();
        frame_ = 0;
        phase_ = 2;
    } else if (phase_ == 2 && frame_ >= 30) {
        // frame_ is not reset here, so the 300 of the next phase count from the blocks' release.
        phase_ = 3;
    } else if (phase_ == 3 && frame_ >= 300) {
        clearRing();
        phase_ = 4;
    }
    ++frame_;
}

// ---- Boss

vek::vector4& Boss::gaugeColour() {
    // One object for the process: the base class is constructed with it and draw reads it, so both
    // use the same colour.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

int32_t Boss::subCoreCount() { return liveSubCores; }

// Order matters here. The natives must be bound before the script runs, and the settings are read
// after it has run. The script's first run happens before the drum exists, which is why the
// natives test for a missing core.
Boss::Boss(const char* scriptPath) : BossBase(BossId::Stage4ex, gaugeColour()) {
    damageCounter = 0;
    sweepVelocity = vek::vector4(0.0f, 5.0f, 0.0f, 0.0f);
    mineGauss = MsequenceRandom();
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    if (script_.loadFile(scriptPath)) {
        bindNatives();
        script_.run();
    }
    // The level's own value goes through readScriptConfig before the drum is built with it.
    float maxLife = numbers_.maxLife[bossLevelIndex()];
    readScriptConfig(script_, *this, maxLife);
    liveSubCores = 0;

    top_ = new Layer();
    // Paired with the release in onKill; topRetained_ records that the reference is still owed.
    top_->retain();
    topRetained_ = true;
    // The drum hangs from this layer, which hangs from top_, so killing top_ is the way
    // stateEscape removes the scene.
    rot_ = new ChildRotLayer();
    rot_->setParent(top_);
    rot_->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));
    Core* core = new Core(maxLife);
    core->setParent(rot_);
    setCore(core);
    core->setVulnerable(true);
    setState(&Boss::stateEntry);
}

Boss::~Boss() = default;

// The first string is the name a script calls, so it has to match the scripts letter by letter.
// The second describes the arguments; its positions, counted from 0, are the indices the natives
// read, so in "tif" the integer is 1 and the float is 2.
void Boss::bindNatives() {
    ScriptVM& s = script_;
    s.bindNative("test", "ts", this, &Boss::test);
    s.bindNative("rand", "", this, &Boss::rand);
    s.bindNative("SetInvincible", "tb", this, &Boss::setInvincible);
    s.bindNative("SetRotateSpeed", "tf", this, &Boss::setRotateSpeed);
    s.bindNative("MoveStop", "t", this, &Boss::moveStop);
    s.bindNative("MoveRotate", "t", this, &Boss::moveRotate);
    s.bindNative("BodyUp", "tif", this, &Boss::bodyUp);
    s.bindNative("MoveTracing", "t", this, &Boss::moveTracing);
    s.bindNative("MoveUpdown", "t", this, &Boss::moveUpdown);
    s.bindNative("LauncherUp", "tif", this, &Boss::launcherUp);
    s.bindNative("LauncherDown", "tif", this, &Boss::launcherDown);
    s.bindNative("LauncherShoot", "tif", this, &Boss::launcherShoot);
    s.bindNative("LockPlayer", "ti", this, &Boss::lockPlayer);
    s.bindNative("LauncherExpload", "ti", this, &Boss::launcherExpload);
    s.bindNative("LauncherRepaire", "ti", this, &Boss::launcherRepaire);
    s.bindNative("CoreShootX", "t", this, &Boss::coreShootX);
    s.bindNative("CoreShootY", "t", this, &Boss::coreShootY);
    s.bindNative("CoreShootRadiant", "t", this, &Boss::coreShootRadiant);
    s.bindNative("Type01", "tffff", this, &Boss::type01);
    s.bindNative("Type02", "tffff", this, &Boss::type02);
    s.bindNative("Type03", "tffff", this, &Boss::type03);
    s.bindNative("Type04", "tiff..", this, &Boss::type04);
    s.bindNative("Type05", "tffff", this, &Boss::type05);
    s.bindNative("Type08", "tffff", this, &Boss::type08);
    s.bindNative("Type09a", "tffff", this, &Boss::type09);
    s.bindNative("Type09b", "tffff", this, &Boss::type09);
    s.bindNative("SyncAppear", "", this, &Boss::syncAppear);
    s.bindNative("SyncPhase1", "", this, &Boss::syncPhase1);
    s.bindNative("SyncPhase2", "", this, &Boss::syncPhase2);
    s.bindNative("GetCoreLife", "", this, &Boss::getCoreLife);
    s.bindNative("Escaping", "", this, &Boss::escaping);
    s.bindNative("CreateSubCore", "tff", this, &Boss::createSubCore);
    s.bindNative("NumSubCore", "", this, &Boss::numSubCore);
}

void Boss::onDestroy(DestroyMessage* m) { BossBase::onDestroy(m); }

// Gives the reference back unless the layer is already dead, and the flag keeps a second message
// from releasing it again. The lock blocks are made without a parent here, so the ring has to be
// cleared separately.
void Boss::onKill(KillMessage* m) {
    if (topRetained_ && top_ && !top_->isDead()) top_->release();
    topRetained_ = false;
    ring_.clearRing();
    BossBase::onKill(m);
}

void Boss::draw() {
    Core* core = getStage4exCore();
    if (core)
        drawBossGauge(gaugeColour(), core->getLife(), core->getMaxLife(), core->isDamaged(), core->isInvincible());
}

// A dead layer must not be released any more, so the flag goes together with the pointer.
void Boss::clearDeadParts() {
    if (top_ && top_->isDead()) {
        top_ = nullptr;
        topRetained_ = false;
    }
    if (rot_ && rot_->isDead()) rot_ = nullptr;
}

// The countdown stands still while the drum is invincible, so a script that closes it also stops
// the clock.
bool Boss::escapeCountdownRuns() {
    Core* core = getStage4exCore();
    return core && core->getLife() > 0.0f && !core->isInvincible();
}

// The ring goes first, so one that the script makes in this call gets its first update on the
// next.
void Boss::perFrame() {
    ring_.updateRing();
    script_.resume();
}

// Matches exact types; a class derived from either would not be kept.
bool Boss::keepsEnemy(GameObject* o) { return isExactly<CoreLauncher>(o) || isExactly<LockBlock>(o); }

bool Boss::clearsGround(GameObject* o) { return !isExactly<CoreParts>(o); }

// Gives 0 without a drum, and also for a maximum of 0, which could not be divided by.
float Boss::coreRatio() {
    Core* core = getStage4exCore();
    return core && core->getMaxLife() != 0.0f ? core->getLife() / core->getMaxLife() : 0.0f;
}

void Boss::cleanUp(int32_t invincibleFrames) {
    beginDestroyed(invincibleFrames);
    if (Core* core = getStage4exCore()) core->setMovement(&Core::freeSpin);
}

void Boss::stateEntry() {
    if (getStateFrame() != 360) return;
    setState(&Boss::statePhase1);
    setStateFrame(0);
    if (IGame* g = getGame()) g->setCameraRange(50.0f, 50.0f, -50.0f, -50.0f);
}

// Ends at 55 percent of the life: with a maximum of 1000, at 550. The drum then stops colliding
// until something calls setVulnerable(true), as the script can through SetInvincible.
void Boss::statePhase1() {
    Core* core = getStage4exCore();
    if (core && core->getLife() <= 0.55f * core->getMaxLife()) {
        setState(&Boss::statePhase2);
        core->setCollisionEnabled(false);
    }
}

// The 600 frames handed to cleanUp outlast the 480 of this state. The core is destroyed before the
// boss removes itself.
void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        cleanUp(600);
        if (IGame* g = getGame()) g->setCameraRange(0.0f, 0.0f, 0.0f, 0.0f);
    }
    destroyedGlow(f);
    if (f == 480) {
        if (BasicEnemy* core = getCore()) destroyObject(core, 0);
        killSelf();
    }
}

// Lets the launchers swing down for a second, then moves the drum off to the right and removes the
// scene at frame 240.
void Boss::stateEscape() {
    const int32_t f = getStateFrame();
    Core* core = getStage4exCore();
    if (f == 1) {
        beginEscape();
        if (core) {
            core->setVulnerable(false);
            // Replaces states such as trackPlayer, which would hold x at 300 or less and pull the
            // drum back.
            core->setMovement(&Core::freeSpin);
            escapeStart_ = core->getPosition();
            for (int i = 0; i < 4; ++i)
                if (CoreLauncher* l = core->getLauncher(i)) l->lowerBarrel(1.0f);
        }
    }
    if (core && f > 60) {
        core->setSpinSpeed(10.0f);
        // Squared below, so the drum starts slowly: 200 of the 800 units are covered at frame 150,
        // halfway through, and the rest by frame 240.
        const float t = std::min(static_cast<float>(f - 60) / 180.0f, 1.0f);
        core->setPosition(vek::vector4(escapeStart_.x + 800.0f * t * t, escapeStart_.y, escapeStart_.z));
    }
    if (f == 240) {
        if (top_)
            if (IThreadSpecificMethod* t = messenger()) t->kill(nullptr, top_);
        killSelf();
    }
}

// ---- natives

Boss::CoreLauncher* Boss::launcher(lua_State* L) {
    // Reads the index from argument 1. A bad index or a missing drum gives null, and the launcher
    // natives then do nothing.
    const int64_t i = ScriptVM::integerArg(L, 1);
    Core* core = getStage4exCore();
    return core && i >= 0 && i < 4 ? core->getLauncher(static_cast<int>(i)) : nullptr;
}

int Boss::test(lua_State*) { return 0; }

int Boss::rand(lua_State* L) {
    // Whole numbers, cut toward zero: a draw of 0.5 gives 16383. The draw comes from the game's
    // own random sequence, so calls from the script move that on as well.
    lua_pushinteger(L, static_cast<lua_Integer>(std::trunc(gameRandom() * 32767.0f)));
    return 1;
}

int Boss::setInvincible(lua_State* L) {
    // The script speaks of invincible and the drum of vulnerable, hence the negation.
    if (Core* core = getStage4exCore()) core->setVulnerable(!ScriptVM::boolArg(L, 1));
    return 0;
}

int Boss::setRotateSpeed(lua_State* L) {
    if (Core* core = getStage4exCore()) core->setSpinSpeed(ScriptVM::numberArg(L, 1));
    return 0;
}

int Boss::moveStop(lua_State*) {
    if (Core* core = getStage4exCore()) core->setMovement(&Core::holdAngle);
    return 0;
}

int Boss::moveRotate(lua_State*) {
    if (Core* core = getStage4exCore()) core->setMovement(&Core::freeSpin);
    return 0;
}

int Boss::bodyUp(lua_State* L) {
    if (Core* core = getStage4exCore()) core->faceLauncher(ScriptVM::integerArg(L, 1));
    return 0;
}

int Boss::moveTracing(lua_State*) {
    if (Core* core = getStage4exCore()) core->setMovement(&Core::trackPlayer);
    return 0;
}

int Boss::moveUpdown(lua_State*) {
    if (Core* core = getStage4exCore()) core->setMovement(&Core::sweepUpDown);
    return 0;
}

int Boss::launcherUp(lua_State* L) {
    if (CoreLauncher* l = launcher(L)) l->raiseBarrel(ScriptVM::numberArg(L, 2));
    return 0;
}

int Boss::launcherDown(lua_State* L) {
    if (CoreLauncher* l = launcher(L)) l->lowerBarrel(ScriptVM::numberArg(L, 2));
    return 0;
}

int Boss::launcherShoot(lua_State* L) {
    if (CoreLauncher* l = launcher(L)) l->startShooting(ScriptVM::numberArg(L, 2));
    return 0;
}

int Boss::lockPlayer(lua_State* L) {
    // Passes the player's position at the time of the call.
    ring_.lockPlayer(ScriptVM::integerArg(L, 1), playerPosition());
    return 0;
}

int Boss::launcherExpload(lua_State* L) {
    if (CoreLauncher* l = launcher(L)) l->breakDown();
    return 0;
}

int Boss::launcherRepaire(lua_State* L) {
    if (CoreLauncher* l = launcher(L)) l->repair();
    return 0;
}

int Boss::coreShootX(lua_State*) {
    // X stands for the row, whose bits are spread along x; CoreShootY gives the column.
    if (Core* core = getStage4exCore()) core->setShooting(&Core::shootRow);
    return 0;
}

int Boss::coreShootY(lua_State*) {
    if (Core* core = getStage4exCore()) core->setShooting(&Core::shootColumn);
    return 0;
}

int Boss::coreShootRadiant(lua_State*) {
    if (Core* core = getStage4exCore()) core->setShooting(&Core::shootFan);
    return 0;
}

int Boss::type01(lua_State* L) {
    // The four floats are read as two points, starting at arguments 1 and 3.
    throwBlock(new MediumBlock(), pointArg(L, 1), pointArg(L, 3));
    return 0;
}

int Boss::type02(lua_State* L) {
    throwBlock(new LargeBlock(), pointArg(L, 1), pointArg(L, 3));
    return 0;
}

int Boss::type03(lua_State* L) {
    throwBlock(new LongBlock(), pointArg(L, 1), pointArg(L, 3));
    return 0;
}

int Boss::type04(lua_State* L) {
    const int64_t kind = ScriptVM::integerArg(L, 1);
    // Unknown kinds are refused before anything is created.
    if (kind < 0 || kind > 3) return 0;
    // Arguments 4 and 5 are a direction for kinds 1 to 3 but two flags for kind 0, which does not
    // use this value.
    const vek::vector4 ab = pointArg(L, 4);
    Fighter* f;
    if (kind == 0) {
        f = new Fighter(RefPtr<IControler>(new Fighter_Turn(ScriptVM::boolArg(L, 4), ScriptVM::boolArg(L, 5))));
        f->setDirection(vek::vector4(-999.0f, -999.0f, 0.0f, 0.0f));
    } else if (kind == 1) {
        f = new Fighter(RefPtr<IControler>(new Fighter_Straight(2.0f, false)));
        f->setDirection(ab);
    } else {
        // For kinds 2 and 3 the length of the vector is the speed: (-3, 4) flies at 5.
        const float speed = std::sqrt(ab.x * ab.x + ab.y * ab.y);
        f = new Fighter(kind == 2 ? RefPtr<IControler>(new Fighter_Turn2(speed))
                                  : RefPtr<IControler>(new Fighter_Turn3(speed)));
        // Fighter_Turn2 reads the direction in onConstruct, so it has to be set before that
        // message arrives.
        f->setDirection(ab);
    }
    f->setPosition(pointArg(L, 2));
    return 0;
}

int Boss::type05(lua_State* L) {
    Shell* s = new Shell(RefPtr<IControler>(new Shell_BlasterCustom(3, 120, 300)));
    // Reaches much farther to the right than to the left, so a shell may be placed at up to x =
    // 1500.
    s->setBound(vek::Box(vek::vector4(-600.0f, -1000.0f, -1000.0f), vek::vector4(1500.0f, 1000.0f, 1000.0f)));
    s->setPosition(pointArg(L, 1));
    s->setDirection(pointArg(L, 3));
    return 0;
}

int Boss::type08(lua_State* L) {
    HeavyFighter* h = new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles2()));
    h->setPosition(pointArg(L, 1));
    h->setDirection(pointArg(L, 3));
    return 0;
}

int Boss::type09(lua_State* L) {
    Egg* e = new Egg(RefPtr<IControler>(new Egg_Missile(true)));
    e->setPosition(pointArg(L, 1));
    e->setDirection(pointArg(L, 3));
    return 0;
}

int Boss::syncAppear(lua_State* L) {
    // Pushes one value and returns 1, the number of results, as Lua expects; the natives that
    // return 0 give the script nothing.
    lua_pushboolean(L, inEntry());
    return 1;
}

int Boss::syncPhase1(lua_State* L) {
    lua_pushboolean(L, inPhase1());
    return 1;
}

int Boss::syncPhase2(lua_State* L) {
    lua_pushboolean(L, inPhase2());
    return 1;
}

int Boss::getCoreLife(lua_State* L) {
    // A share from 0 to 1 of the full life rather than points, so scripts need not know the
    // level's maximum.
    lua_pushnumber(L, coreRatio());
    return 1;
}

int Boss::escaping(lua_State* L) {
    lua_pushboolean(L, inEscapeState());
    return 1;
}

int Boss::createSubCore(lua_State* L) {
    if (Core* core = getStage4exCore()) core->createSubCore(ScriptVM::numberArg(L, 1), ScriptVM::numberArg(L, 2));
    return 0;
}

int Boss::numSubCore(lua_State* L) {
    // The count covers sub-cores from their construction until their kill message.
    lua_pushinteger(L, liveSubCores);
    return 1;
}

GameObject* createBoss() { return new Boss(); }

} // namespace stage4ex
} // namespace strivalon
