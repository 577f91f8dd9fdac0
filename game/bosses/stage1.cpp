/*
 * Runs a boss built on a turning top layer that carries a body, two rows of arms, a core and two
 * generators. It slides in, attacks until the core is down to 55 % life, puts out blades during a
 * short shielded phase, then attacks again with walls; BossBase switches to the destroyed or
 * escape state from outside. Pointers to dead parts are cleared before a state runs, so the states
 * test them for null. Arms and blades share one collision group, by which walls recognise them.
 * Fighters follow fixed curves through controllers.
 */
#include "game/bosses/stage1.h"

#include <GL/glew.h>

#include <typeinfo>

#include "game/bosses/bosses.h"
#include "game/enemies/blocks.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/cache.h"
#include "game/objects/objectarrays.h"
#include "game/objects/sparks.h"

namespace strivalon {
namespace stage1 {

namespace {

const vek::vector4 kBlack(0.0f, 0.0f, 0.0f, 1.0f);

vek::BezierCurve::Key key(const vek::vector2& in, const vek::vector2& p, const vek::vector2& out) {
    return vek::BezierCurve::Key{in, p, out};
}
vek::BezierCurve::Key key(const vek::vector2& p) { return key(p, p, p); }

float toward(float c, float target, float rate) { return c + (target - c) * rate; }

// Exact type, unlike dynamic_cast: a LargeBlock is also a MediumBlock, and the collision code
// below gives the two different damage. False for null.
template <class T>
bool isExactly(GameObject* o) { return o && typeid(*o) == typeid(T); }

// The direction turned by -90 degrees about z: the models' axis is their y.
vek::vector4 modelAxis(const vek::vector4& d) { return vek::vector4(d.y, -d.x, d.z, 0.0f); }

void spawnExplodeParticles(int n, const vek::vector4& p) {
    for (int i = 0; i < n; ++i) {
        Explode* e = TCache<Explode>::getInstance().create();
        e->setPosition(p);
        e->setRandomVelocity(1.5f);
    }
}

} // namespace

// ---- ArmLayer

Boss::ArmLayer::ArmLayer() {
    for (ChildLayer*& r : rows_) {
        r = new ChildLayer();
        r->setParent(this);
    }
}

void Boss::ArmLayer::setOpening(float v) {
    opening_ = v;
    rows_[0]->setPosition(vek::vector4(0.0f, v, 0.0f));
    rows_[1]->setPosition(vek::vector4(0.0f, -v, 0.0f));
}

// ---- Arm

Boss::Arm::Arm() { setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f)); }

// A flash fades by a fixed 0.02 an update, so a component set to 1 is gone after about 50.
void Boss::Arm::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    emission.x = std::max(0.0f, emission.x - 0.02f);
    emission.y = std::max(0.0f, emission.y - 0.02f);
    emission.z = std::max(0.0f, emission.z - 0.02f);
}

void Boss::Arm::onDestroy(DestroyMessage* m) {
    ChildGround::onDestroy(m);
    createBigImpact(getCenter());
}

// ---- Core

Boss::Core::Core() : BlueBossCore(BossId::Stage1, 0.8f) { setBox(vek::Box(vek::vector4(80.0f, 80.0f, 80.0f))); }

// The repost carries no source, so on arrival it is not taken for a thrown object and multiplied
// again: a hit of 10 counts as 15, once.
void Boss::Core::onDamage(DamageMessage* m) {
    // Blocks and fragments thrown into the core hit harder.
    if (!repostThrown(m, 1.5f)) BossCore::onDamage(m);
}

void Boss::Core::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    if (isFraction(o) || dynamic_cast<MediumBlock*>(o))
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(this, o, 0);
}

// ---- Generator

Boss::Generator::Generator() {
    if (IGame* g = getGame()) g->addObject(this);
}

// collision_ may still point to a part that died since the last onUpdate, hence the test for a
// living one.
Boss::GeneratorCollision* Boss::Generator::getCollision() {
    return collision_ && !collision_->isDead() ? collision_ : nullptr;
}

bool Boss::Generator::isShielded() {
    GeneratorCollision* c = getCollision();
    return c && c->shielded;
}

// The part is remade first, so there is one to shield even after it was broken; a living part is
// kept as it is. The timer is counted down in onUpdate.
void Boss::Generator::shield(int32_t frames) {
    regenerate();
    if (collision_) collision_->shielded = true;
    shieldTimer_ = frames;
}

void Boss::Generator::regenerate() {
    if (!getCollision()) collision_ = new GeneratorCollision(this);
}

void Boss::Generator::draw() {
    setEmission(colour_);
    SpinningCube::draw();
    setEmission(kBlack);
}

