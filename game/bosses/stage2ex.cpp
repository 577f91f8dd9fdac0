/*
 * Runs a boss whose attacks come from a script: the constructor loads it, binds the natives and
 * builds a tree of layers that carries core, generators, lattice, shafts and bits. The boss's own
 * states handle the entry, the phase change on core life and the two endings, while the script
 * polls them and calls natives that give orders to the parts. Bits and shafts then carry out an
 * order over several frames in small state machines of their own. Core damage breaks generators,
 * which shakes the whole lattice through two counters shared at file scope.
 */
#include "game/bosses/stage2ex.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "game/bosses/bosses.h"
#include "game/bosses/scriptconfig.h"
#include "game/enemies/blocks.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/shell.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/cache.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/objectarrays.h"
#include "game/objects/sparks.h"

namespace strivalon {
namespace stage2ex {

const char* const kScriptPath = "resource/arcade/script/boss2ex.nut";

namespace {

const vek::vector4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);
// Places round the lattice centre, indexed by a bit's slot. A docked bit faces the negated vector,
// back to the centre, and Bit::close steps through them in this order.
const vek::vector4 kDocks[4] = {vek::vector4(0.0f, 100.0f, 0.0f), vek::vector4(100.0f, 0.0f, 0.0f),
                                vek::vector4(0.0f, -100.0f, 0.0f), vek::vector4(-100.0f, 0.0f, 0.0f)};

// Shared by the boss's parts; each boss starts them afresh, so that a fight
// plays alike whatever came before it in the process.
int32_t wobbleCounter = 180;
int32_t spinFrames = 0;

float sinDeg(float d) { return std::sin(d * vek::degToRad); }
// Moves a fixed share of the remaining gap per call, so it slows down as it nears the target: from
// 1.0 toward -0.2 at rate 0.02 the first step gives 0.976.
float toward(float c, float target, float rate) { return c + (target - c) * rate; }
// The result is a direction with w = 0, as with minus; plus leaves w to the constructor, since its
// callers use it for positions.
vek::vector4 scaled(const vek::vector4& v, float s) { return vek::vector4(v.x * s, v.y * s, v.z * s, 0.0f); }
vek::vector4 plus(const vek::vector4& a, const vek::vector4& b) { return vek::vector4(a.x + b.x, a.y + b.y, a.z + b.z); }
vek::vector4 minus(const vek::vector4& a, const vek::vector4& b) {
    return vek::vector4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
// Passing w = 0 keeps the matrix's translation out of the result. It is cleared again before
// normalize so that it cannot count in the length, and after it so that callers get a pure
// direction.
vek::vector4 xAxis(GameObject* o) {
    vek::vector4 a = vek::matrix44::transform(o->getMatrix(), vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
    a.w = 0.0f;
    a.normalize();
    a.w = 0.0f;
    return a;
}

// Compares the dynamic type itself, so an object of a class derived from T does not match, as it
// would with dynamic_cast. Null gives false.
template <class T>
bool isExactly(GameObject* o) { return o && typeid(*o) == typeid(T); }

void explodeParticles(int n, const vek::vector4& p, float speed) {
    for (int i = 0; i < n; ++i) {
        Explode* e = TCache<Explode>::getInstance().create();
        e->setPosition(p);
        e->setRandomVelocity(speed);
    }
}

// Material settings are global GL state, so a draw that calls this has to end with restoreMaterial
// or the next object inherits the blue ambient and the emission.
void boxMaterial(const vek::vector4& emission) {
    const float ambient[4] = {0.0f, 0.0f, 0.3f, 1.0f}, diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    setEmission(emission);
}
// Ambient 0.2 and diffuse 0.8 are OpenGL's own initial material values.
void restoreMaterial() {
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    setEmission(kBlack);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

vek::BezierCurve::Key key(const vek::vector2& in, const vek::vector2& p, const vek::vector2& out) {
    return vek::BezierCurve::Key{in, p, out};
}
vek::BezierCurve::Key key(const vek::vector2& p) { return key(p, p, p); }

// Keys are offsets from the start of the flight: along x almost to the given value, round a
// corner, then down to y = -800. For x = -670 the straight part ends at -600 and the corner's
// incoming handle sits at (-670, 0). setDirty comes last because the keys are written directly.
vek::BezierCurve turnPath(float x) {
    vek::BezierCurve b;
    b.resize(5);
    b[0] = key(vek::vector2(0, 0));
    b[1] = key(vek::vector2(x + 70.0f, 0));
    b[2] = key(vek::vector2(x, 0), vek::vector2(x, -80), vek::vector2(x, -150));
    b[3] = key(vek::vector2(x, -200));
    b[4] = key(vek::vector2(x, -800));
    b.setDirty();
    return b;
}

} // namespace

// ---- Fighter_Turn

Fighter_Turn::Fighter_Turn(int32_t path, bool mirrorX, bool mirrorY)
    : Fighter_Path(mirrorX, mirrorY), path_(path == 1 ? 1 : 0) {}

// The two curves are built on the first call and shared by all fighters of this class, so a change
// made through the returned reference reaches each of them. The constructor reduces path_ to 0 or
// 1, which keeps the index in range.
vek::BezierCurve& Fighter_Turn::path() {
    static vek::BezierCurve paths[2] = {turnPath(-670.0f), turnPath(-220.0f)};
    return paths[path_];
}

// ---- Core and its lattice

Boss::Core::Core(float maxLife) : maxLife_(maxLife) {
    setLife(maxLife);
    setBox(vek::Box(vek::vector4(20.0f, 20.0f, 20.0f)));
}

// Glows full white while invincible and dim at 0.3 once it can be hurt. Diffuse and emission are
// put back afterwards for the objects drawn next.
void Boss::Core::draw() {
    const float v = isInvincible() ? 1.0f : 0.3f;
    const float c[4] = {v, v, v, 1.0f}, grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    setEmission(vek::vector4(v, v, v, 1.0f));
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
    BossCore<HaveInvincibleMode<ChildEnemy>>::draw();
    glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    setEmission(kBlack);
}

void Boss::CoreParts::draw() {
    boxMaterial(kBlack);
    ChildGround::draw();
    restoreMaterial();
}

// ---- Generator

Boss::Generator::Generator(float threshold, const vek::vector4& direction) : threshold_(threshold) {
    // w is cleared before normalizing so that only x, y and z decide the length.
    direction_ = direction;
    direction_.w = 0.0f;
    direction_.normalize();
    direction_.w = 0.0f;
    // The generator registers itself with the game, so the boss only has to give it a parent and a
    // position.
    if (IGame* g = getGame()) g->addObject(this);
}

void Boss::Generator::onUpdate(UpdateMessage* m) {
    SpinningCube::onUpdate(m);
    // An interval of 0 or less means silent; testing it first also keeps the modulo from dividing
    // by zero.
    if (fireInterval_ > 0 && frame_ % fireInterval_ == 0) {
        GameObject* p = getParent();
        vek::vector4 d = p ? vek::matrix44::transform(p->getMatrix(), vek::vector4(direction_.x, direction_.y,
                                                                                  direction_.z, 1.0f))
                           : direction_;
        d.w = 0.0f;
        d.normalize();
        new BoundLaser(this, getPosition(), vek::vector4(3.0f * d.x, 3.0f * d.y, 3.0f * d.z, 0.0f));
    }
    ++frame_;
    // From here on only a broken generator is concerned: it throws a spark cube on each fifth
    // frame and its glow dies away.
    if (!broken_) return;
    if (frame_ % 5 == 0) TCache<CubeExplode>::getInstance().create()->setPosition(getPosition());
    // The targets lie below zero because easing never quite arrives; aimed at zero, the glow would
    // linger. A channel at 1.0 drops below zero after 35 updates toward -1.0 and after 89 toward
    // -0.2, so red outlasts green and blue.
    colour_.x = toward(colour_.x, -0.2f, 0.02f);
    colour_.y = toward(colour_.y, -1.0f, 0.02f);
    colour_.z = toward(colour_.z, -1.0f, 0.02f);
}

// Returns true once in a generator's life, on the call that breaks it, and the boss uses that to
// start the shake. The comparison is strict: a ratio equal to the threshold leaves it whole.
bool Boss::Generator::checkBreak(float ratio) {
    if (broken_ || !(ratio < threshold_)) return false;
    broken_ = true;
    explodeParticles(10, getPosition(), 1.5f);
    createMediumImpact(getPosition());
    // Restarting the count puts the sparks in step with the moment of breaking.
    frame_ = 0;
    return true;
}

void Boss::Generator::draw() {
    setEmission(broken_ ? colour_ : vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
    SpinningCube::draw();
    setEmission(kBlack);
}

// ---- Bit

void Boss::Bit::Parts::show(bool on) {
    // Visibility and collision are switched together, so a hidden part cannot be touched. Opening
    // and closing a bit rely on this to swap its two bodies.
    visible = on;
    setCollisionEnabled(on);
}

void Boss::Bit::Parts::draw() {
    if (!visible) return;
    boxMaterial(emission);
    ChildGround::draw();
    restoreMaterial();
}

Boss::Bit::JetEngine::JetEngine() {
    setLife(9999.0f);
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    show(false);
}

void Boss::Bit::JetEngine::show(bool on) {
    visible = on;
    setCollisionEnabled(on);
}

// Undoes what dock and the tenth hit leave behind; beginOpen calls it, so an engine has its full
// ten hits at each opening.
void Boss::Bit::JetEngine::reset() {
    setInvincible(false);
    hits_ = 10;
}

// Only rays and the two laser kinds count. Life is refilled after each hit, which leaves hits_ as
// the measure of damage. The tenth hit takes it from 1 to 0 and plays the blast, one more takes it
// to -1, and the guard then holds it there, so the blast comes once per reset. The counter also
// moves while the engine is invincible.
void Boss::Bit::JetEngine::onDamage(DamageMessage* m) {
    GameObject* s = m->source;
    if (!dynamic_cast<Ray*>(s) && !dynamic_cast<GLaser*>(s) && !dynamic_cast<Laser*>(s)) return;
    if (!isInvincible()) BasicEnemy::onDamage(m);
    setLife(9999.0f);
    if (hits_ >= 0 && --hits_ == 0) {
        explodeParticles(5, getPosition(), 0.1f);
        createSmallImpact(getPosition());
    }
}

void Boss::Bit::JetEngine::onUpdate(UpdateMessage* m) {
    checkBound();
    HaveDirection::onUpdate(m);
    if (hits_ == 0) setInvincible(true);
}

// Eases to white while invincible, otherwise to a dark yellow: multiplying blue by 0.95 is the
// same as easing it to 0 at rate 0.05.
void Boss::Bit::JetEngine::updateGlow() {
    vek::vector4 g = getGlowColor();
    if (isInvincible()) {
        g = vek::vector4(toward(g.x, 1.0f, 0.05f), toward(g.y, 1.0f, 0.05f), toward(g.z, 1.0f, 0.05f), g.w);
    } else {
        g = vek::vector4(toward(g.x, 0.5f, 0.05f), toward(g.y, 0.5f, 0.05f), g.z * 0.95f, g.w);
    }
    setGlowColor(g);
}

void Boss::Bit::JetEngine::draw() {
    if (!visible) return;
    // One count for all engines, so the flame's flicker advances with each engine drawn and not
    // once per frame. Warm-up draws are left out of it.
    static int32_t draws = 0;
    if (!drawWarmingUp()) ++draws;
    if (hits_ > 0) {
        // Steps of 53 degrees make the size jump about between 24.5 and 29.5 instead of swelling
        // smoothly.
        const float s = 27.0f + 2.5f * sinDeg(static_cast<float>(draws) * 53.0f);
        drawBillboard(vek::matrix44::transform(getMatrix(), vek::vector4(0.0f, 20.0f, 0.0f, 1.0f)), "burner.png",
                      vek::vector4(s, s, s), 0.0f);
    }
    // The damage look comes first, so a burnt-out engine still shows it; the dark hulk colours
    // apply only when neither other case holds.
    if (isDamaged()) {
        HaveDirection::draw();
    } else if (hits_ > 0) {
        const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
        HaveDirection::draw();
    } else {
        setGlowColor(kBlack);
        const float hulk[4] = {0.3f, 0.1f, 0.1f, 1.0f}, grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, hulk);
        HaveDirection::draw();
        glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    }
}

Boss::Bit::Bit(int32_t slot) : slot_(slot & 3) {
    setLife(9999.0f);
    const vek::Box boxA(vek::vector4(-40.0f, -40.0f, -30.0f), vek::vector4(0.0f, 40.0f, 30.0f));
    const vek::Box boxB(vek::vector4(0.0f, -20.0f, -30.0f), vek::vector4(20.0f, 20.0f, 30.0f));
    for (int i = 0; i < 4; ++i) {
        parts_[i] = new Parts();
        parts_[i]->setBox(i % 2 == 0 ? boxA : boxB);
        serials_[i] = parts_[i]->getSerial();
    }
    // A bit has two bodies. Parts 0 and 1 hang on the bit and turn with the lattice; parts 2 and
    // 3, with the engine, form the body that flies out. Part 2 gets no parent, so it is placed in
    // world coordinates and does not go away with the bit by itself, which is why onDestroy and
    // onKill deal with it.
    ChildGround::joinParent(this, parts_[0]);
    ChildGround::joinParent(parts_[0], parts_[1]);
    ChildGround::joinParent(parts_[2], parts_[3]);
    parts_[0]->setPosition(kDocks[slot_]);
    parts_[0]->setDirection(scaled(kDocks[slot_], -1.0f));
    parts_[2]->setPosition(vek::vector4(-80.0f, 0.0f, 0.0f));
    engine_ = new JetEngine();
    engineSerial_ = engine_->getSerial();
    ChildEnemy::joinParent(parts_[2], engine_);
    engine_->setPosition(vek::vector4(-30.0f, 50.0f, 0.0f));
    parts_[2]->show(false);
    parts_[3]->show(false);
    machine_.set(&Bit::follow);
}

bool Boss::Bit::isLive(GameObject* o) const { return o && !o->isDead(); }

// The serial is checked before the pointer is followed, so an engine that has already been freed
// is not touched. Callers should come through here and not use engine_ directly.
Boss::Bit::JetEngine* Boss::Bit::getEngine() {
    return engine_ && liveBySerial(engineSerial_) && !engine_->isDead() ? engine_ : nullptr;
}

void Boss::Bit::onUpdate(UpdateMessage* m) {
    HaveVelocity::onUpdate(m);
    for (int i = 0; i < 4; ++i)
        if (parts_[i] && (!liveBySerial(serials_[i]) || parts_[i]->isDead())) parts_[i] = nullptr;
    if (laser_ && (!liveBySerial(laserSerial_) || laser_->isDead())) laser_ = nullptr;
    getEngine();
    // The count goes up before the state runs, so a state sees the advanced frame; exploding
    // relies on this to count up from a negative start.
    ++machine_.frame;
    machine_.run(this);
}

void Boss::Bit::onDestroy(DestroyMessage* m) {
    HaveVelocity::onDestroy(m);
    // Part 2 is not a child of the bit, so it has to be destroyed by hand; the serial shows
    // whether it is still there.
    if (parts_[2] && liveBySerial(serials_[2]))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, parts_[2], 1);
}

void Boss::Bit::onKill(KillMessage* m) {
    if (parts_[2] && liveBySerial(serials_[2]))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, parts_[2]);
    HaveVelocity::onKill(m);
}

void Boss::Bit::draw() {
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    HaveVelocity::draw();
    setEmission(kBlack);
}

// These helpers stand in for a lost part: without part 0 the axis is plain x, and positions fall
// back to saved_, so the states below need no checks of their own.
vek::vector4 Boss::Bit::axisA() { return parts_[0] ? xAxis(parts_[0]) : vek::vector4(1.0f, 0.0f, 0.0f, 0.0f); }
vek::vector4 Boss::Bit::positionA() { return parts_[0] ? parts_[0]->getPosition() : saved_; }
vek::vector4 Boss::Bit::positionC() { return parts_[2] ? parts_[2]->getPosition() : saved_; }
void Boss::Bit::placeC(const vek::vector4& p) {
    if (parts_[2]) parts_[2]->setPosition(vek::vector4(p.x, p.y, p.z));
}
void Boss::Bit::faceC(const vek::vector4& d) {
    if (parts_[2]) parts_[2]->setDirection(d);
}
// Slides the flying body backward along the docked one's x axis, on a sine over 12 frames. Phase 0
// covers 0 to 90 degrees and moves out, phase 1 covers 90 to 180 and comes back. With reach 250,
// frame 6 of either gives 250 * sin 45, about 177. The min with 0 stops rounding near 180 degrees
// from pushing the body past its start.
void Boss::Bit::openC(float reach, float phase) {
    const float t = std::min(static_cast<float>(machine_.frame) / 12.0f, 1.0f);
    placeC(plus(saved_, scaled(axisA(), std::min(0.0f, -reach * sinDeg((t + phase) * 90.0f)))));
}

// The first state of a bit: the hidden body trails 70 behind the docked one until some order
// replaces it.
void Boss::Bit::follow() { placeC(plus(positionA(), scaled(axisA(), -70.0f))); }

void Boss::Bit::opening() {
    openC(250.0f, 0.0f);
    if (machine_.frame >= 12) machine_.set(&Bit::idle);
}

// Unlike opening, this refreshes saved_ on each frame and does not end by itself. After frame 12
// the body therefore holds its distance of 220 while the lattice carries it round, always facing
// the docked body, until another order arrives.
void Boss::Bit::openingWithShaft() {
    saved_ = positionA();
    openC(220.0f, 0.0f);
    faceC(minus(positionA(), positionC()));
}

// Swaps the bodies back: parts 0 and 1 appear, 2 and 3 vanish. The engine is made invincible as
// well as hidden, and beginOpen reverses that through reset.
void Boss::Bit::dock() {
    if (JetEngine* e = getEngine()) {
        e->setInvincible(true);
        e->show(false);
    }
    for (int i = 0; i < 4; ++i)
        if (parts_[i]) parts_[i]->show(i < 2);
    machine_.set(&Bit::idle);
}

// A straight move from where the body was when closing began to where the dock is now. The end
// point is read anew each frame because the lattice keeps turning.
void Boss::Bit::closing() {
    const float t = static_cast<float>(machine_.frame) / 12.0f;
    placeC(plus(saved_, scaled(minus(positionA(), saved_), t)));
    if (t >= 1.0f) dock();
}

void Boss::Bit::closingWithShaft() {
    saved_ = positionA();
    openC(250.0f, 1.0f);
    faceC(minus(positionA(), positionC()));
    if (machine_.frame >= 12) dock();
}

// Changes every five frames: lit up to frame 4, dark for 5 to 9, lit for 10 to 14, dark for 15 to
// 19. At frame 20 the emission is set to black for good. Only the docked body blinks.
void Boss::Bit::flashing() {
    const int32_t f = machine_.frame;
    const float v = (f / 5) % 2 == 1 ? 0.0f : 1.0f;
    const bool done = static_cast<float>(f) * 0.05f >= 1.0f;
    for (int i = 0; i < 2; ++i)
        if (parts_[i]) parts_[i]->emission = done ? kBlack : vek::vector4(v, v, v, 1.0f);
    if (done) machine_.set(&Bit::idle);
}

// Swings the aim over six frames from the point stored in saved_ to the player, whose position is
// read each frame; at frame 3 it looks halfway between. Without a game the target stays at saved_.
void Boss::Bit::searching() {
    IGame* g = getGame();
    const vek::vector4 player = g ? g->getPlayerPosition(0) : saved_;
    const float t = std::min(static_cast<float>(machine_.frame) / 6.0f, 1.0f);
    const vek::vector4 target = plus(saved_, scaled(minus(player, saved_), t));
    faceC(minus(target, positionC()));
    if (static_cast<float>(machine_.frame) / 6.0f >= 1.0f) machine_.set(&Bit::idle);
}

// Empty because the laser runs by itself. The state still matters: beginClose recognises it and
// tells the laser to finish.
void Boss::Bit::shooting() {}

void Boss::Bit::exploding() {
    const int32_t f = machine_.frame;
    // explode starts the count at or below zero, so the bits wait for different times before they
    // go.
    if (f < 0) return;
    // The drift takes 20 frames and reaches 100 * sin 45, about 71 units.
    placeC(plus(saved_, scaled(axisA(), std::min(0.0f, -100.0f * sinDeg(static_cast<float>(f) * 0.05f * 45.0f)))));
    if (static_cast<float>(f) * 0.05f < 1.0f) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) {
        t->destroy(nullptr, this, 1);
        for (int i = 0; i < 4; ++i)
            if (parts_[i]) t->destroy(this, parts_[i], 1);
    }
    machine_.set(&Bit::idle);
}

// Common start of both openings. The flying body is put exactly on the docked one, with the same
// facing, while the two trade visibility, so the change of bodies does not show as a jump. saved_
// is the origin that openC measures from.
void Boss::Bit::beginOpen(const char* sound, bool engineShown) {
    playSound(sound);
    for (int i = 0; i < 4; ++i)
        if (parts_[i]) parts_[i]->show(i >= 2);
    saved_ = positionA();
    placeC(saved_);
    faceC(axisA());
    spawnFlash(saved_, 100.0f);
    docked_ = false;
    if (JetEngine* e = getEngine()) {
        e->reset();
        if (engineShown) e->show(true);
    }
}

// Acts only on a docked bit, so a repeated order from the script does not restart the flight.
void Boss::Bit::open() {
    if (!docked_) return;
    beginOpen("se023", false);
    machine_.set(&Bit::opening);
}

void Boss::Bit::openWithShaft() {
    if (!docked_) return;
    beginOpen("se024", true);
    machine_.set(&Bit::openingWithShaft);
}

void Boss::Bit::beginClose(const char* sound) {
    if (machine_.in(&Bit::shooting) && laser_) laser_->finish();
    laser_ = nullptr;
    playSound(sound);
    for (int i = 0; i < 4; ++i)
        if (parts_[i]) parts_[i]->show(i >= 2);
    if (JetEngine* e = getEngine()) e->show(false);
    // closing starts its move from here; closingWithShaft overwrites it on its first frame.
    saved_ = positionC();
    // Set when the flight home begins, not when it ends. During those 12 frames search and
    // shootLaser are refused, while a new open is accepted.
    docked_ = true;
}

void Boss::Bit::close() {
    if (docked_) return;
    beginClose("se025");
    // Each plain close moves the bit on by one dock, 3 wrapping to 0. The docked body is shifted
    // at once, which goes unseen because beginClose has just hidden it, and the flying body then
    // heads for the new place.
    slot_ = (slot_ + 1) % 4;
    if (parts_[0]) {
        parts_[0]->setPosition(kDocks[slot_]);
        parts_[0]->setDirection(scaled(kDocks[slot_], -1.0f));
    }
    machine_.set(&Bit::closing);
}

// Keeps the slot, so the bit returns to the dock it left.
void Boss::Bit::closeWithShaft() {
    if (docked_) return;
    beginClose("se024");
    machine_.set(&Bit::closingWithShaft);
}

void Boss::Bit::search() {
    if (docked_) return;
    // A point 200 ahead of the body along its present heading, so that the swing in searching
    // starts without a jerk.
    saved_ = parts_[2] ? plus(positionC(), scaled(xAxis(parts_[2]), 200.0f)) : saved_;
    machine_.set(&Bit::searching);
}

void Boss::Bit::shootLaser() {
    if (docked_ || !parts_[2]) return;
    for (int i = 0; i < 4; ++i)
        if (parts_[i]) parts_[i]->show(i >= 2);
    laser_ = new Laser(parts_[2]);
    laser_->setParent(parts_[2]);
    laser_->damage = 5.0f;
    laser_->radius = 25.0f;
    laser_->growth = 20.0f;
    // The serial lets onUpdate find out that the laser is gone without following a stale pointer.
    laserSerial_ = laser_->getSerial();
    machine_.set(&Bit::shooting);
}

// Has no docked check and replaces whatever state is running, so a movement in progress stops
// where it is.
void Boss::Bit::flash() { machine_.set(&Bit::flashing); }

void Boss::Bit::explode() {
    for (int i = 0; i < 4; ++i)
        if (parts_[i]) parts_[i]->show(i >= 2);
    // A docked bit's flying body may be anywhere, so it is brought to the dock before it becomes
    // the one that is seen exploding.
    if (docked_) placeC(positionA());
    faceC(axisA());
    saved_ = positionC();
    machine_.set(&Bit::exploding);
    // Written after the state is set, so that this count stands. A draw of 0 gives -15, half a
    // second's quarter fraction at most, and a draw near 1 gives 0.
    machine_.frame = static_cast<int32_t>((gameRandom() * 0.5f - 0.5f) * 30.0f);
}

// ---- Shaft

void Boss::Shaft::Bar::show(bool on) {
    visible = on;
    setCollisionEnabled(on);
}

void Boss::Shaft::Bar::draw() {
    if (!visible) return;
    const float yellow[4] = {0.8f, 0.8f, 0.0f, 1.0f}, ambient[4] = {0.0f, 0.0f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, yellow);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    ChildGround::draw();
    restoreMaterial();
}

void Boss::Shaft::Bar::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t || !o) return;
    // Large blocks are included, since they derive from MediumBlock; they and medium ones take 6,
    // the player 4.
    if (dynamic_cast<MediumBlock*>(o)) t->damage(this, o, 6.0f, nullptr);
    else if (isPlayer(o)) t->damage(this, o, 4.0f, nullptr);
}

