/*
 * Runs the stage 5 boss: a core cube framed by twelve edge parts, hung from a layer that the
 * states raise and lower. The states go from entry through phases 1, 2 and 3, with a short move
 * between phases; falling core life ends phases 1 and 2, and separate states play the defeat and
 * the escape. Spawns are timed by the state frame, which restarts when one of these states hands
 * over to the next. Pendulums, laser bars and red rays that hit the core or an edge part are used
 * up and hurt the core.
 */
#include "game/bosses/stage5.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "game/bosses/bosses.h"
#include "game/enemies/aim.h"
#include "game/enemies/blocks.h"
#include "game/enemies/common.h"
#include "game/enemies/egg.h"
#include "game/enemies/fighter.h"
#include "game/enemies/laseramp.h"
#include "game/enemies/laserturret.h"
#include "game/enemies/shell.h"
#include "game/enemies/zab.h"
#include "game/frame/app/app.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/resource/resource.h"
#include "game/objects/boss_scenery.h"
#include "game/objects/objectarrays.h"

namespace strivalon {
namespace stage5 {

namespace {

vek::vector4 at(float x, float y, float z = 0.0f) { return vek::vector4(x, y, z, 1.0f); }
vek::vector4 along(float x, float y, float z = 0.0f) { return vek::vector4(x, y, z, 0.0f); }

// Closes the share `rate` of the remaining gap, so the value nears the target without a fixed
// arrival time. A threshold tested against the result must lie short of the target.
float toward(float c, float target, float rate) { return c + (target - c) * rate; }
// Stretches a draw about zero: 0 gives -1, 0.5 gives 0 and 1 gives 1.
float signedRandom() { return 2.0f * gameRandom() - 1.0f; }

// Frame n of a 1 - cos eased move over `span` frames.
float cosineStep(int32_t n, float span) {
    // The terms cancel in pairs, so the steps for n = 1 to span add up to the whole ease. A caller
    // that skips a frame or starts at another n ends up off its mark.
    return cosineEase(static_cast<float>(n) / span) - cosineEase(static_cast<float>(n - 1) / span);
}

// The material is GL state that outlives the call. The draw methods here therefore set the diffuse
// colour back to 0.8 grey when they are done.
void material(GLenum which, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, which, c);
}

// A missing app, missing resources or a texture that throws on loading leaves the object without
// this texture, and its construction goes on.
void setRayTexture(PolyLine<Ground>* o) {
    App* app = getApp();
    if (Resource* r = app ? app->getResource() : nullptr) {
        try {
            o->setTexture(r->getTexture("rray.png"));
        } catch (const std::exception&) {
        }
    }
}

// What is knocked into the core or an edge part: the thrown object goes,
// the part hit takes the damage (an edge part passes it on).
void hitByThrown(GameObject* self, CollideMessage* m) {
    // Fractions are tested first and are removed without damage. A RedRayWithBox counts as a
    // RedRay here, because the cast accepts derived classes. Anything not listed is left alone.
    GameObject* o = m->from;
    IThreadSpecificMethod* t = self->getThreadSpecificMethod();
    if (!o || !t) return;
    float amount = 0.0f;
    if (isFraction(o)) amount = 0.0f;
    else if (dynamic_cast<RedRay*>(o)) amount = 20.0f;
    else if (dynamic_cast<Pendulum*>(o)) amount = 250.0f;
    else if (dynamic_cast<LaserBar*>(o)) amount = 200.0f;
    else return;
    t->destroy(self, o, 0);
    if (amount > 0.0f) t->damage(o, self, amount, nullptr);
}

// A slot whose object is gone waits `again` frames; an empty slot counts
// down and fills itself once its count falls below 1.
template <class T, class Make>
void refill(T*& slot, int32_t& countdown, int32_t again, Make make) {
    // The call that notices the death already counts down once. With again = 20 it leaves 19, and
    // the 20th call, counting this one, makes the new object.
    if (slot && slot->isDead()) {
        slot = nullptr;
        countdown = again;
    }
    if (!slot && --countdown < 1) slot = make();
}

// Takes the pointer by reference so that a dead object is also forgotten by its owner.
template <class T>
bool alive(T*& p) {
    if (p && p->isDead()) p = nullptr;
    return p != nullptr;
}

} // namespace

// ---- Core

Boss::Core::Core() : BossCore(BossId::Stage5) {
    setBox(vek::Box(vek::vector4(40.0f, 40.0f, 40.0f)));
    setSpinSpeed(0.5f);
    // Stays off until onUpdate has faded the core in, so nothing collides with a core that is
    // still faint.
    setCollisionEnabled(false);
}

// Opacity creeps toward 0.8 and collision starts above 0.7; a start from 0 would take about 415
// updates. Raising the threshold to 0.8 or more would leave the core without collision. The shade
// heads for 0.5 while life remains and fades to 0 once it is spent.
void Boss::Core::onUpdate(UpdateMessage* m) {
    BossCore::onUpdate(m);
    opacity_ = toward(opacity_, 0.8f, 0.005f);
    if (opacity_ > 0.7f) setCollisionEnabled(true);
    shade_ = getLife() > 0.0f ? toward(shade_, 0.5f, 0.003f) : toward(shade_, 0.0f, 0.005f);
}

// While the damaged state lasts, the base class draws without the blue tint and the fade set here.
void Boss::Core::draw() {
    if (isDamaged()) {
        BossCore::draw();
        return;
    }
    material(GL_DIFFUSE, 0.3f, 0.3f, 1.0f, opacity_);
    BossCore::draw();
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
}

void Boss::Core::onDamage(DamageMessage* m) {
    if (isAnyBeam(m->source)) return;
    BossCore::onDamage(m);
}

void Boss::Core::onCollide(CollideMessage* m) { hitByThrown(this, m); }

// ---- CoreParts

Boss::CoreParts::CoreParts() {
    // This life is not what wears down: onDamage hands hits to the core and does not call the base
    // class.
    setLife(9999.0f);
    setCollisionEnabled(false);
}

// Looks the parent up afresh on each call and gives null once the core is dead or the parent is
// something else, so callers must test the result.
Boss::Core* Boss::CoreParts::core() {
    Core* c = dynamic_cast<Core*>(getParent());
    return c && !c->isDead() ? c : nullptr;
}

// Collision follows the core's fade, so the edges become solid at the same opacity threshold as
// the core.
void Boss::CoreParts::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    Core* c = core();
    if (c && c->getOpacity() > 0.7f) setCollisionEnabled(true);
}