void Boss::Generator::onUpdate(UpdateMessage* m) {
    SpinningCube::onUpdate(m);
    // Forgotten before the colour is chosen. The colour snaps dark at the loss, then drifts: dark
    // without a part, yellow while it can be hurt, bluish while shielded.
    if (collision_ && collision_->isDead()) {
        collision_ = nullptr;
        colour_ = vek::vector4(0.0f, -1.0f, -1.0f, 1.0f);
    }
    vek::vector4& c = colour_;
    if (!collision_) {
        c.x = toward(c.x, -0.2f, 0.02f);
        c.y = toward(c.y, -1.0f, 0.02f);
        c.z = toward(c.z, -1.0f, 0.02f);
    } else if (!collision_->shielded) {
        c.x = toward(c.x, 0.7f, 0.02f);
        c.y = toward(c.y, 0.7f, 0.02f);
        c.z = toward(c.z, 0.0f, 0.02f);
        if (collision_->isDamaged()) c = vek::vector4(1.0f, 0.0f, 0.0f, 1.0f);
    } else {
        c.x = toward(c.x, 0.4f, 0.02f);
        c.y = toward(c.y, 0.4f, 0.02f);
        c.z = toward(c.z, 0.5f, 0.02f);
        // A shield of 500 goes off in the 500th update that reaches this line.
        if (--shieldTimer_ <= 0) collision_->shielded = false;
    }
}

// ---- GeneratorCollision

Boss::GeneratorCollision::GeneratorCollision(Generator* owner) : owner_(owner) {
    setLife(100.0f);
    // Placed before it joins the Game, so the sphere already sits on the generator when others can
    // find it.
    follow();
    if (IGame* g = getGame()) g->addObject(this);
}

void Boss::GeneratorCollision::follow() {
    setPosition(owner_->getPosition());
    model_.origin = vek::Sphere(getPosition(), 15.0f);
    model_.dirty = true;
}

void Boss::GeneratorCollision::onUpdate(UpdateMessage* m) {
    HavePosition::onUpdate(m);
    if (!owner_) return;
    if (owner_->isDead()) {
        // Forgotten at once: the generator is deleted before this part is.
        owner_ = nullptr;
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
        return;
    }
    follow();
}

void Boss::GeneratorCollision::onDamage(DamageMessage* m) {
    if (!shielded) HavePosition::onDamage(m);
}

// Fragments and blocks are broken even under the shield, where onDamage drops the hit. Otherwise a
// medium block costs 8 and a large one 15 of the life of 100; a fragment costs nothing here.
void Boss::GeneratorCollision::onCollide(CollideMessage* m) {
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!isSolid(o) || !t) return;
    if (isFraction(o)) {
        t->destroy(this, o, 0);
    } else if (isExactly<MediumBlock>(o)) {
        t->destroy(this, o, 0);
        t->damage(this, this, 8.0f, nullptr);
    } else if (isExactly<LargeBlock>(o)) {
        t->destroy(this, o, 0);
        t->damage(this, this, 15.0f, nullptr);
    }
}

void Boss::GeneratorCollision::onDestroy(DestroyMessage* m) {
    HavePosition::onDestroy(m);
    spawnExplodeParticles(10, getPosition());
    createSmallImpact(getPosition());
}

// ---- BoundLaser

Boss::BoundLaser::BoundLaser(GameObject* owner, const vek::vector4& position, const vek::vector4& velocity)
    : owner_(owner), velocity_(velocity) {
    // The first call fills the trail with 20 copies of this point; later calls push a new one in
    // front and drop the oldest.
    setPosition(position);
    if (IGame* g = getGame()) g->addObject(this);
}

void Boss::BoundLaser::setPosition(const vek::vector4& p) {
    HavePosition::setPosition(p);
    if (trail_.empty()) {
        trail_.assign(20, p);
    } else {
        trail_.push_front(p);
        trail_.pop_back();
    }
}