Boss::Shaft::Launcher::Launcher() {
    setLife(9999.0f);
    setBox(vek::Box(vek::vector4(5.0f, 5.0f, 5.0f)));
}

void Boss::Shaft::Launcher::draw() {
    if (!visible) return;
    const float red[4] = {0.8f, 0.0f, 0.0f, 1.0f}, ambient[4] = {0.0f, 0.0f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    HaveDirection::draw();
    restoreMaterial();
}

void Boss::Shaft::Launcher::fire() {
    // The axis is read at the moment of firing, so the shot follows the lattice's current angle;
    // it starts 15 units ahead of the launcher.
    const vek::vector4 d = xAxis(this);
    Blaster* b = new Blaster(d, this);
    b->setPosition(plus(getPosition(), scaled(d, 15.0f)));
}

Boss::Shaft::Shaft() {
    setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
    bar_ = new Bar();
    // The bar reaches from -220 to 0 along the shaft, so at its rest place of 140 it spans -80 to
    // 140, and fully extended at -80 it spans -300 to -80.
    bar_->setBox(vek::Box(vek::vector4(-220.0f, -10.0f, -10.0f), vek::vector4(0.0f, 10.0f, 10.0f)));
    ChildGround::joinParent(this, bar_);
    bar_->setPosition(vek::vector4(140.0f, 0.0f, 0.0f));
    bar_->show(false);
    for (int i = 0; i < 4; ++i) {
        for (int side = 0; side < 2; ++side) {
            Launcher* l = new Launcher();
            ChildEnemy::joinParent(this, l);
            // Pairs sit at -70, -110, -150 and -190, one on each side. Index 2 * i + side keeps a
            // pair together, so firing in index order runs outward along the shaft.
            l->setPosition(vek::vector4(-70.0f - 40.0f * static_cast<float>(i), side == 0 ? 15.0f : -15.0f, 0.0f));
            l->setDirection(vek::vector4(0.0f, side == 0 ? 1.0f : -1.0f, 0.0f, 0.0f));
            launchers_[2 * i + side] = l;
        }
    }
    saved_ = getRelativePosition();
    machine_.set(&Shaft::holding);
}

void Boss::Shaft::onUpdate(UpdateMessage* m) {
    checkBound();
    ChildGround::onUpdate(m);
    if (bar_ && bar_->isDead()) bar_ = nullptr;
    clearDead(launchers_);
    ++machine_.frame;
    machine_.run(this);
}

void Boss::Shaft::draw() {
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, grey);
    ChildGround::draw();
    setEmission(kBlack);
}