// Opacity and glow come from the core, so the frame fades in and flashes with it. The emission is
// put back to black so that later drawing does not glow.
void Boss::CoreParts::draw() {
    Core* c = core();
    if (!c) return;
    material(GL_DIFFUSE, 0.8f, 0.8f, 1.0f, c->getOpacity());
    setEmission(c->getGlowColor());
    ChildEnemy::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
}

// Beams are dropped here too, before anything is passed on. The rest reaches the core at nine
// tenths: a laser bar's 200 arrives as 180, a pendulum's 250 as 225.
void Boss::CoreParts::onDamage(DamageMessage* m) {
    if (isAnyBeam(m->source)) return;
    Core* c = core();
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (c && t) t->damage(m->from, c, 0.9f * m->amount, this);
}

void Boss::CoreParts::onCollide(CollideMessage* m) { hitByThrown(this, m); }

// ---- Boss

Pendulum* Boss::pendulums_[2] = {};
// These statics outlive a boss. The constructor clears them, and phases 1 and 3 load their slots'
// first waiting times on frame 1.
int32_t Boss::pendulumCountdown_[2] = {};
WeakIterator* Boss::iterators_[2] = {};
int32_t Boss::iteratorCountdown_[2] = {};
float Boss::redRayAccumulator_ = 0.0f;
int32_t Boss::redRayCount_ = 0;
int32_t Boss::groundGroup_ = 0;