// Reacts to the first living solid found that touches a sphere of radius 5, leaving out the owner.
// Fragments and players return true as well, so they count toward the limit in onUpdate.
bool Boss::BoundLaser::bounce() {
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return false;
    const vek::vector4 p = getPosition();
    vek::SimplePointCollisionModel sphere(p, 5.0f);
    ObjectIterator& it = t->getObjectsInBox(sphere.getBoundingBox());
    GameObject* hit = nullptr;
    vek::vector4 normal;
    while (it.hasNext()) {
        GameObject* o = it.next();
        Solid* s = toSolid(o);
        if (!s || o == owner_ || o->isDead()) continue;
        vek::ICollisionModel* model = s->getCollisionModel();
        if (!model || !detector_.detect(&sphere, model)) continue;
        hit = o;
        normal = detector_.normal;
        break;
    }
    it.reset();
    if (!hit) return false;
    spawnFlash(p, 40.0f);
    if (isFraction(hit)) {
        t->destroy(owner_, hit, 0);
    } else if (isPlayer(hit)) {
        // A player neither stops nor turns the laser, so it hits again in later updates while they
        // still touch.
        t->damage(owner_, hit, 2.0f, this);
    } else if (isEnemy(hit) || isGround(hit)) {
        // The normal is flattened to the play plane and the velocity reflected as v - 2(v.n)n: v =
        // (3, 0) against n = (1, 0) gives d = 3 and v = (-3, 0). The speed is unchanged.
        vek::vector4 n(normal.x, normal.y, 0.0f, 0.0f);
        n.normalize();
        const float d = dot(velocity_, n);
        velocity_ = vek::vector4(velocity_.x - 2.0f * d * n.x, velocity_.y - 2.0f * d * n.y,
                                 velocity_.z - 2.0f * d * n.z, 0.0f);
        // Steps back 3 against the normal, away from the surface just hit. The base setPosition is
        // used so that this correction adds no point to the trail.
        HavePosition::setPosition(vek::vector4(p.x - 3.0f * n.x, p.y - 3.0f * n.y, p.z - 3.0f * n.z));
    }
    return true;
}

void Boss::BoundLaser::onUpdate(UpdateMessage* m) {
    HavePosition::onUpdate(m);
    if (owner_ && owner_->isDead()) owner_ = nullptr;
    setPosition(getPosition() + velocity_);
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    if (bounce() && ++bounces_ > 20) t->destroy(nullptr, this, 0);
    const vek::vector4& p = getPosition();
    // Without this a laser that meets nothing would fly on for good.
    if (!isOnScreen(vek::vector2(20.0f, 20.0f), p) || std::fabs(p.z) > 50.0f) t->kill(nullptr, this);
}

// Draws 10 of the 20 points, from size 10 and alpha 1 at the newest to size 1 and alpha 0.1 at
// point 18. Depth writes are off meanwhile, so overlapping flares do not cut each other out, and
// are restored for later drawing.
void Boss::BoundLaser::draw() {
    glDepthMask(GL_FALSE);
    for (size_t i = 0; i < trail_.size(); i += 2) {
        const float a = 1.0f - 0.05f * static_cast<float>(i);
        glColor4f(1.0f, 1.0f, 1.0f, a);
        drawBillboard(trail_[i], "flare.png", vek::vector4(10.0f * a, 10.0f * a, 10.0f * a), 0.0f);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDepthMask(GL_TRUE);
}

// ---- BladeGenerator and Blade

Boss::BladeGenerator::BladeGenerator(int32_t group, const vek::vector4& direction)
    : PartGenerator(group, 240), direction_(direction) {}

// Turned so that the y axis points along direction_: a blade climbs its parent's y and so comes
// out that way.
void Boss::BladeGenerator::updateMatrix(vek::matrix44& m) {
    HaveParent<Optional>::updateMatrix(m);
    rotateToDirection(modelAxis(direction_), m);
}

Boss::Blade::Blade() {
    setLife(100.0f);
    setBox(vek::Box(vek::vector4(50.0f, 50.0f, 30.0f)));
}

void Boss::Blade::updateMatrix(vek::matrix44& m) {
    ChildEnemy::updateMatrix(m);
    m.rotateZ(45.0f);
}

// Climbs 0.25 an update and stops at 70, which takes 280 updates from 0.
void Boss::Blade::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    const vek::vector4 r = getRelativePosition();
    if (r.y < 70.0f) setPosition(vek::vector4(r.x, r.y + 0.25f, r.z));
}

void Boss::Blade::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    GameObject* o = m->from;
    IThreadSpecificMethod* t = getThreadSpecificMethod();
    if (!t) return;
    if (isExactly<MediumBlock>(o)) {
        t->damage(this, this, 15.0f, nullptr);
        t->damage(this, o, 3.0f, nullptr);
    } else if (isExactly<LargeBlock>(o)) {
        t->destroy(this, this, 0);
        t->damage(this, o, 5.0f, nullptr);
    }
}

// ---- Wall and WallGuard

Boss::Wall::Wall(const vek::vector4& direction, int32_t armsGroup) : direction_(direction), armsGroup_(armsGroup) {
    direction_.w = 0.0f;
    setDirection(modelAxis(direction_));
    setBox(vek::Box(vek::vector4(-15.0f, 0.0f, -12.5f), vek::vector4(15.0f, 15.0f, 12.5f)));
    guard_ = new WallGuard();
    ChildEnemy::joinParent(this, guard_);
    guard_->setGroup(getGroup());
}

