/*
 * Runs crusher presses and the gear-operated gate built from them. A free Press steps its own
 * cycle and lays out its pieces; a driven one just lays them out from the extension its owner
 * writes. PressTypeB_Sub is that owner: an update works out the gauge and the three rhythms, lets
 * shut presses hold the gauge back, jams the presses the gauge has passed, and then hands the
 * extensions on. Pieces can die separately, so an update first clears pointers to dead ones and
 * later code checks for null.
 */
#include "game/enemies/press.h"

#include <algorithm>
#include <cmath>

#include "game/enemies/pieces.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/frame/resource/resource.h"
#include "game/objects/pressboxes.h"

namespace strivalon {

namespace {

const float halfPi = 1.5707964f;

} // namespace

namespace ns_enemypress {

void PressParts2::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    if (!isSolid(m->from) || !isPlayer(m->from)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(this, m->from, 6.0f, nullptr);
}

PartsEnemy::PartsEnemy() { setLife(40.0f); }

} // namespace ns_enemypress

// ---- Press

Press::Press(int32_t delay, bool startShut, bool driven, bool downward)
    : delay_(delay), startShut_(startShut), driven_(driven), downward_(downward), plateCount_(driven ? 2 : 4) {
    // No box of its own: only its pieces collide.
    setCollisionEnabled(false);
    // A free press has four plates and the first set of boxes; a driven one has two plates and a
    // set chosen by its direction. The plates table must hold at least plateCount_ boxes.
    const vek::Box* housing = &pressBox01;
    const vek::Box* shaft = &pressBox02;
    const vek::Box* plates = pressBox03;
    if (driven && downward) {
        housing = &pressBox04;
        shaft = &pressBox05;
        plates = pressBox06;
    } else if (driven) {
        housing = &pressBox07;
        shaft = &pressBox08;
        plates = pressBox09;
    }
    auto join = [this](ChildGround* g, const vek::Box& b) {
        ChildGround::joinParent(this, g);
        g->setDirection(vek::vector4(1.0f, 0.0f, 0.0f));
        g->setBox(b);
        g->setPosition(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    };
    housing_ = new ns_enemypress::PressParts;
    join(housing_, *housing);
    shaft_ = new ns_enemypress::PressParts;
    join(shaft_, *shaft);
    for (int i = 0; i < plateCount_; ++i) {
        plates_[i] = new ns_enemypress::PressParts2;
        join(plates_[i], plates[i]);
    }
    // A driven press never calls step, so its state stays at this value and says nothing about its
    // extension.
    state_ = startShut ? SHUT : OPEN;
}

void Press::place(const vek::vector4& p) {
    setPosition(p);
    // The press itself carries the position, so the pieces are laid out from a local origin.
    base_ = vek::vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void Press::dropDead() {
    dropIfDead(housing_);
    dropIfDead(shaft_);
    for (ns_enemypress::PressParts2*& p : plates_) dropIfDead(p);
}

// The angle steps are the float constants: closing takes 21 frames and
// opening 61 (the last step lands just short of the limit).
void Press::step() {
    switch (state_) {
    case OPEN:
        extension = 0.0f;
        // Nothing refills delay_, so it lengthens just the first wait. With delay 15 the press
        // leaves its starting state on update 75, and its later waits last 60.
        if (delay_ > 0) --delay_;
        else if (++counter_ >= 60) {
            angle_ = 0.0f;
            counter_ = 0;
            state_ = CLOSING;
            playSound("se030");
        }
        break;
    case CLOSING:
        // Read before the angle moves, so the first closing frame still shows 0. SHUT then writes
        // an exact 1 in place of the sine's near miss.
        extension = std::fabs(std::sin(angle_));
        angle_ += 0.0785398f;
        if (angle_ >= halfPi) {
            counter_ = 0;
            state_ = SHUT;
        }
        break;
    case SHUT:
        extension = 1.0f;
        if (delay_ > 0) --delay_;
        else if (++counter_ >= 60) {
            counter_ = 0;
            angle_ = halfPi;
            state_ = OPENING;
        }
        break;
    default:
        // The same sine run backwards in steps a third the size: the plates ease away from shut
        // and gather speed towards open.
        extension = std::fabs(std::sin(angle_));
        angle_ -= 0.02617994f;
        if (angle_ <= 0.0f) {
            counter_ = 0;
            state_ = OPEN;
        }
        break;
    }
}

void Press::layOut() {
    const vek::vector4 at = addPoint(scroll_, base_);
    if (housing_) housing_->setPosition(at);
    if (shaft_) {
        shaft_->setPosition(at);
        // Starts from the table's box on each update, so the stretch never builds up: extension
        // 0.5 lowers the bottom edge by 60, however long it has been held.
        vek::Box b = pressBox02;
        b.min.y -= 120.0f * extension;
        shaft_->setBox(b);
    }
    const float t = downward_ ? -120.0f : 120.0f;
    for (int i = 0; i < plateCount_; ++i)
        if (plates_[i]) plates_[i]->setPosition(addPoint(at, vek::vector4(0.0f, t * extension, 0.0f)));
    const vek::vector4 c = getCenter();
    // The scroll is kept in the pieces' offset and not in the press's own position, so it is added
    // before the bound test. Driven presses skip this test.
    if (!getBound().isInside(addPoint(c, scroll_)))
        if (IThreadSpecificMethod* m = getThreadSpecificMethod()) m->kill(nullptr, this);
}

void Press::layOutDriven() {
    if (housing_) housing_->setPosition(base_);
    vek::Box b = pressBox05;
    float lift;
    if (downward_) {
        b.min.y -= 170.0f * extension;
        lift = -170.0f * extension;
    } else {
        // The upward press keeps 20 units of lift when open: extension 0 gives 20, and 1 gives
        // 190. The shaft's top edge rises by the same amount as the plates.
        b.max.y += 170.0f * extension + 20.0f;
        b.min.y -= 10.0f;
        lift = 170.0f * extension + 20.0f;
    }
    if (shaft_) {
        shaft_->setPosition(base_);
        shaft_->setBox(b);
    }
    for (int i = 0; i < plateCount_; ++i)
        if (plates_[i]) plates_[i]->setPosition(addPoint(base_, vek::vector4(0.0f, lift, 0.0f)));
}

// Neither mode follows a parent: the pieces follow the press.
void Press::onUpdate(UpdateMessage*) {
    dropDead();
    // Only layOut uses this sum. A driven press is moved by its owner, which calls place again on
    // each update.
    scroll_ = addPoint(scroll_, scrollStep);
    if (driven_) {
        layOutDriven();
    } else {
        step();
        layOut();
    }
    ++frame_;
}

// ---- PressTypeB_Sub

namespace {
// One column for each press, from x -60 to x 60. The last closes and opens fastest but starts 30
// updates after the first.
const int32_t openingTimes[3] = {30, 22, 15};
const int32_t closingTimes[3] = {21, 15, 8};
const int32_t rhythmDelays[3] = {0, 15, 30};
const float pressX[3] = {-60.0f, 0.0f, 60.0f};
} // namespace

PressTypeB_Sub::PressTypeB_Sub(bool upper, int32_t spinDownTime) : upper_(upper), spinDownTime_(spinDownTime) {
    const vek::Box* frame = upper ? pressBox10 : pressBox11;
    for (int i = 0; i < 4; ++i) {
        pieces_[i] = new Parts;
        ChildGround::joinParent(this, pieces_[i]);
        // The fourth piece is the gauge bar, which onUpdate resizes.
        pieces_[i]->setBox(i < 3 ? frame[i] : upper ? pressBox12 : pressBox13);
    }
    for (int i = 0; i < 3; ++i) {
        presses_[i] = new Press(0, true, true, upper);
        ChildGround::joinParent(this, presses_[i]);
        rhythms_[i].openingTime = openingTimes[i];
        rhythms_[i].closingTime = closingTimes[i];
        rhythms_[i].delay = rhythmDelays[i];
    }
    // Takes the address of lock_, not its value, because RUN_OUT clears the flag later.
    gear_ = new SmallGear_PressTypeB(&lock_);
    ChildGround::joinParent(this, gear_);
    gear_->setPosition(upper ? vek::vector4(-200.0f, -200.0f, 0.0f, 1.0f) : vek::vector4(-200.0f, -25.0f, 0.0f, 1.0f));
}

void PressTypeB_Sub::place(const vek::vector4& p) {
    setPosition(p);
    placed_ = true;
    const float c = upper_ ? 40.0f : 120.0f;
    // Each press is placed from p itself, not as an offset from this object, so place must be
    // called again whenever the sub moves.
    for (int i = 0; i < 3; ++i)
        if (presses_[i]) presses_[i]->place(vek::vector4(p.x + pressX[i], p.y - c, p.z, 1.0f));
}

void PressTypeB_Sub::dropDead() {
    for (Parts*& p : pieces_) dropIfDead(p);
    for (Press*& p : presses_) dropIfDead(p);
    dropIfDead(gear_);
}

void PressTypeB_Sub::stepPress(Rhythm& r) {
    switch (r.state) {
    case 0:
        r.extension = 0.0f;
        // The delay is used up in the first open wait, which staggers the three presses once;
        // after that they drift by their different travel times.
        if (r.delay > 0) --r.delay;
        else if (++r.counter >= 30) {
            r.angle = 0.0f;
            r.state = 1;
        }
        break;
    case 1:
        r.extension = std::fabs(std::sin(r.angle));
        // A closingTime of 15 turns the angle by 6 degrees an update, so shutting takes about 15
        // updates. The time must not be 0; the constructor fills it from the tables.
        r.angle += halfPi / static_cast<float>(r.closingTime);
        if (r.angle >= halfPi) {
            r.state = 2;
            r.extension = 1.0f;
            r.counter = 0;
        }
        break;
    case 2:
        r.extension = 1.0f;
        if (r.delay > 0) --r.delay;
        else if (++r.counter >= 30) {
            r.angle = halfPi;
            r.state = 3;
        }
        break;
    default:
        r.extension = std::fabs(std::sin(r.angle));
        r.angle -= halfPi / static_cast<float>(r.openingTime);
        if (r.angle <= 0.0f) {
            r.extension = 0.0f;
            r.counter = 0;
            r.angle = 0.0f;
            r.state = 0;
        }
        break;
    }
}

void PressTypeB_Sub::stepState() {
    switch (state_) {
    case LOCKED:
        if (gear_) {
            gear_->setSide(true);
            gear_->setRotateSpeed(0.0f);
        }
        gauge_ = 1.0f;
        // Holds the gauge full for 361 updates, since the count has to exceed lockedTime.
        if (++counter_ > lockedTime) {
            counter_ = 0;
            state_ = SPIN_DOWN;
        }
        break;
    case SPIN_DOWN:
        if (gear_) gear_->setRotateSpeed(-64.0f);
        // Drops by 0.01 an update: 0.5 when the count is 50. A spinDownTime under 100 ends early,
        // and the gauge then jumps to 0.
        gauge_ = std::min(1.0f, 1.0f - 0.01f * static_cast<float>(counter_));
        if (++counter_ > spinDownTime_) {
            gauge_ = 0.0f;
            counter_ = 0;
            state_ = RUN_OUT;
        }
        break;
    case RUN_OUT: {
        // Loses a tenth of its speed an update; from 64 that takes about 68 updates to fall below
        // 0.05. With the gear dead the speed counts as 0 and the state ends at once.
        const float s = gear_ ? gear_->getRotateSpeed() * 0.9f : 0.0f;
        if (gear_) gear_->setRotateSpeed(s);
        if (std::fabs(s) < 0.05f) {
            if (gear_) {
                gear_->setSide(false);
                gear_->setRotateSpeed(0.0f);
                // Sets the reference angle, so that turns made while locked add nothing to the
                // gauge.
                lastAngle_ = gear_->getRotate();
            }
            gauge_ = 0.0f;
            reserve_ = 0.0f;
            counter_ = 0;
            lock_ = false;
            state_ = FREE;
        }
        break;
    }
    default:
        if (counter_++ == 0) break;
        {
            // A dead gear gives no change in angle: the gauge gains nothing more from turning, but
            // the presses keep their rhythm.
            const float angle = gear_ ? gear_->getRotate() : lastAngle_;
            const float d = std::fabs(angle - lastAngle_);
            // Turning either way fills the gauge; 5000 units of rotation take it from 0 to 1.
            // Changes under 0.01 are ignored.
            if (d >= 0.01f) gauge_ += 0.0002f * d;
            for (Rhythm& r : rhythms_) stepPress(r);
            lastAngle_ = angle;
        }
        break;
    }
}

void PressTypeB_Sub::release() {
    // Pays out at most 0.025 a call, so a reserve of 0.1 needs four calls. gate can call this
    // several times in one update.
    const float m = std::min(0.025f, reserve_);
    reserve_ = std::max(0.0f, reserve_ - m);
    previous_ = gauge_;
    gauge_ += m;
}

// Press i holds the gauge at i / 3 while it is shut; the gain waits as reserve.
void PressTypeB_Sub::gate() {
    const float d = std::fabs(gauge_) - std::fabs(previous_);
    bool held = false;
    for (int i = 0; i < 3; ++i) {
        const float third = static_cast<float>(i) / 3.0f;
        // A press the gauge has already passed can no longer hold it. One exactly at the gauge
        // still can, which keeps the gauge held from update to update.
        if (third < previous_) continue;
        if (rhythms_[i].extension > 0.55f) {
            // With the gauge going from 0.32 to 0.34 while press 1 is shut, the gain of 0.02 goes
            // to the reserve and the gauge stops at a third.
            reserve_ = std::min(1.0f, reserve_ + d);
            gauge_ = std::min(gauge_, third);
            held = true;
            break;
        }
        release();
    }
    if (!held && reserve_ > 0.0f) release();
}

void PressTypeB_Sub::onUpdate(UpdateMessage*) {
    dropDead();
    stepState();
    gate();
    // A press the gauge has passed jams about half shut. stepPress works the extension out again
    // from the angle, so the cap does not disturb the rhythm.
    if (gauge_ > 0.0f) rhythms_[0].extension = std::min(rhythms_[0].extension, 0.533f);
    if (gauge_ > 1.0f / 3.0f) rhythms_[1].extension = std::min(rhythms_[1].extension, 0.533f);
    if (gauge_ > 2.0f / 3.0f) rhythms_[2].extension = std::min(rhythms_[2].extension, 0.533f);
    gauge_ = std::min(gauge_, 1.0f);
    if (pieces_[3]) {
        vek::Box b = upper_ ? pressBox12 : pressBox13;
        // Draws the bar's right edge back as the gauge empties: 0.25 takes 135 off, and 0 takes
        // off 180.
        b.max.x += (1.0f - gauge_) * -180.0f;
        pieces_[3]->setBox(b);
    }
    // Stored after the clamp, so the next gate measures just the new gain.
    previous_ = gauge_;
    for (int i = 0; i < 3; ++i)
        if (presses_[i]) presses_[i]->extension = rhythms_[i].extension;
    if (placed_) {
        placed_ = false;
        // The place call below sets placed_ again, so start_ follows the position and each update
        // moves the sub one scroll step further.
        start_ = getPosition();
    }
    place(addPoint(start_, scrollStep));
    ++frame_;
}

// ---- PressTypeB

PressTypeB::PressTypeB(int32_t spinDownTime) {
    setCollisionEnabled(false);
    subs_[0] = new PressTypeB_Sub(true, spinDownTime);
    subs_[1] = new PressTypeB_Sub(false, spinDownTime);
    for (int i = 0; i < 2; ++i) {
        blocks_[i] = new ns_enemypress::PartsEnemy;
        ChildEnemy::joinParent(this, blocks_[i]);
        blocks_[i]->setBox(pressBox14[i]);
    }
}

void PressTypeB::place(const vek::vector4& p) {
    setPosition(p);
    placed_ = true;
    if (subs_[0]) subs_[0]->place(p);
    // The lower frame sits 310 below the upper one.
    if (subs_[1]) subs_[1]->place(vek::vector4(p.x, p.y - 310.0f, p.z, 1.0f));
}

// No bound test and no parent: it moves with the scroll.
void PressTypeB::onUpdate(UpdateMessage*) {
    for (PressTypeB_Sub*& s : subs_) dropIfDead(s);
    for (ns_enemypress::PartsEnemy*& b : blocks_) dropIfDead(b);
    if (placed_) {
        placed_ = false;
        start_ = getPosition();
    }
    // Moves this object alone; the subs advance through their own onUpdate.
    setPosition(addPoint(start_, scrollStep));
    placed_ = true;
}

} // namespace strivalon