// A function static, because the colour is passed to the BossBase constructor before any member of
// Boss exists.
vek::vector4& Boss::gaugeColour() {
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

Boss::Boss() : BossBase(BossId::Stage5, gaugeColour()) {
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    setState(&Boss::stateEntry);
    // A replay of a later play must see what the first one saw.
    for (int i = 0; i < 2; ++i) {
        pendulums_[i] = nullptr;
        pendulumCountdown_[i] = 0;
        iterators_[i] = nullptr;
        iteratorCountdown_[i] = 0;
    }
    redRayAccumulator_ = 0.0f;
    redRayCount_ = 0;
    groundGroup_ = 0;

    top_ = new Layer();
    // The boss holds its own reference to the layer. The flag travels with the pointer to
    // letGoLayer and forgetDeadLayer, so keep the two in step.
    top_->retain();
    topRetained_ = true;
    top_->setPosition(at(0.0f, -140.0f));

    Core* core = new Core();
    core->setParent(top_);
    core->setPosition(at(0.0f, 0.0f));
    setCore(core);
    core->setCoreInvincible(false);

    // Along the twelve edges of a cube: -45..45 on one axis, 45..70 out on the other two.
    int n = 0;
    // Three axes times four sign pairs give the twelve edges. The two bits of s pick the side on
    // the two axes across the edge, and k moves on for those axes alone. For axis 0 and s = 1, x
    // spans -45 to 45, y is -70 to -45 and z is 45 to 70.
    for (int axis = 0; axis < 3; ++axis) {
        for (int s = 0; s < 4; ++s) {
            float lo[3], hi[3];
            int k = 0;
            for (int a = 0; a < 3; ++a) {
                if (a == axis) {
                    lo[a] = -45.0f;
                    hi[a] = 45.0f;
                    continue;
                }
                const bool up = ((s >> k++) & 1) == 0;
                lo[a] = up ? 45.0f : -70.0f;
                hi[a] = up ? 70.0f : -45.0f;
            }
            CoreParts* p = new CoreParts();
            ChildEnemy::joinParent(core, p);
            p->setBox(vek::Box(at(lo[0], lo[1], lo[2]), at(hi[0], hi[1], hi[2])));
            // Every part sits at the core's centre; its offset lies in the box set above.
            p->setPosition(at(0.0f, 0.0f));
            parts_[n++] = p;
        }
    }
}

// The layer is let go before the base class handles the kill.
void Boss::onKill(KillMessage* m) {
    letGoLayer(top_, topRetained_);
    BossBase::onKill(m);
}

// The moves between phases, the defeat and the escape all give -1.
int32_t Boss::getPhase() const {
    if (inEntry()) return 0;
    if (inState(&Boss::statePhase1)) return 1;
    if (inState(&Boss::statePhase2)) return 2;
    if (inState(&Boss::statePhase3)) return 3;
    return -1;
}

void Boss::clearDeadParts() {
    clearDead(parts_);
    forgetDeadLayer(top_, topRetained_);
}

// The escape timer stands still while the core is invincible, as in the two moves between phases,
// and once its life is gone.
bool Boss::escapeCountdownRuns() {
    BasicEnemy* c = getCore();
    IBossCore* rules = getCoreRules();
    return c && c->getLife() > 0.0f && rules && !rules->isCoreInvincible();
}

void Boss::perFrame() {
    BasicEnemy* c = getCore();
    if (!scenery || !c) return;
    const float l = c->getLife(), m = getMaxLife();
    // Shifts the scenery's tint with the core's life: full life gives (1, 1, 2.2), half gives
    // (1.5, 1, 1.6) and none gives (2, 1, 1).
    scenery->baseColor = vek::vector4(1.0f + std::fabs(l - m) / m, 1.0f, 1.0f + 1.2f * l / m, 1.0f);
}

bool Boss::keepsEnemy(GameObject* o) { return dynamic_cast<CoreParts*>(o) != nullptr; }

// Works from the layer's present place, so a state's steps add up over its frames and combine with
// anything else that moves the layer.
void Boss::moveTop(float dy) {
    if (!top_) return;
    const vek::vector4 r = top_->getRelativePosition();
    top_->setPosition(at(r.x, r.y + dy, r.z));
}

// The two draws are stored in variables first because C++ does not fix the order in which
// arguments are evaluated, and a replay needs the same sequence. For draws from 0 to 1 the block
// starts with x speed -1 to 1 and y speed -2 to 0, then falls faster.
void Boss::throwBlock(strivalon::MediumBlock* b, float x, float y, float life, float spin) {
    b->setBound(vek::Box(at(-600.0f, -1000.0f, -1000.0f), at(1500.0f, 1000.0f, 1000.0f)));
    b->setPosition(at(x, y));
    const float r1 = gameRandom();
    const float r2 = gameRandom();
    b->setVel(along(2.0f * r1 - 1.0f, (2.0f * r2 - 1.0f) - 1.0f));
    b->setAccel(along(0.0f, -0.02f));
    b->setAxis(randomAxis());
    b->setLife(life);
    b->setRotateSpeed(spin);
}

// The goal is taken from where the core is at launch. Without a core nothing is made.
void Boss::fireRedRays(const vek::vector4& from) {
    BasicEnemy* c = getCore();
    if (!c) return;
    RedRayBitWithBox* b = new RedRayBitWithBox(c);
    b->setPosition(from);
    b->destination = c->getPosition();
    b->travel = 150;
}

void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    // The layer rests for 180 frames, then f - 180 runs from 1 to 180 and lifts it by 340, from
    // -140 to 200.
    if (f >= 181 && f <= 360) moveTop(340.0f * cosineStep(f - 180, 180.0f));
    if (f == 360) {
        if (IGame* g = getGame()) g->setCameraRange(50.0f, 50.0f, -50.0f, -50.0f);
        setState(&Boss::statePhase1);
        // Starting from 0 makes the next state see frame 1 first, which its one-time setup depends
        // on.
        setStateFrame(0);
    }
}

