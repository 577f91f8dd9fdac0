/*
 * Builds a wheel from many pieces and runs it through waiting, rolling, bursting and done, one
 * step per update. The position is made anew each frame from the start place, the summed scroll
 * and the distance rolled, so a position set from outside does not last. Most pieces are joined to
 * the wheel or to its arms, but the four push rims are free objects that the wheel places itself.
 * Pushes on those rims change the spin, which sets how far the wheel rolls in the next frames.
 */
#include "game/enemies/wheel.h"

#include <algorithm>

#include "game/enemies/common.h"
#include "game/enemies/pieces.h"
#include "game/enemies/hatches.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"

namespace strivalon {

namespace {

vek::Box xyBox(float x0, float x1, float y0, float y1, float z0 = -15.0f, float z1 = 15.0f) {
    return vek::Box(vek::vector4(x0, y0, z0), vek::vector4(x1, y1, z1));
}

// Rim (0-11) and arms (12-15).
const vek::Box pieceBoxes[16] = {
    xyBox(-75.5f, 75.5f, -195, -165), xyBox(-75.5f, 75, 165, 195),     xyBox(-195, -165, -75.5f, 75.5f),
    xyBox(165, 195, -75.5f, 75.5f),   xyBox(-115, -55, -175, -145),    xyBox(55, 115, -175, -145),
    xyBox(-115, -55, 145, 175),       xyBox(55, 115, 145, 175),        xyBox(-175, -145, -115, -55),
    xyBox(145, 175, -115, -55),       xyBox(-175, -145, 55, 115),      xyBox(145, 175, 55, 115),
    xyBox(-15, 5, 0, 105),            xyBox(-5, 15, -105, 0),          xyBox(0, 105, -0.5f, 15),
    xyBox(-105, 0, -15, 0.5f),
};
const vek::Box spokeBoxes[2] = {xyBox(-15, 15, -165, 165, -15, -10), xyBox(-165, 165, -15, 15, -15, -10)};
const vek::Box blockBoxes[4] = {xyBox(-144, -84, -144, -84), xyBox(84, 144, -144, -84), xyBox(-144, -84, 84, 144),
                                xyBox(84, 144, 84, 144)};
// Entry i of this table and of the next belongs to arm piece 12 + i, to which the constructor
// joins hatch i.
const vek::vector4 hatchDirections[4] = {vek::vector4(1, 0, 0), vek::vector4(-1, 0, 0), vek::vector4(0, -1, 0),
                                         vek::vector4(0, 1, 0)};
const vek::vector4 hatchPlaces[4] = {vek::vector4(7.5f, 42, 0, 1), vek::vector4(-7.5f, -42, 0, 1),
                                     vek::vector4(42, 7.5f, 0, 1), vek::vector4(-42, -7.5f, 0, 1)};

} // namespace

void Wheel::PartsGround::onCollide(CollideMessage* m) {
    ChildGround::onCollide(m);
    // Enemies and fragments (type flag 2), never players.
    if (!isSolid(m->from) || !isEnemy(m->from)) return;
    if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(this, m->from, 1110.0f, nullptr);
}

void Wheel::PartsGround_::setMaterial() { setDarkMaterial(); }

void Wheel::PartsGround2::onUpdate(UpdateMessage* m) {
    ChildGround::onUpdate(m);
    IGame* g = getGame();
    // The charge level is that of player 0, stored every frame for onAccel. With no player the
    // last level stays.
    if (IPlayer* p = g && g->getPlayerCount() > 0 ? g->getPlayer(0) : nullptr) level_ = p->getChargeLevel();
}

void Wheel::PartsGround2::onAccel(AccelMessage* m) {
    // The flag is shared through the wheel, so the four rims together pass on one push a frame.
    if (!wheel_ || wheel_->isDead() || wheel_->pushed_) return;
    if (!isSolid(m->from) || !isPlayer(m->from)) return;
    // Level 2 pushes 1.5 times and level 3 twice as hard as the rest: a push of length 10 changes
    // the spin by about 0.62, 0.92 or 1.23.
    const float k = level_ == 2 ? 0.092307694f : level_ == 3 ? 0.12307692f : 0.06153846f;
    const float l = vek::vector4(m->vector.x, m->vector.y, m->vector.z, 0.0f).length() * k;
    // The whole length counts, but only the sign of x picks the direction; an x of 0 adds spin.
    wheel_->spin_ += m->vector.x >= 0.0f ? l : -l;
    wheel_->pushed_ = true;
}

void Wheel::PartsGround2::detach() { wheel_ = nullptr; }

Wheel::PartsEnemy::PartsEnemy() { setLife(40.0f); }

Wheel::Wheel() {
    // The wheel itself takes no part in collisions; its pieces do.
    setCollisionEnabled(false);
    for (int i = 0; i < 16; ++i) {
        pieces_[i] = new PartsGround;
        ChildGround::joinParent(this, pieces_[i]);
        pieces_[i]->setBox(pieceBoxes[i]);
    }
    for (int i = 0; i < 2; ++i) {
        spokes_[i] = new PartsGround_;
        ChildGround::joinParent(this, spokes_[i]);
        spokes_[i]->setBox(spokeBoxes[i]);
    }
    for (int i = 0; i < 4; ++i) {
        rims_[i] = new PartsGround2(this);
        rims_[i]->setBox(pieceBoxes[i]);
        // In the wheel's group: they lie on rim pieces 0-3.
        rims_[i]->setGroup(getGroup());
    }
    for (int i = 0; i < 4; ++i) {
        blocks_[i] = new PartsEnemy;
        ChildEnemy::joinParent(this, blocks_[i]);
        blocks_[i]->setBox(blockBoxes[i]);
    }
    for (int i = 0; i < 4; ++i) {
        hatches_[i] = new SmallHatch(RefPtr<IControler>(new Hatch_Laser(0)));
        // The hatch hangs on an arm, not on the wheel, so its place and direction are in the arm's
        // space.
        ChildEnemy::joinParent(pieces_[12 + i], hatches_[i]);
        hatches_[i]->setDirection(hatchDirections[i]);
        hatches_[i]->setPosition(hatchPlaces[i]);
    }
}

// The cue goes with the wheel; the pieces are not read here (they may be gone).
Wheel::~Wheel() {}

void Wheel::onConstruct(ConstructMessage* m) {
    MoveGround::onConstruct(m);
    baseDirection_ = getDirection();
    // Until it rolls it keeps its own facing.
    rolledDirection_ = baseDirection_;
}

// A linear congruential generator; the unsigned overflow is defined and wanted. Results run from 0
// to 32767, and as the seed starts at 1 every wheel draws the same row, beginning with 16838.
uint32_t Wheel::nextRandom() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ / 65536u) % 32768u;
}