void Boss::Shaft::extend() {
    saved_ = getRelativePosition();
    machine_.set(&Shaft::extending);
}
void Boss::Shaft::retract() { machine_.set(&Shaft::retracting); }
void Boss::Shaft::fire() { machine_.set(&Shaft::firing); }
void Boss::Shaft::showBar() {
    if (bar_) bar_->show(true);
}

void Boss::Shaft::holding() {
    if (bar_) bar_->setPosition(vek::vector4(140.0f, 0.0f, 0.0f));
}

// Runs from 140 to -80 in 12 frames; frame 6 gives 140 - 220 * sin 45, about -16. The length,
// distance and sine match Bit::openingWithShaft, so bar and bit travel in step when both are
// ordered in the same call.
void Boss::Shaft::extending() {
    const float t = static_cast<float>(machine_.frame) / 12.0f;
    if (bar_) bar_->setPosition(vek::vector4(140.0f - 220.0f * sinDeg(std::min(t, 1.0f) * 90.0f), 0.0f, 0.0f));
    if (t >= 1.0f) machine_.set(&Shaft::idle);
}

// The second half of the same sine, from -80 back to 140. It begins at the extended place wherever
// the bar is, so it belongs after an extend.
void Boss::Shaft::retracting() {
    const float t = static_cast<float>(machine_.frame) / 12.0f;
    if (bar_) bar_->setPosition(vek::vector4(140.0f - 220.0f * sinDeg((std::min(t, 1.0f) + 1.0f) * 90.0f), 0.0f, 0.0f));
    if (t >= 1.0f) machine_.set(&Shaft::idle);
}