void Boss::statePhase1() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        pendulums_[0] = pendulums_[1] = nullptr;
        // refill counts down from this same frame, so the first pendulum appears on frame 300 and
        // the second on frame 320.
        pendulumCountdown_[0] = 300;
        pendulumCountdown_[1] = 320;
    }
    static const struct { vek::vector4 place, aim; int32_t again; } slots[2] = {
        {at(80.0f, 150.0f), along(1.0f, -1.0f), 20}, {at(-80.0f, 150.0f), along(-1.0f, -1.0f), 40}};
    for (int i = 0; i < 2; ++i) {
        refill(pendulums_[i], pendulumCountdown_[i], slots[i].again, [&] {
            Pendulum* p = new Pendulum();
            // The position must be set before the target, since setTarget measures its path from
            // the current position. The first slot goes from (80, 150) to about (292, -62), the
            // second mirrors it.
            p->setPosition(slots[i].place);
            p->setTarget(slots[i].place + slots[i].aim.normalized() * 300.0f);
            return p;
        });
    }

    // The three tables are read side by side, and the index also picks the enemy: 0 to 7 fighters,
    // 8 to 11 shells, 12 and 13 eggs. Inserting an entry shifts those ranges.
    static const int32_t times[14] = {300, 330, 360, 390, 600, 630, 660, 690, 1000, 1030, 1180, 1210, 1360, 1390};
    static const float xs[14] = {70, 150, 230, 310, -70, -150, -230, -310, 50, -50, 150, -150, 250, -250};
    static const float ys[14] = {-400, -400, -350, -350, -400, -400, -350, -350, -430, -430, -415, -415, -430, -430};
    // Held at 0 for the first 300 frames, then cycling every 1700. The entry at 300 therefore
    // fires on frame 600 and again on frame 2300. A time of 1700 or more would not be reached.
    const int32_t t = std::max(f - 300, 0) % 1700;
    for (int i = 0; i < 14; ++i) {
        if (t != times[i]) continue;
        const vek::vector4 up = along(0.0f, 1.0f);
        HaveDirection<Enemy>* e;
        if (i < 8) e = new Fighter(RefPtr<IControler>(new Fighter_Rush(200.0f, false)));
        else if (i < 10) e = new Shell(RefPtr<IControler>(new Shell_BurstMissile(200.0f, false)));
        else if (i < 12) e = new Shell(RefPtr<IControler>(new Shell_GravityMissile(200.0f, false)));
        else e = new Egg(RefPtr<IControler>(new Egg_Laser()));
        e->setPosition(at(xs[i], ys[i]));
        e->setDirection(up);
    }

    if (f % 120 == 0) {
        const float r = gameRandom();
        const float r2 = gameRandom();
        const float x = (2.0f * r2 - 1.0f) * 250.0f, y = (2.0f * r - 1.0f) * 50.0f + 450.0f;
        throwBlock(new LargeBlock(), x, y, 80.0f, 1.5f);
    }
    if (f % 80 == 0) {
        const float r = gameRandom();
        const float r2 = gameRandom();
        const float x = (2.0f * r2 - 1.0f) * 300.0f, y = (2.0f * r - 1.0f) * 50.0f + 450.0f;
        throwBlock(new MediumBlock(), x, y, 40.0f, 2.0f);
    }

    BasicEnemy* c = getCore();
    // Below 66% of full life the phase ends. The core is made invincible for the move, which also
    // stops the escape timer.
    if (c && c->getLife() < 0.66f * getMaxLife()) {
        setStateFrame(0);
        getCoreRules()->setCoreInvincible(true);
        setState(&Boss::stateMove1);
    }
}

