/*
 * Builds a boat from a body and two pods, each carrying a tip, and flies it through a controler.
 * The Shell slides its pods with whichever motion motion_ points to, and the controler decides
 * when by calling openPods and closePods. Shell_Blaster works from a frame count: approach, slow
 * down and shoot, then leave. Shell_Launcher moves through phases held in phase_, from exit to
 * dive, and its subclasses choose the missile.
 */
#include "game/enemies/shell.h"

#include <algorithm>
#include <cmath>

#include "game/enemies/common.h"
#include "game/enemies/missiles.h"
#include "game/frame/play/messenger.h"
#include "game/objects/objectarrays.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

// A ground crushes the boat and its parts (no one is credited); other
// enemies and grounds bump them.
void shellCollide(GameObject* self, CollideMessage* m) {
    if (isGround(m->from)) {
        // No damage is dealt after this: ground contact destroys outright, and the return skips
        // the bump.
        if (IThreadSpecificMethod* t = self->getThreadSpecificMethod()) t->destroy(nullptr, self, 0);
        return;
    }
    takeCollisionDamage(m, self, 0.1f);
}

// The shell's heading in world space (the shots and missiles fly under the root layer).
vek::vector4 worldDirection(Shell* s) { return transformDirection(s->getParentMatrix(), s->getDirection()); }

} // namespace

void Shell::Parts::onCollide(CollideMessage* m) {
    ChildEnemy::onCollide(m);
    shellCollide(this, m);
}

Shell::Shell(RefPtr<IControler> controler) {
    setControler(controler);
    setLife(5.0f);
    setCredit(20.0f);
    setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    // Index 0 is the half above the centre line and index 1 the half below; opening and closing
    // rely on that order for their signs.
    const vek::Box pods[2] = {
        vek::Box(vek::vector4(-17.5f, 0.0f, -20.0f), vek::vector4(15.0f, 20.0f, 20.0f)),
        vek::Box(vek::vector4(-17.5f, -20.0f, -20.0f), vek::vector4(15.0f, 0.0f, 20.0f)),
    };
    const vek::Box tips[2] = {
        vek::Box(vek::vector4(15.0f, 0.0f, -18.0f), vek::vector4(35.0f, 15.0f, 18.0f)),
        vek::Box(vek::vector4(15.0f, -15.0f, -18.0f), vek::vector4(35.0f, 0.0f, 18.0f)),
    };
    for (int i = 0; i < 2; ++i) {
        pods_[i] = new Parts;
        ChildEnemy::joinParent(this, pods_[i]);
        pods_[i]->setLife(12.0f);
        pods_[i]->setBox(pods[i]);
        tips_[i] = new Tip;
        // Joined to the pod and not to the body, so a tip moves with its pod as it slides.
        ChildEnemy::joinParent(pods_[i], tips_[i]);
        tips_[i]->setBox(tips[i]);
    }
    // The pieces did not exist when the base took its group, so it is passed on to them here.
    setGroup(getGroup());
}

// Keeps the surviving pieces in the boat's group whenever it changes, as it does at the end of
// exitPhase.
void Shell::setGroup(int32_t g) {
    Base::setGroup(g);
    for (Parts* p : pods_)
        if (p) p->setGroup(g);
    for (Tip* t : tips_)
        if (t) t->setGroup(g);
}

void Shell::draw() {
    Base::draw();
    const float s = 35.0f + 3.0f * std::sin(static_cast<float>(frame_) * 53.0f * degToRad);
    drawBillboard(vek::matrix44::transform(getMatrix(), vek::vector4(-20.0f, 0.0f, 0.0f, 1.0f)), "burner.png",
                  vek::vector4(s, s, s, 0.0f), 1.0f);
}

void Shell::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    // Dead pieces must be dropped before motion_ runs, because opening and closing move the pods
    // through these pointers.
    for (Parts*& p : pods_)
        if (p && p->isDead()) p = nullptr;
    for (Tip*& t : tips_)
        if (t && t->isDead()) t = nullptr;
    ++frame_;
    if (motion_) (this->*motion_)();
}

void Shell::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    playSound("explosion2");
}

void Shell::onCollide(CollideMessage* m) {
    Base::onCollide(m);
    shellCollide(this, m);
}

void Shell::openPods() {
    playSound("se024");
    // Replaces a closing still under way; both motions continue from the pods' present y, so
    // neither needs the other to finish.
    motion_ = &Shell::opening;
}

void Shell::closePods() { motion_ = &Shell::closing; }

void Shell::opening() {
    bool done = true;
    for (int i = 0; i < 2; ++i) {
        // A lost pod counts as finished, so the motion still ends with one pod or none.
        if (!pods_[i]) continue;
        vek::vector4 r = pods_[i]->getRelativePosition();
        // One unit an update, 12 updates from fully closed, with the pods moving in opposite
        // directions.
        r.y = i == 0 ? std::min(r.y + 1.0f, 12.0f) : std::max(r.y - 1.0f, -12.0f);
        pods_[i]->setPosition(r);
        done = done && std::fabs(r.y) >= 12.0f;
    }
    if (done) motion_ = nullptr;
}

void Shell::closing() {
    bool done = true;
    for (int i = 0; i < 2; ++i) {
        if (!pods_[i]) continue;
        vek::vector4 r = pods_[i]->getRelativePosition();
        r.y = i == 0 ? std::max(r.y - 1.0f, 0.0f) : std::min(r.y + 1.0f, 0.0f);
        pods_[i]->setPosition(r);
        // The clamps above land on exactly 0, so the equality test is reliable.
        done = done && r.y == 0.0f;
    }
    if (done) motion_ = nullptr;
}