void Boss::Shaft::firing() {
    // Counted from 0: launchers 0, 0, 1, ..., 7.
    const int32_t f = machine_.frame - 1;
    // Tested before the index is worked out: at 99 it is 792 / 100 = 7, the last launcher, while
    // 100 would give 8.
    if (f >= 100) {
        machine_.set(&Shaft::idle);
        return;
    }
    // Nine shots, at 0, 12, up to 96. The second still comes from launcher 0, because 12 * 8 / 100
    // rounds down to 0.
    if (f % 12 == 0)
        if (Launcher* l = launchers_[f * 8 / 100]) l->fire();
}

// ---- Boss

vek::vector4& Boss::gaugeColour() {
    // A static inside the function, because the base class constructor is handed it before any
    // member of the boss exists.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

// The order matters. Natives are bound before the script runs so that it can find them, and the
// script runs before readScriptConfig looks into it. A native called this early comes before the
// bits, shafts and generators are built. If the file does not load, the boss is still put together
// and goes through its states.
Boss::Boss(const char* scriptPath) : BossBase(BossId::Stage2ex, gaugeColour()) {
    wobbleCounter = 180;
    spinFrames = 0;
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    if (script_.loadFile(scriptPath)) {
        bindNatives();
        script_.run();
        script_.resume();
    }
    // Has to be settled before the core is built, since the core takes its life from it.
    float maxLife = numbers_.maxLife[bossLevelIndex()];
    readScriptConfig(script_, *this, maxLife);

    if (IGame* g = getGame()) g->setCameraRange(470.0f, 430.0f, -470.0f, -430.0f);
    setState(&Boss::stateEntry);
    setScroll(0.0f, 0.0f, 0.0f);
    cue_.start();

    // Three nested layers with separate jobs: outer_ carries the entry and escape moves, spin_
    // turns and wobbles, and inner_ holds the parts and drifts away on destruction. outer_ is
    // retained here and let go in onKill.
    outer_ = new RotLayer();
    outer_->retain();
    outerRetained_ = true;
    outer_->setAxis(vek::vector4(0.0f, 1.0f, 0.0f, 0.0f));
    spin_ = new ChildRotLayer();
    spin_->setAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f));
    spin_->setParent(outer_);
    spin_->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));
    inner_ = new ChildLayer();
    inner_->setParent(spin_);
    inner_->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));

    const int32_t group = Solid::newGroup();
    Core* core = new Core(maxLife);
    ChildEnemy::joinParent(inner_, core);
    core->setGroup(group);
    // Off the centre on purpose of the layout: the core sits in a corner of the lattice and
    // circles with it at a radius of about 113.
    core->setPosition(vek::vector4(80.0f, 80.0f, 0.0f));
    setCore(core);

    // Position, the life ratio below which it breaks, and firing direction. The thresholds are all
    // different, from 0.9 down to 0.2, so steady damage breaks the generators one at a time; a
    // drop from 0.95 to 0.65 breaks three at once, those at 0.9, 0.8 and 0.7.
    static const struct {
        float x, y, threshold, dx, dy;
    } gens[8] = {{130, 50, 0.3f, 1, 0},   {130, -50, 0.5f, 1, 0},  {50, -130, 0.7f, 0, -1}, {-50, -130, 0.9f, 0, -1},
                 {-130, -50, 0.8f, -1, 0}, {-130, 50, 0.6f, -1, 0}, {-50, 130, 0.4f, 0, 1},  {50, 130, 0.2f, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        generators_[i] = new Generator(gens[i].threshold, vek::vector4(gens[i].dx, gens[i].dy, 0.0f, 0.0f));
        generators_[i]->setParent(inner_);
        generators_[i]->setPosition(vek::vector4(gens[i].x, gens[i].y, 0.0f));
    }

    // Two corners per beam, lowest x, y, z first. Beams further from the centre line are longer,
    // reaching 80, 100 and 120, which gives the lattice its stepped outline.
    static const float boxes[10][6] = {
        {-120, -60, -40, 120, -40, 40}, {-120, 40, -40, 120, 60, 40},   {-100, -40, -40, 100, -20, 40},
        {-100, 20, -40, 100, 40, 40},   {-60, -120, -40, -40, 120, 40}, {40, -120, -40, 60, 120, 40},
        {-40, -100, -40, -20, 100, 40}, {20, -100, -40, 40, 100, 40},   {-80, -20, -30, 80, 20, 30},
        {-20, -80, -30, 20, 80, 30}};
    for (int i = 0; i < 10; ++i) {
        CoreParts* p = new CoreParts();
        ChildGround::joinParent(inner_, p);
        p->setGroup(group);
        p->setBox(vek::Box(vek::vector4(boxes[i][0], boxes[i][1], boxes[i][2]),
                           vek::vector4(boxes[i][3], boxes[i][4], boxes[i][5])));
        coreParts_[i] = p;
    }

    // Not in the order of the docks: shaft 0 lies along x while bit 0 starts on the y side. Equal
    // indices do not mean the same side, which is harmless as long as the natives order all four
    // together.
    static const vek::vector4 faces[4] = {vek::vector4(-1.0f, 0.0f, 0.0f, 0.0f), vek::vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                          vek::vector4(1.0f, 0.0f, 0.0f, 0.0f), vek::vector4(0.0f, -1.0f, 0.0f, 0.0f)};
    for (int i = 0; i < 4; ++i) {
        Shaft* s = new Shaft();
        ChildGround::joinParent(inner_, s);
        s->setGroup(group);
        if (s->getBar()) s->getBar()->setGroup(group);
        for (int j = 0; j < 8; ++j)
            if (Shaft::Launcher* l = s->getLauncher(j)) l->setGroup(group);
        s->setDirection(faces[i]);
        shafts_[i] = s;
    }
    for (int i = 0; i < 4; ++i) {
        bits_[i] = new Bit(i);
        bits_[i]->setParent(inner_);
    }
}