void Boss::stateMove1() {
    const int32_t f = getStateFrame();
    // Lowers the layer by 50 over 360 frames; stateMove2 raises it by the same amount.
    if (f <= 360) moveTop(-50.0f * cosineStep(f, 360.0f));
    if (f == 360) {
        if (IBossCore* r = getCoreRules()) r->setCoreInvincible(false);
        setDrift(0.0f, 0.02f, 0.0f);
        setState(&Boss::statePhase2);
        setStateFrame(0);
    }
}

void Boss::statePhase2() {
    const int32_t f = getStateFrame();
    // One new group per phase, shared by all the moving grounds made below.
    if (f == 1) groundGroup_ = Solid::newGroup();
    // Captures nothing: groundGroup_ is static, so the lambda needs no boss.
    auto moveGround = [](const vek::vector4& p, float vy) {
        MoveGround* g = new MoveGround();
        g->setBox(vek::Box(at(-30.0f, -100.0f, -30.0f), at(30.0f, 100.0f, 30.0f)));
        g->setBound(vek::Box(vek::vector4(1000.0f, 600.0f, 1000.0f)));
        g->setGroup(groundGroup_);
        g->setPosition(p);
        g->setVel(along(0.0f, vy));
        return g;
    };
    if (f % 40 == 29) {
        static const float bases[6] = {330.0f, -330.0f, 380.0f, -380.0f, 420.0f, -420.0f};
        for (float b : bases) {
            const float x = b + signedRandom() * 40.0f;
            const float y = 500.0f + signedRandom() * 50.0f;
            const float z = signedRandom() * 20.0f;
            // Columns farther out fall faster: at x = 330 the speed is -2.7, at x = 420 it is
            // -3.3.
            moveGround(at(x, y, z), -0.5f - std::fabs(x) * 0.006666667f);
        }
    }
    // The first one comes on frame 720, on the right, and the next on frame 1080, on the left.
    if (f > 360 && f % 360 == 0) {
        const bool even = (f / 360) % 2 == 0;
        const float x = signedRandom() * 10.0f + (even ? 260.0f : -260.0f);
        const float y = signedRandom() * 50.0f + 450.0f;
        const float z = signedRandom() * 20.0f;
        MoveGround* g = moveGround(at(x, y, z), -1.5f);
        LaserTurret* turret = new LaserTurret(RefPtr<IControler>(new LaserTurret_Normal(0)));
        ChildGround::joinParent(g, turret);
        // Set after joining, so the place is relative to the ground. At x = -30 or 30 the turret
        // sits on the side that faces the middle and fires inward.
        turret->setPosition(even ? at(-30.0f, 20.0f) : at(30.0f, -10.0f));
        turret->setDirection(along(even ? -1.0f : 1.0f, 0.0f));
    }
    BasicEnemy* c = getCore();
    if (f % 160 == 0 && c) {
        LaserBar* bar = new LaserBar();
        bar->setPosition(c->getPosition());
        bar->setGroup(c->getGroup());
        const float r = gameRandom();
        const float r2 = gameRandom();
        bar->launch(along((2.0f * r2 - 1.0f) * 150.0f, (2.0f * r - 1.0f) * 10.0f));
    }
    if (f % 70 == 0) {
        const vek::vector4 up = along(0.0f, 1.0f);
        // Frame 70 brings a row of four and frame 140 a row of three, placed between the lanes of
        // the row before.
        if ((f / 70) % 2 == 0) {
            for (float x : {-150.0f, 0.0f, 150.0f}) createStraightZab(at(x, -350.0f), up);
        } else {
            for (float x : {-180.0f, -60.0f, 60.0f, 180.0f}) createStraightZab(at(x, -350.0f), up);
        }
    }
    if (c && c->getLife() < 0.3f * getMaxLife()) {
        setStateFrame(0);
        getCoreRules()->setCoreInvincible(true);
        if (IThreadSpecificMethod* t = messenger()) {
            ObjectIterator& it = t->getAllObjects();
            // The objects are gathered first and destroyed after the walk, so that destroying them
            // cannot disturb the iteration. The iterator is obtained by reference and is rewound
            // before that.
            std::vector<GameObject*> doomed;
            while (it.hasNext()) {
                GameObject* o = it.next();
                if (!o->isDead() && (dynamic_cast<LaserBar*>(o) || dynamic_cast<LaserTurret*>(o))) doomed.push_back(o);
            }
            it.reset();
            for (GameObject* o : doomed) t->destroy(nullptr, o, 1);
        }
        setState(&Boss::stateMove2);
    }
}

