/*
 * Moves terrain pieces step by step from stored offsets. Door leaves and fence blocks rebuild
 * their position at each update from a fixed origin, the summed scroll and their own slide, so a
 * position set from outside does not last. A gate row instead shifts its blocks by its gear's
 * speed and stops them at two fixed places beside the plate. The door and the gate clear pointers
 * to dead pieces at each update, while the fence tests its blocks whenever it touches them.
 */
#include "game/enemies/gimmicks.h"

#include <algorithm>

#include "game/enemies/common.h"
#include "game/enemies/pieces.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/pressboxes.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

void killSelf(GameObject* o) {
    if (IThreadSpecificMethod* t = o->getThreadSpecificMethod()) t->kill(nullptr, o);
}

} // namespace

// ---- Door

Door::PartsGround::PartsGround(bool side, float delay) : side_(side), delay_(delay) {
    // The two boxes meet at x = 0, so the leaves form one closed wall while open_ is 0.
    setBox(side ? vek::Box(vek::vector4(-140.0f, -40.0f, -15.0f), vek::vector4(0.0f, 0.0f, 15.0f))
                : vek::Box(vek::vector4(0.0f, -40.0f, -15.0f), vek::vector4(140.0f, 0.0f, 15.0f)));
}

// The position is set before open_ grows, so a step shows one update later. With a delay of 3, two
// updates only scroll and the third takes the first step; delays of 0 and 1 both start at once.
void Door::PartsGround::onUpdate(UpdateMessage*) {
    scroll_ = addPoint(scroll_, scrollStep);
    const float x = side_ ? -open_ : open_;
    setPosition(addPoint(addPoint(base, scroll_), vek::vector4(x, 0.0f, 0.0f)));
    delay_ -= 1.0f;
    if (delay_ > 0.0f) return;
    delay_ = 0.0f;
    // After 140 steps open_ equals the box's width, and the leaf is removed on the update that
    // places it there.
    if (opening_ > 139) {
        killSelf(this);
        return;
    }
    open_ += 1.0f;
    ++opening_;
}

Door::Door(int32_t delay) : delay_(delay) {
    setCollisionEnabled(false);
    for (int i = 0; i < 2; ++i) leaves_[i] = new PartsGround(i == 0, static_cast<float>(delay));
}

// Only the base changes: scroll that a leaf has already gathered stays added to the new place.
void Door::place(const vek::vector4& p) {
    setPosition(p);
    placed_ = p;
    for (PartsGround* l : leaves_)
        if (l) l->base = p;
}

void Door::onUpdate(UpdateMessage* m) {
    MoveGround::onUpdate(m);
    for (PartsGround*& l : leaves_) dropIfDead(l);
    ++frame_;
}

// ---- Exband

namespace {
const vek::Box exbandBound(vek::vector4(2500.0f, 2500.0f, 2500.0f));
}

ExbandParts::ExbandParts(bool side) : side_(side) {
    setBox(vek::Box(vek::vector4(-20.0f, -20.0f, -20.0f), vek::vector4(10.0f, 20.0f, 20.0f)));
    setBound(exbandBound);
}

// Speed builds up over repeated calls: from rest the first call moves 0.8 and keeps a speed of
// 1.2, the second moves 1.28, and the step levels off near 2. The clamp holds the slide at 80
// units from the start.
void ExbandParts::slide() {
    speed_ += 2.0f;
    if (side_) {
        if (slide_.x < 80.0f) slide_.x = std::min(80.0f, slide_.x + 0.4f * speed_);
    } else if (slide_.x > -80.0f) {
        slide_.x = std::max(-80.0f, slide_.x - 0.4f * speed_);
    }
    speed_ *= 0.6f;
}

void ExbandParts::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    slide();
}

void ExbandParts::onAccel(AccelMessage* m) {
    // This gives 70 updates of sliding, as onUpdate takes 2 off each time. A new push restarts the
    // time instead of adding to it.
    if (isSolid(m->from) && isPlayer(m->from)) timer_ = 140.0f;
}

// No bound test and no parent-following: only these steps.
void ExbandParts::onUpdate(UpdateMessage*) {
    // The position found at the first update becomes the origin, so Exband::place has to run
    // before it.
    if (count_ == 0) start_ = getRelativePosition();
    ++count_;
    if (timer_ > 0.0f) {
        slide();
        timer_ = std::max(0.0f, timer_ - 2.0f);
    }
    scroll_ = addPoint(addPoint(scroll_, drift), scrollStep);
    setPosition(addPoint(addPoint(start_, slide_), scroll_));
    if (slide_.x > 0.0f) slide_.x -= 0.2f;
    else if (slide_.x < 0.0f) slide_.x += 0.2f;
}

ExbandLaunch::ExbandLaunch(bool side) : side_(side) {
    setBox(vek::Box(vek::vector4(10.0f, -20.0f, -20.0f), vek::vector4(20.0f, 20.0f, 20.0f)));
    setBound(exbandBound);
}

void ExbandLaunch::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    // The test matches once, on the second update, so each launcher fires a single laser.
    if (frame_ == 1) {
        Laser* l = new Laser(this);
        l->setParent(this);
        l->radius = 10.0f;
    }
    ++frame_;
}