Boss::~Boss() = default;

// The first letter of a signature is not counted when arguments are read: in "tffbb" the floats
// are 1 and 2 and the flags 3 and 4. The dots in Type04 accept any type, because those two
// arguments are coordinates or flags depending on the first one.
void Boss::bindNatives() {
    ScriptVM& s = script_;
    s.bindNative("native_func", "tsi", this, &Boss::nativeFunc);
    s.bindNative("native_func2", "", this, &Boss::nativeFunc2);
    s.bindNative("SyncAppear", "", this, &Boss::syncAppear);
    s.bindNative("MediumBlock", "tff", this, &Boss::mediumBlock);
    s.bindNative("LargeBlock", "tff", this, &Boss::largeBlock);
    s.bindNative("Fighter", "tffbb", this, &Boss::fighter);
    s.bindNative("frand", "t", this, &Boss::frand);
    s.bindNative("irand", "ti", this, &Boss::irand);
    s.bindNative("Type01", "tffff", this, &Boss::type01);
    s.bindNative("Type02", "tffff", this, &Boss::type02);
    s.bindNative("Type04", "tiff..i", this, &Boss::type04);
    s.bindNative("Type05", "tffff", this, &Boss::type05);
    s.bindNative("Type09a", "tffff", this, &Boss::type09a);
    s.bindNative("RotateSpeed", "tf", this, &Boss::rotateSpeed);
    s.bindNative("BitOpen", "", this, &Boss::bitOpen);
    s.bindNative("BitClose", "", this, &Boss::bitClose);
    s.bindNative("BitSearch", "", this, &Boss::bitSearch);
    s.bindNative("BitOpenWithShaft", "", this, &Boss::bitOpenWithShaft);
    s.bindNative("BitCloseWithShaft", "", this, &Boss::bitCloseWithShaft);
    s.bindNative("BitShootLaser", "", this, &Boss::bitShootLaser);
    s.bindNative("BitFlash", "", this, &Boss::bitFlash);
    s.bindNative("ShaftFire", "", this, &Boss::shaftFire);
    s.bindNative("SyncPhase1", "", this, &Boss::syncPhase1);
    s.bindNative("SyncPhase2", "", this, &Boss::syncPhase2);
    s.bindNative("SetInvincible", "tb", this, &Boss::setInvincible);
    s.bindNative("ShowShaft", "", this, &Boss::showShaft);
    s.bindNative("GetCoreLife", "", this, &Boss::getCoreLife);
    s.bindNative("GenBeginShoot", "ti", this, &Boss::genBeginShoot);
    s.bindNative("GenEndShoot", "", this, &Boss::genEndShoot);
    s.bindNative("Escaping", "", this, &Boss::escaping);
    s.bindNative("NumAliveEngine", "", this, &Boss::numAliveEngine);
    s.bindNative("ResumeEscapeCounter", "", this, &Boss::resumeEscapeCounter);
    s.bindNative("PauseEscapeCounter", "", this, &Boss::pauseEscapeCounter);
}