void Boss::stateMove2() {
    const int32_t f = getStateFrame();
    if (f <= 360) moveTop(50.0f * cosineStep(f, 360.0f));
    if (f == 360) {
        if (IBossCore* r = getCoreRules()) r->setCoreInvincible(false);
        // Ends the drift that stateMove1 switched on for phase 2.
        setDrift(0.0f, 0.0f, 0.0f);
        setState(&Boss::statePhase3);
        setStateFrame(0);
    }
}

void Boss::statePhase3() {
    const int32_t f = getStateFrame();
    BasicEnemy* c = getCore();
    if (f == 1) {
        iterators_[0] = iterators_[1] = nullptr;
        // The first arrives on frame 120, the second on frame 360; a lost one is replaced after 90
        // frames.
        iteratorCountdown_[0] = 120;
        iteratorCountdown_[1] = 360;
    }
    static const struct { vek::vector4 place, facing; } slots[2] = {{at(120.0f, 30.0f), along(-1.0f, 0.0f)},
                                                                     {at(-120.0f, 30.0f), along(1.0f, 0.0f)}};
    for (int i = 0; i < 2; ++i) {
        refill(iterators_[i], iteratorCountdown_[i], 90, [&] {
            WeakIterator* w = new WeakIterator(RefPtr<IControler>(new WeakIterator_Defense()));
            // Starts 500 behind its place, seen along its facing: the first at (620, 30) looking
            // left, the second at (-620, 30) looking right.
            w->setPosition(slots[i].place - slots[i].facing * 500.0f);
            w->setDirection(slots[i].facing);
            if (c) w->setGroup(c->getGroup());
            if (i == 1) w->reverseRotation();
            return w;
        });
    }

    // The gain per frame grows from about 1 to 2, reached at frame 1500, so the gap between
    // volleys shrinks toward 75 frames. The first comes on frame 144, when the sum is about 151.
    // Subtracting 150 instead of clearing keeps the remainder for the next volley.
    redRayAccumulator_ += 1.0f + std::min(static_cast<float>(f) * 0.00066666666f, 1.0f);
    if (redRayAccumulator_ >= 150.0f) {
        redRayAccumulator_ -= 150.0f;
        const int32_t n = redRayCount_++;
        fireRedRays(n % 2 == 0 ? at(-250.0f, 150.0f) : at(250.0f, 150.0f));
    }

    if (f % 300 == 0 && c) {
        for (int i = 0; i < 3; ++i) {
            const float r = gameRandom();
            const float r2 = gameRandom();
            // The first draw sets a distance of 150 to 200 from the aim point, the second an angle
            // within a half circle.
            const vek::vector4 p = aimPoint(c->getPosition()) + turnAboutZ(along(50.0f * r + 150.0f, 0.0f), 180.0f * r2);
            Zab* z = createRushZab(p, false);
            z->setGroup(c->getGroup());
        }
    }
}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        beginDestroyed(480);
        if (IGame* g = getGame()) g->setCameraRange(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Sinks by 340 over 480 frames, as far as the entry rose. The core is destroyed on the last
    // frame, just before the boss ends itself.
    if (f <= 480) moveTop(-340.0f * cosineStep(f, 480.0f));
    destroyedGlow(f);
    if (f == 480) {
        if (scenery) scenery->startCollapse();
        destroyPart(getCore(), 0);
        killSelf();
    }
}