// Each launcher hangs under its block and moves with it. The blocks start 340 apart and slide at
// most 80 each, so their origins stay at least 180 apart.
Exband::Exband() {
    setCollisionEnabled(false);
    for (int i = 0; i < 2; ++i) {
        const bool a = i == 0;
        blocks_[i] = new ExbandParts(a);
        ChildGround::joinParent(this, blocks_[i]);
        blocks_[i]->setPosition(vek::vector4(a ? 0.0f : 340.0f, 0.0f, 0.0f, 1.0f));
        launchers_[i] = new ExbandLaunch(a);
        launchers_[i]->setDirection(vek::vector4(a ? 1.0f : -1.0f, 0.0f, 0.0f));
        ChildGround::joinParent(blocks_[i], launchers_[i]);
        launchers_[i]->setPosition(vek::vector4(a ? 0.0f : -10.0f, 0.0f, 0.0f, 1.0f));
    }
}

void Exband::place(const vek::vector4& p) {
    if (blocks_[0] && !blocks_[0]->isDead()) blocks_[0]->setPosition(addPoint(p, offset_));
    if (blocks_[1] && !blocks_[1]->isDead())
        blocks_[1]->setPosition(addPoint(addPoint(p, vek::vector4(340.0f, 0.0f, 0.0f)), offset_));
}

void Exband::setOffset(const vek::vector4& v) {
    offset_ = v;
    for (ExbandParts* b : blocks_)
        if (b && !b->isDead()) b->drift = v;
}

// ---- Filter

FilterObj::PartsBackGround::PartsBackGround() { setBox(pressBox15); }

void FilterObj::PartsBackGround::setMaterial() { setDarkMaterial(); }

FilterObj::Parts::Parts() { setBox(pressBox16); }

FilterObj::FilterObj(bool upper) : upper_(upper) {
    setCollisionEnabled(false);
    setBound(vek::Box(vek::vector4(1000.0f, 1000.0f, 1000.0f)));
    plate_ = new PartsBackGround;
    for (Parts*& b : blocks_) b = new Parts;
    gear_ = new SmallGear_Fillter;
    gear_->setSide(upper);
}

void FilterObj::dropDead() {
    dropIfDead(plate_);
    for (Parts*& b : blocks_) dropIfDead(b);
    dropIfDead(gear_);
}

namespace {
// Block k sits 240 k to the right of block 0.
const float blockStep = 240.0f;
// Offsets from the plate's x at the two ends of the travel; the sets differ by 360, the distance a
// row can slide.
const float upperBlocks[3] = {-420.0f, -180.0f, 60.0f};
const float lowerBlocks[3] = {-60.0f, 180.0f, 420.0f};
} // namespace

void FilterObj::layOut(const vek::vector4& p) {
    GameObject* layer = findLayer(this);
    const float dy = upper_ ? 0.0f : -40.0f;
    plate_->setParent(layer);
    plate_->setPosition(vek::vector4(p.x, p.y + dy, p.z, 1.0f));
    const float* xs = upper_ ? upperBlocks : lowerBlocks;
    for (int i = 0; i < 3; ++i) {
        if (!blocks_[i]) continue;
        blocks_[i]->setParent(layer);
        blocks_[i]->setPosition(vek::vector4(p.x + xs[i], p.y + dy, p.z, 1.0f));
    }
    if (gear_) {
        gear_->setParent(layer);
        gear_->setPosition(vek::vector4(p.x + (upper_ ? 210.0f : -210.0f), p.y - 125.0f, p.z, 1.0f));
    }
}

void FilterObj::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    dropDead();
    GameObject* parent = getParent();
    // Without a parent frame_ stays 0, so layOut waits until there is one. A row that has lost its
    // plate no longer slides.
    if (!plate_ || !parent) return;
    const vek::vector4 p = addPoint(parent->getPosition(), scrollStep);
    if (frame_ == 0) layOut(p);
    if (gear_) moveBy(gear_, scrollInParent(gear_));
    // Measured from any live block by its place in the row.
    int k = 0;
    while (k < 3 && !blocks_[k]) ++k;
    const float s = gear_ ? gear_->getRotateSpeed() : 0.0f;
    if (k < 3) {
        const float plateX = plate_->getRelativePosition().x;
        // Block 1 at plateX - 180 gives 180 + 240 = 420, the same as block 0 at plateX - 420, so
        // losing a block does not change d.
        const float d = plateX - (blocks_[k]->getRelativePosition().x - blockStep * static_cast<float>(k));
        auto setRow = [this, plateX](const float (&xs)[3]) {
            if (gear_) gear_->setRotateSpeed(0.0f);
            for (int i = 0; i < 3; ++i) {
                if (!blocks_[i]) continue;
                vek::vector4 r = blocks_[i]->getRelativePosition();
                r.x = plateX + xs[i];
                blocks_[i]->setPosition(r);
            }
        };
        // The sign of s lets a gear that turns back move the row off its stop: at d = 420 a speed
        // of -10 shifts the blocks 0.5 to the right.
        if (d > 420.0f && s > 0.0f) setRow(upperBlocks);
        else if (d < 60.0f && s < 0.0f) setRow(lowerBlocks);
        else
            for (Parts* b : blocks_)
                if (b) moveBy(b, vek::vector4(-0.05f * s, 0.0f, 0.0f, 0.0f));
    }
    ++frame_;
}

Filter::Filter() { setCollisionEnabled(false); }

void Filter::onUpdate(UpdateMessage* m) {
    MoveGround::onUpdate(m);
    if (frame_ == 0) {
        for (int i = 0; i < 2; ++i) {
            rows_[i] = new FilterObj(i == 0);
            ChildGround::joinParent(this, rows_[i]);
        }
    }
    for (FilterObj*& r : rows_) dropIfDead(r);
    moveBy(this, scrollStep);
    ++frame_;
}

} // namespace strivalon