void Boss::Wall::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    if (guard_ && guard_->isDead()) guard_ = nullptr;
    // guardCounter_ runs while the guard is missing, so a new one joins 100 updates after the
    // loss.
    if (!guard_ && ++guardCounter_ >= 100) {
        guardCounter_ = 0;
        guard_ = new WallGuard();
        ChildEnemy::joinParent(this, guard_);
        guard_->setGroup(getGroup());
    }
    vek::vector4 r = getRelativePosition();
    r.x -= 0.4f;
    // While an arm touches, the wall moves 1 along direction_. Otherwise it falls back against it
    // at growing speed: 0.1, 0.2, 0.3, so 0.6 after three updates. It thus comes to lean on an arm
    // row and follows as that row closes.
    if (push_) {
        extra_ = vek::vector4(0.0f, 0.0f, 0.0f, 0.0f);
        r = vek::vector4(r.x + direction_.x, r.y + direction_.y, r.z + direction_.z);
    } else {
        extra_ = vek::vector4(extra_.x - 0.1f * direction_.x, extra_.y - 0.1f * direction_.y,
                              extra_.z - 0.1f * direction_.z, 0.0f);
        r = vek::vector4(r.x + extra_.x, r.y + extra_.y, r.z + extra_.z);
    }
    setPosition(r);
    if (r.x < -600.0f)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->destroy(nullptr, this, 0);
    // Cleared at the end: a contact has to be reported again before the next update to keep
    // pushing.
    push_ = false;
}

// Blades are put in the arms' group too, so they push like an arm.
void Boss::Wall::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    Solid* s = toSolid(m->from);
    if (s && s->getGroup() == armsGroup_) push_ = true;
}

void Boss::Wall::onDestroy(DestroyMessage* m) {
    ChildGround::onDestroy(m);
    spawnExplodeParticles(2, getPosition());
}

Boss::WallGuard::WallGuard() {
    setLife(60.0f);
    rebuildBox();
}

// The wall's own box ends at y = 15 and the guard's begins there, so it stands on the wall; a
// height of 40 reaches up to 55.
void Boss::WallGuard::rebuildBox() {
    setBox(vek::Box(vek::vector4(-10.0f, 15.0f, -10.0f), vek::vector4(10.0f, height_ + 15.0f, 10.0f)));
}

void Boss::WallGuard::onUpdate(UpdateMessage* m) {
    ChildEnemy::onUpdate(m);
    if (height_ < 130.0f) {
        height_ += 0.5f;
        rebuildBox();
    }
}

void Boss::WallGuard::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    GameObject* o = m->from;
    if (!isExactly<MediumBlock>(o) && !isExactly<LargeBlock>(o)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) {
        t->destroy(this, this, 0);
        t->damage(this, o, 3.0f, nullptr);
    }
}

// ---- Boss

vek::vector4& Boss::gaugeColour() {
    // A function static is ready when the constructor hands it to BossBase, before members of this
    // class exist. The colour also carries over from one boss to the next.
    static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    return c;
}

Boss::Boss() : BossBase(BossId::Stage1, gaugeColour()) {
    // Needed before the first update, because BossBase compares with these states and switches to
    // them.
    setEndStates(&Boss::stateDestroyed, &Boss::stateEscape);
    setState(&Boss::stateEntry);
    curve_.resize(2);
    setScroll(0.0f, 0.0f, 0.0f);

    top_ = new RotLayer();
    // The boss holds its own reference to the top layer; onKill lets it go.
    top_->retain();
    topRetained_ = true;
    body_ = new ChildLayer();
    body_->setParent(top_);
    body_->setPosition(vek::vector4(500.0f, 0.0f, 0.0f));
    armLayer_ = new ArmLayer();
    armLayer_->setParent(body_);
    armLayer_->setOpening(500.0f);

    Core* core = new Core();
    ChildEnemy::joinParent(body_, core);
    core->setPosition(vek::vector4(350.0f, 0.0f, 0.0f));
    setCore(core);

    for (int i = 0; i < 2; ++i) {
        generators_[i] = new Generator();
        generators_[i]->setParent(body_);
        generators_[i]->setPosition(vek::vector4(230.0f, i == 0 ? 70.0f : -70.0f, 0.0f));
    }

    group_ = Solid::newGroup();
    // Odd boxes are the even ones mirrored at y = 0, matching i % 2 in the loop: even arms sit on
    // the upper row, odd ones on the lower.
    static const vek::Box boxes[6] = {
        vek::Box(vek::vector4(-350.0f, 0.0f, -60.0f), vek::vector4(500.0f, 75.0f, 60.0f)),
        vek::Box(vek::vector4(-350.0f, -75.0f, -60.0f), vek::vector4(500.0f, 0.0f, 60.0f)),
        vek::Box(vek::vector4(200.0f, -80.0f, -50.0f), vek::vector4(450.0f, 130.0f, 50.0f)),
        vek::Box(vek::vector4(200.0f, -130.0f, -50.0f), vek::vector4(450.0f, 80.0f, 50.0f)),
        vek::Box(vek::vector4(-700.0f, -60.0f, -40.0f), vek::vector4(300.0f, 20.0f, 40.0f)),
        vek::Box(vek::vector4(-700.0f, -20.0f, -40.0f), vek::vector4(300.0f, 60.0f, 40.0f)),
    };
    for (int i = 0; i < 6; ++i) {
        Arm* a = new Arm();
        ChildGround::joinParent(armLayer_->getRow(i % 2), a);
        a->setGroup(group_);
        a->setPosition(vek::vector4(0.0f, 0.0f, 0.0f));
        a->setBox(boxes[i]);
        arms_[i] = a;
    }
    // Must follow the loop that makes the generators. 500 is also the length of stateEntry, so the
    // shields last through the entry.
    shieldGenerators(500);
}