void Boss::stateEscape() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        beginEscape();
        if (top_) escapeStart_ = top_->getRelativePosition();
    }
    if (top_ && f > 60) {
        // The place is worked out from the stored start, not added up. The layer waits 60 frames,
        // then speeds away along its own up axis: 100 at frame 150, 400 at frame 240.
        const float t = std::min(static_cast<float>(f - 60) / 180.0f, 1.0f);
        const vek::vector4 axis = transformDirection(top_->getMatrix(), along(0.0f, 1.0f));
        top_->setPosition(escapeStart_ + axis * (400.0f * t * t));
    }
    if (f == 240) {
        killPart(top_);
        killSelf();
    }
}

// ---- Pendulum

Pendulum::Pendulum() {
    setBox(vek::Box(vek::vector4(25.0f, 25.0f, 25.0f)));
    setRayTexture(this);
    setSpinSpeed(3.0f);
    setCollisionEnabled(false);
}

// Restarts the count and sets the travel time from the distance. A swing of 300 takes 60 frames;
// the opening move over the same distance takes 90.
void Pendulum::setTarget(const vek::vector4& target) {
    offset_ = target - getPosition();
    offset_.w = 0.0f;
    count_ = 0;
    const float d = offset_.length();
    // 0 for a target on the spot: no step is taken.
    frames_ = swing_ ? static_cast<int32_t>(0.2f * d + 0.5f) : static_cast<int32_t>(d * 0.30303f);
}

void Pendulum::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    // Speed gained from outside wears off by 2% an update, while the planned path is added
    // separately as step.
    setVel(getVel() * 0.98f);
    opacity_ = toward(opacity_, 1.0f, 0.015f);
    if (opacity_ > 0.8f) setCollisionEnabled(true);
    ++count_;
    vek::vector4 step = along(0.0f, 0.0f);
    if (count_ <= frames_) {
        const float k = swing_ ? cosineStep(count_, static_cast<float>(frames_)) : easeOutStep(count_, frames_);
        step = offset_ * k;
    }
    // The glow also measures speed, since onCollide compares it with 0.7. In a swing that means a
    // step above 4 units, in the opening move above 3.
    emission_ = std::min((swing_ ? 0.15f : 0.2f) * step.length() + 0.1f, 1.0f);
    const vek::vector4 r = getRelativePosition();
    const vek::vector4& v = getVel();
    setPosition(at(r.x + v.x + step.x, r.y + v.y + step.y, r.z + v.z + step.z));
    // Rests for 40 updates after the path ends, then aims anew. The sound is tested before swing_
    // is set, so the first swing is silent; swing_ must be set before setTarget, which picks the
    // travel time by it.
    if (count_ == frames_ + 40) {
        if (swing_) playSound("se022");
        swing_ = true;
        const vek::vector4 p = getPosition();
        const vek::vector4 target = aimPoint(p);
        vek::vector4 d = target - p;
        d.w = 0.0f;
        const float distance = d.length();
        // Overshoots the aim point by half the distance plus 100: from 200 away the path is 400
        // long and takes 80 frames. A distance of zero would divide by zero, so the target is then
        // used as it is.
        setTarget(distance > 0.0f ? target + d * ((0.5f * distance + 100.0f) / distance) : target);
    }
}

void Pendulum::draw() {
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, opacity_);
    setEmission(vek::vector4(emission_, emission_, emission_, 1.0f));
    Ground::draw();
    setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    material(GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
    drawPolyLine();
}

// Enemies are hurt only by a fast pendulum, 5 for each collision message. A moving ground breaks
// the pendulum at any speed, and with value 0, so onDestroy shows the impact.
void Pendulum::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!o || !t) return;
    if (isFraction(o)) {
        t->destroy(this, o, 0);
        return;
    }
    if (emission_ > 0.7f && isEnemy(o)) t->damage(this, o, 5.0f, this);
    if (dynamic_cast<MoveGround*>(o)) t->destroy(o, this, 0);
}

void Pendulum::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    if (m->value != 1) seam::createMediumImpact(getPosition());
}

// ---- LaserBar