// ---- Shell_Blaster

void Shell_Blaster::onConstruct(ConstructMessage*) {
    Shell* s = getObject();
    s->setVel(s->getDirection() * 1.3f);
}

void Shell_Blaster::onUpdate(UpdateMessage*) {
    Shell* s = getObject();
    const int32_t n = ++count_;
    // Uses the velocity set on the previous update; changes made below take effect on the next
    // one.
    moveBy(s, s->getVel());
    if (n < slowFrame_) return;
    if (n < leaveFrame_) {
        // Opened on one frame only, as openPods plays its sound on each call.
        if (n == slowFrame_) s->openPods();
        s->setVel(s->getDirection() * 0.4f);
        // Shots fall on counts 40, 120, 200 and so on, if they lie between slowFrame_ and
        // leaveFrame_ and shots remain.
        if (n % 80 == 40 && shots_ > 0) {
            const vek::vector4 d = worldDirection(s);
            Blaster* b = new Blaster(d, s);
            vek::vector4 p = s->getPosition() + d * 15.0f;
            p.w = 1.0f;
            b->setPosition(p);
            --shots_;
        }
        return;
    }
    // Called on each update from here on; this is harmless because closing works from the current
    // y and stops once both pods are at 0.
    s->closePods();
    s->setVel(s->getDirection() * 2.0f);
}

// ---- Shell_Launcher

Shell_Launcher::Phase Shell_Launcher::getPhase() const {
    // The phase is stored just as a member pointer. A phase with no test here reads as DIVE.
    if (phase_ == &Shell_Launcher::exitPhase) return EXIT;
    if (phase_ == &Shell_Launcher::aimPhase) return AIM;
    if (phase_ == &Shell_Launcher::launchPhase) return LAUNCH;
    if (phase_ == &Shell_Launcher::holdPhase) return HOLD;
    if (phase_ == &Shell_Launcher::turnAwayPhase) return TURN_AWAY;
    return DIVE;
}

void Shell_Launcher::onUpdate(UpdateMessage*) {
    Shell* s = getObject();
    (this->*phase_)();
    moveBy(s, s->getVel());
    if (follow_) followScroll(s);
}

void Shell_Launcher::exitPhase() {
    Shell* s = getObject();
    const int32_t g = exitFrames(distance_);
    // The exit moves the boat directly, apart from its velocity, with eased steps numbered 1 to g
    // along the heading.
    moveBy(s, s->getDirection() * (distance_ * easeOutStep(count_ + 1, g)));
    if (++count_ >= g) {
        // Once clear, the boat takes a new group of its own, and setGroup passes it to the pieces.
        s->setGroup(Solid::newGroup());
        count_ = 0;
        phase_ = &Shell_Launcher::aimPhase;
    }
}

void Shell_Launcher::aimPhase() {
    Shell* s = getObject();
    ++count_;
    vek::vector4 to = aimPoint(s->getPosition()) - s->getPosition();
    to.w = 0.0f;
    to.normalize();
    // The aim is worked out in world space and brought into the parent's space to match the
    // heading. Adding a tenth of it each update turns the boat gradually.
    s->setDirection(s->getDirection() + transformDirection(s->getParentInverseMatrix(), to) * 0.1f);
    // Opening takes 12 updates, so the pods are fully apart before the launch, which follows the
    // 60th aiming update.
    if (count_ == 30) s->openPods();
    if (count_ > 59) {
        count_ = 0;
        phase_ = &Shell_Launcher::launchPhase;
    }
}

void Shell_Launcher::launchPhase() {
    launch();
    phase_ = &Shell_Launcher::holdPhase;
}

void Shell_Launcher::holdPhase() {
    Shell* s = getObject();
    if (++count_ != 30) return;
    s->closePods();
    vek::matrix44 r;
    r.rotateZ(120.0f);
    // Worked out once, 120 degrees from the present heading. Recomputing it during the turn would
    // keep the goal moving ahead of the boat.
    turn_ = transformDirection(r, s->getDirection());
    count_ = 0;
    phase_ = &Shell_Launcher::turnAwayPhase;
}

void Shell_Launcher::turnAwayPhase() {
    Shell* s = getObject();
    ++count_;
    s->setDirection(s->getDirection() + turn_ * 0.1f);
    if (count_ >= 60) {
        count_ = 0;
        phase_ = &Shell_Launcher::divePhase;
    }
}

void Shell_Launcher::divePhase() {
    Shell* s = getObject();
    // Nothing follows this phase: the boat keeps gaining 0.1 of its heading in speed an update.
    s->setVel(s->getVel() + s->getDirection() * 0.1f);
}

void Shell_Launcher::launchMissile(Missile* missile) {
    Shell* s = getObject();
    // Missile::onConstruct reads position and heading to fix its start and acceleration, so they
    // are set as soon as the missile is made.
    missile->setGroup(s->getGroup());
    missile->setPosition(s->getPosition());
    missile->setDirection(worldDirection(s));
}

// Passing follow_ on makes the missile scroll just as its launcher does.
void Shell_BurstMissile::launch() { launchMissile(new BurstMissile(follow_)); }

void Shell_GravityMissile::launch() { launchMissile(new GravityMissile(follow_)); }

} // namespace strivalon