void Wheel::detachRims() {
    for (PartsGround2*& r : rims_) {
        if (r && !r->isDead()) {
            // The rim forgets the wheel before it is killed, so a late push cannot reach a wheel
            // that is going. The slots are cleared below, which makes a second call harmless when
            // onKill and onDestroy both run.
            r->detach();
            if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, r);
        }
        r = nullptr;
    }
}

void Wheel::onKill(KillMessage* m) {
    detachRims();
    MoveGround::onKill(m);
}

void Wheel::onDestroy(DestroyMessage* m) {
    detachRims();
    MoveGround::onDestroy(m);
}

void Wheel::onUpdate(UpdateMessage* m) {
    MoveGround::onUpdate(m);
    scroll_ = addPoint(scroll_, scrollStep);
    // Dead parts are dropped before the phases run, as the loops below use these pointers.
    for (PartsEnemy*& b : blocks_) dropIfDead(b);
    for (SmallHatch*& h : hatches_) dropIfDead(h);
    for (PartsGround2*& r : rims_) dropIfDead(r);
    switch (phase_) {
    case WAITING:
        // With a waitTime of 800, rolling is set on the 801st update.
        if (++counter_ > waitTime) {
            baseDirection_ = getDirection();
            // Pushes taken while waiting are wiped here, so the wheel starts from rest.
            spin_ = rampA_ = rampB_ = 0.0f;
            counter_ = 0;
            phase_ = ROLLING;
            cue_.start();
        }
        break;
    case ROLLING: {
        // The first ramp is full after about 5 frames and the second after about 80, which eases
        // the turning in.
        rampA_ = std::min(rampA_ + 0.02f, 0.1f);
        rampB_ = std::min(rampB_ + 0.0125f, 1.0f);
        // The spin drifts back to about 1 by 0.1 a frame: pushed to 3, it needs some 20 frames to
        // settle.
        if (spin_ > 1.0f) spin_ -= 0.1f;
        else if (spin_ < 1.0f) spin_ += 0.1f;
        // With both ramps full this is -0.4 times the distance, so 100 rolled gives -40. The turn
        // is applied to the base direction, not to the last one, so errors do not add up.
        const float angle = rampA_ * rolled_.x * rampB_ * (-1.0f / 180.0f) * 720.0f;
        // At a spin of 1 this is 1.3 a frame, about 2015 frames to reach 2620 without pushes. A
        // negative spin rolls the wheel back.
        rolled_.x += spin_ * 1.3f;
        vek::matrix44 turn;
        rotateAxis(vek::vector4(0.0f, 0.0f, 1.0f, 0.0f), turn, angle);
        rolledDirection_ = transformDirection(turn, baseDirection_);
        ++counter_;
        if (rolled_.x >= 2620.0f) {
            phase_ = BURSTING;
            counter_ = 0;
        }
        break;
    }
    case BURSTING:
        // The counter runs from 0 to 60 here, which gives seven impacts, each offset by -99 to 100
        // in x and y.
        if (counter_ % 10 == 0) {
            const float dx = 100.0f - static_cast<float>(nextRandom() % 200u);
            const float dy = 100.0f - static_cast<float>(nextRandom() % 200u);
            seam::createMediumImpact(addPoint(getPosition(), vek::vector4(dx, dy, 50.0f)));
            ++impacts_;
        }
        if (++counter_ > 60) {
            if (IThreadSpecificMethod* t = getThreadSpecificMethod()) {
                // Only the blocks and hatches are destroyed; the wheel and its other pieces stay
                // and keep moving with the scroll.
                for (PartsEnemy* b : blocks_)
                    if (b) t->destroy(this, b, 0);
                for (SmallHatch* h : hatches_)
                    if (h) t->destroy(this, h, 0);
            }
            phase_ = DONE;
        }
        break;
    default:
        break;
    }
    setPosition(addPoint(addPoint(start, scroll_), rolled_));
    setDirection(rolledDirection_);
    // Having no parent, the rims would stay behind without this copy.
    for (PartsGround2* r : rims_) {
        if (!r) continue;
        r->setDirection(getDirection());
        r->setPosition(getPosition());
    }
    // Opens the next frame for one new push.
    pushed_ = false;
    ++frame_;
}

} // namespace strivalon