LaserBar::LaserBar() {
    setBox(vek::Box(vek::vector4(12.5f, 12.5f, 12.5f)));
    setBound(vek::Box(vek::vector4(800.0f, 800.0f, 800.0f)));
    setAxis(along(0.0f, 0.0f, 1.0f));
    // Up to one full turn either way, spread over the launch by onUpdate.
    turn_ = signedRandom() * 360.0f;
    for (int i = 0; i < 2; ++i) {
        LaserAmp* a = new LaserAmp(0);
        ChildGround::joinParent(this, a);
        a->setBox(vek::Box(at(20.0f, -10.0f, -10.0f), at(10.0f, 10.0f, 10.0f)));
        a->setPosition(at(0.0f, 0.0f));
        if (i == 1) a->setDirection(along(-1.0f, 0.0f));
        amps_[i] = a;
    }
}

// The two amps are separate objects, so the group is handed on to those still alive.
void LaserBar::setGroup(int32_t g) {
    Base::setGroup(g);
    for (LaserAmp*& a : amps_)
        if (alive(a)) a->setGroup(g);
}

// Resetting the count starts the 120-update glide again, with the offset counted from wherever the
// bar is.
void LaserBar::launch(const vek::vector4& offset) {
    offset_ = offset;
    count_ = 0;
}

void LaserBar::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++count_;
    vek::vector4 step = getVel();
    // The glide and the turn share the factor k, so both slow down together and end on update 120.
    if (count_ <= 120) {
        const float k = easeOutStep(count_, 120);
        step = step + offset_ * k;
        rotate(turn_ * k);
    }
    moveBy(this, step);
    if (count_ == 120) {
        const vek::vector4 p = getPosition();
        vek::vector4 d = aimPoint(p) - p;
        d.w = 0.0f;
        // The direction is chosen once, at the end of the glide; the bar does not home in
        // afterwards.
        setAccel(d.normalized() * 0.006f);
    }
}

// ---- red rays with blocks

RedRayWithBox::MediumBlock::MediumBlock() {
    setBox(vek::Box(vek::vector4(5.0f, 5.0f, 5.0f)));
    setLife(9999.0f);
    setCredit(0.0f);
    setRotateSpeed(1.4f);
    setGlowColor(vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
    setSpeedDecay(0.98f);
}

void RedRayWithBox::MediumBlock::onAccel(AccelMessage* m) {
    playSound("se014");
    SpinningBlockAttrib::onAccel(m);
}

RedRayWithBox::RedRayWithBox(GameObject* emitter) : RedRay(emitter) {
    block_ = new MediumBlock();
    // The serial lets getBlock ask whether the block still lives without following a pointer that
    // may be stale.
    blockSerial_ = block_->getSerial();
}

RedRayWithBox::MediumBlock* RedRayWithBox::getBlock() {
    if (block_ && !liveBySerial(blockSerial_)) block_ = nullptr;
    return block_;
}

void RedRayWithBox::onUpdate(UpdateMessage* m) {
    RedRay::onUpdate(m);
    const vek::vector4 p = getPosition();
    // Done after the ray's own update, so the block is put at the ray's new place and does not lag
    // a frame behind.
    if (MediumBlock* b = getBlock()) b->setPosition(p);
    // Past 1500 on any axis the ray is killed, not destroyed, and onKill takes the block along.
    if (std::fabs(p.x) > 1500.0f || std::fabs(p.y) > 1500.0f || std::fabs(p.z) > 1500.0f)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

void RedRayWithBox::onCollide(CollideMessage* m) {
    // Its own block (and any plain block) does not stop it.
    if (dynamic_cast<strivalon::MediumBlock*>(m->from) || dynamic_cast<MediumBlock*>(m->from)) return;
    RedRay::onCollide(m);
}

void RedRayWithBox::onDestroy(DestroyMessage* m) {
    // The block gets the same value as the ray and goes first, while the ray can still reach it;
    // onKill keeps the same order.
    if (MediumBlock* b = getBlock())
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, b, m->value);
    RedRay::onDestroy(m);
}

void RedRayWithBox::onKill(KillMessage* m) {
    if (MediumBlock* b = getBlock())
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(this, b);
    RedRay::onKill(m);
}

void RedRayBitWithBox::fire() {
    RedRayBit::fire();
    playSound("se028");
}

GameObject* createBoss() { return new Boss(); }

} // namespace stage5
} // namespace strivalon