void Boss::onKill(KillMessage* m) {
    letGoLayer(top_, topRetained_);
    BossBase::onKill(m);
}

void Boss::clearDeadParts() {
    clearDead(arms_);
    clearDead(generators_);
    clearDead(bladeGenerators_);
    forgetDeadLayer(top_, topRetained_);
    if (body_ && body_->isDead()) body_ = nullptr;
    if (armLayer_ && armLayer_->isDead()) armLayer_ = nullptr;
}

// The time runs while generator 0 exists without a shield. A broken part counts as unshielded, so
// smashing it does not stop the clock; the shielded entry and blade phases do.
bool Boss::escapeCountdownRuns() {
    Generator* g = generators_[0];
    return g && !g->isShielded();
}

// Walls go with the clean-up; the arms stay for stateDestroyed to drop one by one.
bool Boss::clearsGround(GameObject* o) { return !isExactly<Arm>(o); }

int32_t Boss::getBladeGeneratorCount() const {
    int32_t n = 0;
    for (BladeGenerator* b : bladeGenerators_) n += b ? 1 : 0;
    return n;
}

void Boss::shieldGenerators(int32_t frames) {
    regenerateGenerators();
    // Cancels a wait that was already running, as both parts have just been brought back.
    regenTimer_ = 0;
    for (Generator* g : generators_)
        if (g) g->shield(frames);
}

void Boss::regenerateGenerators() {
    for (Generator* g : generators_)
        if (g) g->regenerate();
}

// Waits until both parts are gone, then brings both back: the first such call sets 300 and counts
// to 299 at once, the 300th reaches 0. A single lost part is not replaced.
void Boss::updateGenerators() {
    const bool any = (generators_[0] && generators_[0]->getCollision()) ||
                     (generators_[1] && generators_[1]->getCollision());
    if (regenTimer_ < 1 && !any) regenTimer_ = 300;
    if (regenTimer_ >= 1 && --regenTimer_ == 0) regenerateGenerators();
    // The core is invincible from its constructor until this first runs, so it cannot be hurt
    // during the entry. The escape state does not call this, which leaves beginEscape's
    // invincibility standing.
    if (IBossCore* c = getCoreRules()) c->setCoreInvincible(false);
}

void Boss::createBladeGenerators() {
    if (!armLayer_) return;
    static const float xs[5] = {130.0f, 50.0f, -30.0f, -110.0f, -190.0f};
    // Places 0, 2 and 4 are on the upper row and point down, 1 and 3 on the lower and point up.
    for (int i = 0; i < 5; ++i) {
        const bool upper = i % 2 == 0;
        BladeGenerator* b = new BladeGenerator(group_, vek::vector4(0.0f, upper ? -1.0f : 1.0f, 0.0f, 0.0f));
        b->setParent(armLayer_->getRow(upper ? 0 : 1));
        b->setPosition(vek::vector4(xs[i], upper ? 15.0f : -15.0f, 0.0f));
        bladeGenerators_[i] = b;
    }
}