void Boss::onUpdate(UpdateMessage* m) {
    BossBase::onUpdate(m);
    BasicEnemy* core = getCore();
    // Generators are checked only while the core shows damage. The loop does not stop at the first
    // break, as one heavy hit can pass several thresholds.
    if (!core || !core->isDamaged()) return;
    const float ratio = coreRatio();
    for (Generator* g : generators_)
        if (g && g->checkBreak(ratio)) broke_ = true;
}

void Boss::onKill(KillMessage* m) {
    letGoLayer(outer_, outerRetained_);
    cue_.stop();
    BossBase::onKill(m);
}

void Boss::draw() {
    Core* core = getStage2exCore();
    if (core) drawBossGauge(gaugeColour(), core->getLife(), core->getMaxLife(), core->isDamaged(), false);
}

void Boss::clearDeadParts() {
    clearDead(generators_);
    clearDead(coreParts_);
    clearDead(bits_);
    clearDead(shafts_);
    forgetDeadLayer(outer_, outerRetained_);
    if (spin_ && spin_->isDead()) spin_ = nullptr;
    if (inner_ && inner_->isDead()) inner_ = nullptr;
}

void Boss::countFrame() {
    // The spin ramps over a second to its target; the cue's pitch follows.
    const float t = std::min(static_cast<float>(rampCounter_) / 60.0f, 1.0f);
    // A straight blend from the speed at the time of the order to the new one; with start 0 and
    // target 1, frame 30 gives 0.5.
    spinSpeed_ = spinStart_ + t * (spinTarget_ - spinStart_);
    if (spin_) spin_->setRotateSpeed(spinSpeed_);
    ++rampCounter_;
    cue_.setPitch(spinSpeed_);
    // A generator break shakes the lattice for 40 frames.
    if (broke_) wobbleCounter = 0;
    broke_ = false;
    ++spinFrames;
    // Turns the counter into a single swell: d is 1 at 0, 0 at 20 and 1 again at 40, so the tilt
    // grows to 0.1 and fades out. Past 40 the min holds it at rest, which is why the counter
    // starts at 180.
    const float d = (std::cos(360.0f * std::min(static_cast<float>(wobbleCounter) * 0.025f, 1.0f) * vek::degToRad) + 1.0f) / 2.0f;
    // The tilt's direction goes round once in 240 frames, and keeps counting between shakes.
    const float a = static_cast<float>(spinFrames) / 60.0f * 90.0f;
    if (spin_) spin_->setAxis(vek::vector4(0.1f * sinDeg(a) * (1.0f - d), 0.1f * std::cos(a * vek::degToRad) * (1.0f - d), 1.0f, 0.0f));
    ++wobbleCounter;
}

// Exact types only, so a class derived from Bit would need its own entry here.
bool Boss::keepsEnemy(GameObject* o) { return isExactly<Bit>(o) || isExactly<Bit::JetEngine>(o); }

// The sense is the reverse of keepsEnemy: false spares the object. Lattice beams and bit parts are
// spared; shafts and their bars are not listed.
bool Boss::clearsGround(GameObject* o) { return !isExactly<CoreParts>(o) && !isExactly<Bit::Parts>(o); }

// Gives 0 when the core is gone or its maximum is 0, which avoids the division; the script reads
// this as no life left.
float Boss::coreRatio() {
    Core* core = getStage2exCore();
    return core && core->getMaxLife() != 0.0f ? core->getLife() / core->getMaxLife() : 0.0f;
}

// Slides in from the right over 300 frames, slowing down, while the turn about y goes from 90
// degrees to 0 in the first half. At frame 150 the boss is at about 146 of its 500 units and
// already faces front.
void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    const float t = std::min(static_cast<float>(f) / 300.0f, 1.0f);
    if (outer_) {
        outer_->setRotate(std::max(0.0f, (1.0f - 2.0f * t) * 90.0f));
        const float out = (1.0f - sinDeg(90.0f * t)) * 500.0f;
        outer_->setPosition(vek::vector4(out, 0.0f, out * 0.05f));
    }
    if (f == 300) {
        // The core becomes vulnerable only now, at the moment phase 1 begins.
        if (IBossCore* c = getCoreRules()) c->setCoreInvincible(false);
        setState(&Boss::statePhase1);
        setStateFrame(0);
    }
}

// Watches only for the change at 55 percent life; the attacks come from the script, which asks
// through SyncPhase1 and SyncPhase2. By then the generators with thresholds from 0.9 to 0.6 have
// been passed.
void Boss::statePhase1() {
    Core* core = getStage2exCore();
    if (core && core->getLife() <= 0.55f * core->getMaxLife()) {
        setState(&Boss::statePhase2);
        setStateFrame(0);
    }
}

void Boss::statePhase2() {}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        beginDestroyed(600);
        for (Bit* b : bits_)
            if (b) b->explode();
    }
    if (spin_) {
        // Drawn into locals because C++ does not fix the order in which function arguments are
        // evaluated, and the order of draws has to stay the same.
        const float r1 = gameRandom(), r2 = gameRandom(), r3 = gameRandom();
        const vek::vector4& a = spin_->getAxis();
        spin_->setAxis(vek::vector4(a.x + 0.01f * r1, a.y + 0.01f * r2, a.z + 0.01f * r3, 0.0f));
    }
    // Scatters the blasts round multiples of 40. A draw of 0.9 gives k = -4, so frame 36
    // qualifies; as k is drawn anew each frame, one multiple may bring several blasts or none.
    const int32_t k = static_cast<int32_t>(-5.0f * gameRandom());
    if ((f - k) % 40 == 0) {
        const float r5 = gameRandom(), r6 = gameRandom();
        const vek::vector4& p = getPosition();
        const vek::vector4 at(p.x + 100.0f * r5, p.y + 100.0f * r6, 0.0f);
        explodeParticles(10, at, 1.5f);
        createSmallImpact(at);
    }
    if (inner_) {
        // The drift is meant in world space, so it goes through the parent's inverse matrix;
        // otherwise it would turn with the spin. w = 0 keeps the translation out.
        const vek::vector4 d =
            vek::matrix44::transform(inner_->getParentInverseMatrix(), vek::vector4(0.2f, -0.15f, -0.2f, 0.0f));
        const vek::vector4 r = inner_->getRelativePosition();
        inner_->setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z));
    }
    destroyedGlow(f);
    if (f == numbers_.destroyedEnd) {
        // The layer goes first, while the boss still holds it, and the boss itself last.
        destroyPart(outer_, 1);
        killSelf();
    }
}

void Boss::stateEscape() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        beginEscape();
        // escapeMove is given the start and the frame, so the start is stored once before the
        // first move.
        if (outer_) escapeStart_ = outer_->getRelativePosition();
        for (Generator* g : generators_)
            if (g) g->setFireInterval(-1);
    }
    if (outer_) escapeMove(f, outer_, escapeStart_, xAxis(outer_));
    if (f == numbers_.escapeEnd) {
        killPart(outer_);
        killSelf();
    }
}

// ---- natives

namespace {
void launch(MediumBlock* b, const vek::vector4& p, float scale, float accel) {
    b->setPosition(p);
    // Draws are taken one by one to fix their order, the first going to y. At scale 1 the x speed
    // is -0.5 for a draw of 0 and 1.5 for a draw of 1, so blocks tend to the right, and the
    // acceleration adds to that.
    const float r1 = gameRandom();
    const float r2 = gameRandom();
    b->setVel(vek::vector4((2.0f * r2 - 0.5f) * scale, (2.0f * r1 - 1.0f) * scale, 0.0f, 0.0f));
    b->setAccel(vek::vector4(accel, 0.0f, 0.0f, 0.0f));
}
} // namespace

// As Lua expects of C functions, each native returns how many results it has pushed: 0 for plain
// orders, 1 for queries.
int Boss::nativeFunc(lua_State* L) {
    ScriptVM::dumpStack(L);
    return 0;
}

int Boss::nativeFunc2(lua_State* L) {
    lua_pushinteger(L, getSerial());
    return 1;
}

// True throughout the entry and for the first 180 frames of a later state as well, since the state
// frame restarts at 0 with each phase.
int Boss::syncAppear(lua_State* L) {
    lua_pushboolean(L, getStateFrame() <= 180 || inEntry());
    return 1;
}

int Boss::mediumBlock(lua_State* L) {
    launch(new MediumBlock(), pointArg(L, 1), 1.0f, 0.02f);
    return 0;
}

int Boss::largeBlock(lua_State* L) {
    launch(new LargeBlock(), pointArg(L, 1), 0.8f, 0.012f);
    return 0;
}

int Boss::fighter(lua_State* L) {
    Fighter* f = new Fighter(RefPtr<IControler>(new Fighter_Turn(0, ScriptVM::boolArg(L, 3), ScriptVM::boolArg(L, 4))));
    f->setPosition(pointArg(L, 1));
    return 0;
}