// The aim turns 8 degrees a shot, so shot 10 is 80 degrees round from shot 0, and the number rises
// even when nothing is fired. Odd shots belong to generator 1; it also takes an even one when
// generator 0 has no part, but not the other way round.
void Boss::shootBoundLaser() {
    const int32_t n = shots_++;
    vek::matrix44 m = getMatrix();
    m.rotateZ(8.0f * static_cast<float>(n));
    const vek::vector4 base = vek::matrix44::transform(m, vek::vector4(-1.0f, 0.0f, 0.0f, 0.0f));
    Generator* g0 = generators_[0];
    Generator* g1 = generators_[1];
    if (n % 2 == 0 && g0 && g0->getCollision()) {
        // The collision part is the owner, so bounce() does not take the laser's own source for a
        // hit at the start.
        new BoundLaser(g0->getCollision(), g0->getPosition(),
                       vek::vector4(3.0f * base.x, 3.0f * base.y, 3.0f * base.z, 0.0f));
    } else if (g1 && g1->getCollision()) {
        // Mirrored across the boss's horizontal axis.
        vek::matrix44 r = getMatrix();
        // The direction is taken into the boss's frame and out again through a matrix turned half
        // round x, which flips y and z: a local (-0.99, -0.14, 0) is sent out as (-0.99, 0.14, 0).
        r.rotateX(180.0f);
        vek::matrix44 inv = getMatrix();
        inv.invert();
        const vek::vector4 local = vek::matrix44::transform(inv, base);
        const vek::vector4 d = vek::matrix44::transform(r, local);
        new BoundLaser(g1->getCollision(), g1->getPosition(), vek::vector4(3.0f * d.x, 3.0f * d.y, 3.0f * d.z, 0.0f));
    }
}

void Boss::flashArms(const vek::vector4& colour) {
    for (Arm* a : arms_)
        if (a) a->emission = colour;
}

namespace {
// Under the top layer at p; the velocity takes two draws made after the
// block's own.
void launchBlock(MediumBlock* b, RotLayer* top, const vek::vector4& p, float speed, float accel) {
    if (top) b->setParent(top);
    b->setPosition(p);
    // Drawn into locals because C++ does not fix the order in which arguments are evaluated, and
    // the random sequence would depend on it.
    const float r1 = gameRandom();
    const float r2 = gameRandom();
    b->setVel(vek::vector4(speed * (2.0f * r2 - 0.5f), speed * (2.0f * r1 - 1.0f), 0.0f, 0.0f));
    b->setAccel(vek::vector4(accel, 0.0f, 0.0f, 0.0f));
}
} // namespace

void Boss::spawnMediumBlock(const vek::vector4& p) { launchBlock(new MediumBlock(), top_, p, 1.0f, 0.02f); }

void Boss::spawnLargeBlock(const vek::vector4& p) { launchBlock(new LargeBlock(), top_, p, 0.8f, 0.012f); }

void Boss::throwBlock(int32_t interval, bool largeEveryFifth, float spreadX) {
    if (frameCount_ % interval != 0) return;
    const float q1 = gameRandom();
    const float q2 = gameRandom();
    const vek::vector4 p(spreadX * q1 - 600.0f, 50.0f * q2, 0.0f);
    // Throws 0, 5 and 10 are large. stateAttack1 zeroes the count on leaving, so stateBlades opens
    // with a large one.
    if (largeEveryFifth && blocks_ % 5 == 0) spawnLargeBlock(p);
    else spawnMediumBlock(p);
    ++blocks_;
}

void Boss::setCurve(const vek::BezierCurve::Key& k0, const vek::BezierCurve::Key& k1) {
    curve_[0] = k0;
    curve_[1] = k1;
    curve_.setDirty();
}

// Step 0 waits for a player near the core, 1 closes the arms along the curve, 2 holds them shut
// for 100 calls and lays out the way back. clampCounter_ is the place along the curve, so it is
// reset when a new curve is set here.
void Boss::updateClamp() {
    ++clampCounter_;
    if (!armLayer_) return;
    const float o = armLayer_->getOpening();
    if (clampState_ == 0) {
        BasicEnemy* core = getCore();
        GameObject* player = getClosestPlayer(getPosition());
        if (!core || !player) return;
        vek::matrix44 inv = core->getMatrix();
        inv.invert();
        // Measured in the core's own frame, so the trigger box turns with the boss.
        const vek::vector4 p = vek::matrix44::transform(inv, player->getPosition());
        if (p.x < -80.0f || p.x > 80.0f || p.y < -250.0f || p.y > 250.0f || p.z < -100.0f || p.z > 100.0f) return;
        flashArms(vek::vector4(1.0f, 0.0f, 0.0f, 1.0f));
        clampCounter_ = 0;
        clampState_ = 1;
        // Starts from the present opening, so nothing jumps when a player is caught while the arms
        // still reopen. From 250 they close to 160 in 90 calls, slowly at first.
        setCurve(key(vek::vector2(0, 0), vek::vector2(0, o), vek::vector2(90, o)), key(vek::vector2(90, 160)));
    } else if (clampState_ == 1) {
        armLayer_->setOpening(curve_.getPointAtX(static_cast<float>(clampCounter_)).y);
        // An exact test: it relies on the curve giving back its end key's 160 unrounded, or the
        // clamp would stay in step 1.
        if (armLayer_->getOpening() == 160.0f) {
            clampState_ = 2;
            clampCounter_ = 0;
        }
    } else if (clampCounter_ >= 100) {
        clampCounter_ = 0;
        clampState_ = 0;
        // stateAttack1 follows this curve back to 250; stateAttack2 eases to 190 instead.
        setCurve(key(vek::vector2(0, 0), vek::vector2(0, o), vek::vector2(150, o)),
                 key(vek::vector2(150, 250), vek::vector2(300, 250), vek::vector2(0, 0)));
    }
}

// The starting corner changes after 600 frames, the curve after 2400. At f = 3050, 5 % 4 = 1
// mirrors x and 3050 / 2400 = 1 picks Fighter_Cross, starting at (-450, 120).
void Boss::spawnFighter(int32_t f) {
    const int32_t q = (f / 600) % 4;
    const bool mx = q == 1 || q == 3, my = q >= 2;
    RefPtr<IControler> c;
    if ((f / 2400) % 2 == 0) c = RefPtr<IControler>(new Fighter_Turn(mx, my));
    else c = RefPtr<IControler>(new Fighter_Cross(mx, my));
    Fighter* fighter = new Fighter(c);
    if (top_) fighter->setParent(top_);
    fighter->setPosition(vek::vector4(mx ? -450.0f : 450.0f, my ? -120.0f : 120.0f, 0.0f));
}

void Boss::stateEntry() {
    const int32_t f = getStateFrame();
    if (f == 1)
        setCurve(key(vek::vector2(0, 500)), key(vek::vector2(0, 250), vek::vector2(500, 250), vek::vector2(0, 0)));
    if (body_) {
        const vek::vector4 r = body_->getRelativePosition();
        // Keeping 99 % an update, the offset of 500 has shrunk to about 3.3 by frame 500.
        body_->setPosition(vek::vector4(r.x * 0.99f, r.y * 0.99f, r.z * 0.99f));
    }
    if (armLayer_) armLayer_->setOpening(curve_.getPointAtX(static_cast<float>(f)).y);
    if (f == 500) {
        // A flat curve: the arms stay at 250 until the first clamp.
        setCurve(key(vek::vector2(0, 250)), key(vek::vector2(120, 250)));
        setState(&Boss::stateAttack1);
        setStateFrame(0);
    }
}

void Boss::stateAttack1() {
    const int32_t f = getStateFrame();
    throwBlock(180, false, 50.0f);
    updateGenerators();
    if (top_) top_->setRotateSpeed(toward(top_->getRotateSpeed(), 0.04f, 0.001f));
    updateClamp();
    if (clampState_ == 0 && armLayer_)
        armLayer_->setOpening(curve_.getPointAtX(static_cast<float>(clampCounter_)).y);
    if (f % 50 == 0) shootBoundLaser();
    // Fighters come 50 frames apart during the first 400 of 600 frames, then pause.
    if (f % 600 < 400 && f % 50 == 0) spawnFighter(f);
    BasicEnemy* core = getCore();
    if (core && core->getLife() <= 0.55f * getMaxLife()) {
        flashArms(vek::vector4(0.5f, 0.5f, 1.0f, 1.0f));
        setState(&Boss::stateBlades);
        shieldGenerators(240);
        setStateFrame(0);
        blocks_ = 0;
    }
}

void Boss::stateBlades() {
    const int32_t f = getStateFrame();
    if (f == 1) createBladeGenerators();
    throwBlock(160, true, 40.0f);
    if (armLayer_) armLayer_->setOpening(toward(armLayer_->getOpening(), 190.0f, 0.02f));
    if (f > 180) {
        setState(&Boss::stateAttack2);
        // The 240-frame shield outlasts the blade state, so the generators stay covered until this
        // sets 120 anew.
        shieldGenerators(120);
        setStateFrame(0);
    }
}

void Boss::stateAttack2() {
    const int32_t f = getStateFrame();
    throwBlock(180, true, 40.0f);
    updateGenerators();
    if (f % 50 == 0) shootBoundLaser();
    if (top_) top_->setRotateSpeed(toward(top_->getRotateSpeed(), -0.06f, 0.004f));
    updateClamp();
    if (clampState_ == 0 && armLayer_) armLayer_->setOpening(toward(armLayer_->getOpening(), 190.0f, 0.02f));
    if (f % 240 == 0 && top_) {
        // Frame 240 gives +y, 480 gives -y. A wall moves against its direction until an arm stops
        // it, so the first goes to the lower row and the second to the upper.
        Wall* w = new Wall(vek::vector4(0.0f, (f / 240) % 2 == 0 ? -1.0f : 1.0f, 0.0f, 0.0f), group_);
        ChildGround::joinParent(top_, w);
        w->setPosition(vek::vector4(300.0f, 0.0f, 0.0f));
    }
}