int Boss::frand(lua_State* L) {
    lua_pushnumber(L, gameRandom());
    return 1;
}

int Boss::irand(lua_State* L) {
    const float r = gameRandom();
    // Truncates toward zero: a draw of 0.7 with argument 5 gives 3. The clamp on the next line
    // keeps the float inside the 64-bit range, where the cast is defined.
    const float v = std::trunc(r * static_cast<float>(ScriptVM::integerArg(L, 1)));
    lua_pushinteger(L, static_cast<lua_Integer>(std::max(-4.0e18f, std::min(4.0e18f, v))));
    return 1;
}

int Boss::type01(lua_State* L) {
    throwBlock(new MediumBlock(), pointArg(L, 1), pointArg(L, 3));
    return 0;
}

int Boss::type02(lua_State* L) {
    throwBlock(new LargeBlock(), pointArg(L, 1), pointArg(L, 3));
    return 0;
}

// The first argument chooses how 4 and 5 are read: as a direction for a straight flight when it is
// 1, otherwise as mirror flags for a turning one, whose path is argument 6.
int Boss::type04(lua_State* L) {
    const int64_t kind = ScriptVM::integerArg(L, 1);
    Fighter* f;
    if (kind == 1) {
        f = new Fighter(RefPtr<IControler>(new Fighter_Straight(2.0f, false)));
        f->setDirection(pointArg(L, 4));
    } else {
        const int64_t path = ScriptVM::integerArg(L, 6);
        f = new Fighter(RefPtr<IControler>(
            new Fighter_Turn(path == 1 ? 1 : 0, ScriptVM::boolArg(L, 4), ScriptVM::boolArg(L, 5))));
        f->setDirection(vek::vector4(-999.0f, -999.0f, 0.0f, 0.0f));
    }
    f->setPosition(pointArg(L, 2));
    return 0;
}

int Boss::type05(lua_State* L) {
    Shell* s = new Shell(RefPtr<IControler>(new Shell_Blaster(3)));
    s->setBound(vek::Box(vek::vector4(-600.0f, -1000.0f, -1000.0f), vek::vector4(1500.0f, 1000.0f, 1000.0f)));
    s->setPosition(pointArg(L, 1));
    s->setDirection(pointArg(L, 3));
    return 0;
}

int Boss::type09a(lua_State* L) {
    Egg* e = new Egg(RefPtr<IControler>(new Egg_Missile(true)));
    e->setPosition(pointArg(L, 1));
    e->setDirection(pointArg(L, 3));
    return 0;
}

int Boss::rotateSpeed(lua_State* L) {
    const float seconds = ScriptVM::numberArg(L, 1);
    // The argument is seconds per turn at 60 frames a second: 6 gives 360 / 360 = 1 degree per
    // frame. Zero or less stops the spin.
    spinTarget_ = seconds > 0.0f ? 360.0f / (seconds * 60.0f) : 0.0f;
    // Starting from the current speed lets an order arrive in the middle of a ramp without a jump.
    spinStart_ = spinSpeed_;
    rampCounter_ = 0;
    return 0;
}

int Boss::bitOpen(lua_State*) {
    for (Bit* b : bits_)
        if (b) b->open();
    return 0;
}

int Boss::bitClose(lua_State*) {
    for (Bit* b : bits_)
        if (b) b->close();
    return 0;
}

int Boss::bitSearch(lua_State*) {
    for (Bit* b : bits_)
        if (b) b->search();
    return 0;
}

// Bits and shafts are started in one call so that their 12-frame moves run side by side.
int Boss::bitOpenWithShaft(lua_State*) {
    for (int i = 0; i < 4; ++i) {
        if (bits_[i]) bits_[i]->openWithShaft();
        if (shafts_[i]) shafts_[i]->extend();
    }
    return 0;
}

int Boss::bitCloseWithShaft(lua_State*) {
    for (int i = 0; i < 4; ++i) {
        if (bits_[i]) bits_[i]->closeWithShaft();
        if (shafts_[i]) shafts_[i]->retract();
    }
    return 0;
}

int Boss::bitShootLaser(lua_State*) {
    for (Bit* b : bits_)
        if (b) b->shootLaser();
    return 0;
}

int Boss::bitFlash(lua_State*) {
    for (Bit* b : bits_)
        if (b) b->flash();
    return 0;
}

int Boss::shaftFire(lua_State*) {
    for (Shaft* s : shafts_)
        if (s) s->fire();
    return 0;
}

int Boss::syncPhase1(lua_State* L) {
    lua_pushboolean(L, inPhase1());
    return 1;
}

int Boss::syncPhase2(lua_State* L) {
    lua_pushboolean(L, inPhase2());
    return 1;
}

int Boss::setInvincible(lua_State* L) {
    if (IBossCore* c = getCoreRules()) c->setCoreInvincible(ScriptVM::boolArg(L, 1));
    return 0;
}

// Bars are hidden and without collision from construction, so an extended shaft hurts nobody until
// this has been called.
int Boss::showShaft(lua_State*) {
    for (Shaft* s : shafts_)
        if (s) s->showBar();
    return 0;
}

int Boss::getCoreLife(lua_State* L) {
    lua_pushnumber(L, coreRatio());
    return 1;
}

int Boss::genBeginShoot(lua_State* L) {
    const int64_t n = ScriptVM::integerArg(L, 1);
    // Clamped before narrowing, so a huge value becomes the largest interval and does not wrap to
    // a negative one. Both 0 and -1 leave the generators silent.
    const int32_t frames = static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(INT32_MAX, n)));
    for (Generator* g : generators_)
        if (g && !g->isBroken()) g->setFireInterval(frames);
    return 0;
}

int Boss::genEndShoot(lua_State*) {
    // Unlike GenBeginShoot this includes broken generators, so one that broke while firing is
    // silenced too.
    for (Generator* g : generators_)
        if (g) g->setFireInterval(-1);
    return 0;
}

int Boss::escaping(lua_State* L) {
    lua_pushboolean(L, inEscapeState());
    return 1;
}

// Counts engines with hits left, not objects: a burnt-out engine still exists and is drawn as a
// hulk but is not counted. Hidden engines of docked bits do count.
int Boss::numAliveEngine(lua_State* L) {
    lua_Integer n = 0;
    for (Bit* b : bits_)
        if (b)
            if (Bit::JetEngine* e = b->getEngine()) n += e->getHits() > 0 ? 1 : 0;
    lua_pushinteger(L, n);
    return 1;
}

int Boss::resumeEscapeCounter(lua_State*) {
    escapeRuns_ = true;
    return 0;
}

// Only the flag changes; no count is reset by pausing or resuming.
int Boss::pauseEscapeCounter(lua_State*) {
    escapeRuns_ = false;
    return 0;
}

GameObject* createBoss() { return new Boss(); }

} // namespace stage2ex
} // namespace strivalon