void Boss::stateDestroyed() {
    const int32_t f = getStateFrame();
    if (f == 1) {
        for (BladeGenerator* b : bladeGenerators_) destroyPart(b, 0);
        beginDestroyed();
    }
    if (top_) top_->setRotateSpeed(top_->getRotateSpeed() * 0.99f);
    if (body_) {
        // The drift is given in world axes but the position is relative to the parent, so it goes
        // through the parent's inverse; w = 0 leaves the translation out.
        const vek::vector4 d =
            vek::matrix44::transform(body_->getParentInverseMatrix(), vek::vector4(0.2f, -0.15f, -0.2f, 0.0f));
        const vek::vector4 r = body_->getRelativePosition();
        body_->setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z));
    }
    const float ff = static_cast<float>(f);
    for (Arm* a : arms_) {
        if (!a) continue;
        a->emission = vek::vector4(numbers_.glowA * ff, numbers_.glowB * ff, 0.0f, 1.0f);
        spawnExplodes(1, a->getBox(), a->getMatrix());
    }
    destroyedGlow(f);
    // The last of the six arms falls at 400, 30 frames before destroyedEnd takes the rest.
    // destroyPart passes over an arm that is already gone.
    static const struct { int32_t frame, arm; } falls[] = {{250, 2}, {300, 5}, {340, 1}, {370, 4}, {390, 3}, {400, 0}};
    for (const auto& fall : falls)
        if (f == fall.frame) destroyPart(arms_[fall.arm], 1);
    if (f == numbers_.destroyedEnd) {
        destroyPart(top_, 1);
        killSelf();
    }
}

void Boss::stateEscape() {
    const int32_t f = getStateFrame();
    if (f == 1) beginEscape();
    if (top_) {
        // Taken from the layer again in each frame, so the path bends while the layer still turns.
        const vek::vector4 axis = vek::matrix44::transform(top_->getMatrix(), vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
        escapeMove(f, top_, vek::vector4(0.0f, 0.0f, 0.0f), axis);
    }
    if (f == numbers_.escapeEnd) {
        killPart(top_);
        killSelf();
    }
}

// ---- fighters on curves

void Fighter_Path::onUpdate(UpdateMessage*) {
    Fighter* f = getObject();
    if (!f) return;
    vek::BezierCurve& c = path();
    const float t = c.advance(t_, speed_);
    // Moves by the difference of two curve points instead of jumping to the curve, so the
    // fighter's start position and its own decaying velocity still count. Mirroring flips the sign
    // of that step: (-4, 0) becomes (4, 0).
    const vek::vector2 a = c.getPoint(t_), b = c.getPoint(t);
    vek::vector4 d(b.x - a.x, b.y - a.y, 0.0f, 0.0f);
    if (mirrorX_) d.x = -d.x;
    if (mirrorY_) d.y = -d.y;
    const vek::vector4 v = f->getVel();
    f->setVel(vek::vector4(v.x * 0.98f, v.y * 0.98f, v.z * 0.98f, 0.0f));
    f->setDirection(d);
    const vek::vector4 r = f->getRelativePosition();
    f->setPosition(vek::vector4(r.x + d.x, r.y + d.y, r.z + d.z));
    // A parameter that advance no longer moves means the end of the curve.
    if (t == t_)
        if (IThreadSpecificMethod* m = getThreadSpecificMethod()) m->kill(nullptr, f);
    t_ = t;
}

// Built on first use and shared by these controllers; the place on it is kept in t_. The curve
// ends at (0, -240), so a fighter from (450, 120) is led back to (450, -120).
vek::BezierCurve& Fighter_Turn::path() {
    static vek::BezierCurve c = [] {
        vek::BezierCurve b;
        b.resize(5);
        b[0] = key(vek::vector2(0, 0));
        b[1] = key(vek::vector2(-500, 0));
        b[2] = key(vek::vector2(-620, 0), vek::vector2(-620, -120), vek::vector2(-620, -240));
        b[3] = key(vek::vector2(-500, -240));
        b[4] = key(vek::vector2(0, -240));
        b.setDirty();
        return b;
    }();
    return c;
}

// Ends at (-1000, -240): a fighter from (450, 120) is led across to (-550, -120).
vek::BezierCurve& Fighter_Cross::path() {
    static vek::BezierCurve c = [] {
        vek::BezierCurve b;
        b.resize(4);
        b[0] = key(vek::vector2(0, 0));
        b[1] = key(vek::vector2(-350, 0), vek::vector2(-350, 0), vek::vector2(-500, 0));
        b[2] = key(vek::vector2(-500, -240), vek::vector2(-650, -240), vek::vector2(-650, -240));
        b[3] = key(vek::vector2(-1000, -240));
        b.setDirty();
        return b;
    }();
    return c;
}

GameObject* createBoss() { return new Boss(); }

} // namespace stage1
} // namespace strivalon
