/*
 * Runs launch bays as two cooperating parts. A hatch owns the lid, its drawing and its damage,
 * while a controller counts frames and calls open, close and its launch step on the hatch. The lid
 * moves through a member function pointer that the hatch's update calls until the motion ends and
 * clears it. Programs open the lid 50 or more frames before the first launch, longer than the 30
 * or 45 frames it needs, and launched objects are handed to the layer, not kept under the hatch.
 */
#include "game/enemies/hatches.h"

#include <cmath>

#include "game/enemies/bolt.h"
#include "game/enemies/common.h"
#include "game/enemies/fighter.h"
#include "game/enemies/mines.h"
#include "game/enemies/shell.h"
#include "game/frame/play/messenger.h"
#include "game/objects/damage.h"
#include "game/objects/layer.h"
#include "game/objects/weapons.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

} // namespace

// ---- HatchBase

HatchBase::HatchBase(RefPtr<IControler> controler, const Shape& shape) : lidFrames_(shape.lidFrames) {
    setControler(controler);
    setLife(shape.life);
    setCredit(shape.credit);
    setBox(shape.box);
    setDirection(vek::vector4(0.0f, 1.0f, 0.0f));
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    // The order of the seven boxes matters: drawBox takes index 2 as the lid and draws the others
    // fixed.
    for (int i = 0; i < 7; ++i) buildBoxModel(models_[i], shape.models[i]);
}

void HatchBase::checkBound() {
    if (!getParent()) BasicEnemy::checkBound();
}

void HatchBase::draw() {
    // The frame carries the hit flash; the core box is not drawn.
    const bool damaged = isDamaged();
    // While the hatch warms up, the flash counter neither advances nor resets.
    const bool counts = !drawWarmingUp();
    if (damaged) setEmission(hitFlashColour(counts ? flash_++ : flash_, getDamage()));
    else if (counts) flash_ = 0;
    {
        vek::ModelviewMatrixSaver saver;
        glMultMatrixf(getMatrix().data());
        drawBox();
    }
    // The glow is set back to black so that it does not carry over to whatever is drawn next.
    if (damaged) setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

// In the hatch's own space, as every drawBox.
void HatchBase::drawBox() {
    for (int i = 0; i < 7; ++i) {
        if (i != 2) {
            drawBoxArray(models_[i]);
            continue;
        }
        vek::matrix44 lid;
        lid.translate(0.0f, 0.0f, lidZ_);
        drawBoxArray(models_[i], lid);
    }
}

void HatchBase::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    if (lidMotion_) (this->*lidMotion_)();
}

// open_ changes at once and not when the lid arrives, so a repeated call does nothing and cannot
// restart the motion.
void HatchBase::open() {
    if (open_) return;
    lidMotion_ = &HatchBase::opening;
    open_ = true;
}

void HatchBase::close() {
    if (!open_) return;
    lidMotion_ = &HatchBase::closing;
    open_ = false;
}

void HatchBase::opening() {
    const int32_t n = ++lidCount_;
    // A quarter sine wave: quick at first, then slowing to a stop at 25. With 30 lid frames, frame
    // 15 gives 25 * sin(45 degrees), about 17.7.
    lidZ_ = 25.0f * std::sin(90.0f * degToRad * static_cast<float>(n) / static_cast<float>(lidFrames_));
    if (n >= lidFrames_) {
        lidCount_ = 0;
        lidMotion_ = nullptr;
    }
}

void HatchBase::closing() {
    const int32_t n = ++lidCount_;
    lidZ_ = 25.0f * std::cos(90.0f * degToRad * static_cast<float>(n) / static_cast<float>(lidFrames_));
    if (n >= lidFrames_) {
        // The cosine of 90 degrees is not exactly 0 in floating point, so the closed height is set
        // outright.
        lidZ_ = 0.0f;
        lidCount_ = 0;
        lidMotion_ = nullptr;
    }
}

// ---- SmallHatch, LargeHatch

namespace {
vek::Box corners(float ax, float ay, float az, float bx, float by, float bz) {
    return vek::Box(vek::vector4(ax, ay, az), vek::vector4(bx, by, bz));
}
} // namespace

SmallHatch::SmallHatch(RefPtr<IControler> controler)
    : HatchBase(controler, Shape{30.0f,
                                 40.0f,
                                 corners(0, -30, -15, 50, 30, 15),
                                 {corners(0, -20, 12, 40, 20, 15), corners(0, -30, -15, 50, 30, -12),
                                  corners(30, -20, -12, 50, 20, 10), corners(0, -20, -12, 5, 20, 12),
                                  corners(0, 20, -12, 50, 30, 12), corners(0, -30, -12, 50, -20, 12),
                                  corners(0, -35, -8, 25, 35, 8)},
                                 30}) {}

void SmallHatch::onCollide(CollideMessage* m) {
    HatchBase::onCollide(m);
    if (isGround(m->from)) destroyBy(m->from);
    else takeCollisionDamage(m, this, 0.2f);
}

void SmallHatch::onDestroy(DestroyMessage* m) {
    HatchBase::onDestroy(m);
    // The impact effect appears only for a destroy value of 0; other values remove the hatch
    // without it.
    if (m->value == 0) seam::createSmallImpact(getPosition());
}

LargeHatch::LargeHatch(RefPtr<IControler> controler)
    : HatchBase(controler, Shape{80.0f,
                                 80.0f,
                                 corners(0, -50, -15, 100, 50, 15),
                                 {corners(0, -40, 12, 90, 40, 21), corners(0, -50, -15, 100, 50, -12),
                                  corners(90, -40, -12, 100, 40, 18), corners(0, -40, -12, 10, 40, 18),
                                  corners(0, 40, -12, 100, 50, 18), corners(0, -50, -12, 100, -40, 18),
                                  corners(0, -35, 15, 65, 35, 25)},
                                 45}) {}

void LargeHatch::onCollide(CollideMessage* m) {
    HatchBase::onCollide(m);
    if (isGround(m->from)) {
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->damage(m->from, this, 3.0f, nullptr);
    } else {
        takeCollisionDamage(m, this, 0.1f);
    }
}

void LargeHatch::onDestroy(DestroyMessage* m) {
    HatchBase::onDestroy(m);
    if (m->value == 0) seam::createMediumImpact(getPosition());
}

// ---- launching programs

vek::vector4 Hatch_Controler::launchDirection(ILayer* l) {
    // The hatch's direction is held in its parent's space, so the product leads from there to
    // world space and on into the layer.
    HatchBase* h = getObject();
    return transformDirection(h->getParentMatrix() * l->getInverseMatrix(), h->getDirection());
}

void Hatch_GenEnemy::onUpdate(UpdateMessage*) {
    if (delay_ >= 1) {
        --delay_;
        return;
    }
    HatchBase* h = getObject();
    // The cycle has period + 1 steps because c also takes the value 0. With a period of 300 the
    // lid opens at count 250, the launch comes at 300 and the lid closes at 361. The close at
    // count 60 of the first cycle finds the lid shut and does nothing.
    const int32_t c = ++count_ % (period_ + 1);
    if (c == period_) launch();
    if (c + 50 == period_) h->open();
    if (c == 60) h->close();
}

void Hatch_GenRushFighter::launch() {
    playSound("se023");
    placeHeaded(new Fighter(RefPtr<IControler>(new Fighter_Rush(90.0f, follow_))));
}

void Hatch_GenMissileShell::launch() {
    placeHeaded(new Shell(RefPtr<IControler>(new Shell_BurstMissile(follow_))));
}

void Hatch_Bolt::onUpdate(UpdateMessage*) {
    if (delay_ > 0) {
        --delay_;
        return;
    }
    HatchBase* h = getObject();
    const int32_t n = count_;
    if (n == 0) h->open();
    // The test for n > 50 skips frame 30, when the lid may still be moving, so the first bolt
    // leaves at 60. The count runs on past 650, where no test matches again.
    if (n > 50 && n <= 600 && n % 30 == 0) placeHeaded(launch());
    if (n == 650) h->close();
    ++count_;
}

Bolt* Hatch_Bolt::launch() {
    playSound("se023");
    return new Bolt(RefPtr<IControler>(new Bolt_Rush));
}

Bolt* Hatch_Bolt2::launch() { return new Bolt(RefPtr<IControler>(new Bolt_Straight)); }

void Hatch_MiniMine::onUpdate(UpdateMessage*) {
    if (delay_ > 0) {
        --delay_;
        return;
    }
    HatchBase* h = getObject();
    const int32_t n = count_;
    if (n == 0) h->open();
    if (n > 50 && n <= 600 && n % 120 == 0) {
        MiniBurstMine* mine = new MiniBurstMine;
        // place has to come first, because the velocity is needed in the coordinates of the layer
        // it returns.
        ILayer* l = place(mine);
        mine->setVel(launchDirection(l) * 4.0f);
    }
    // The fifth mine and the close call fall on the same frame.
    if (n == 600) h->close();
    ++count_;
}

void Hatch_Laser::onUpdate(UpdateMessage*) {
    if (delay_ >= 1) {
        --delay_;
        return;
    }
    if (count_ == 0) getObject()->open();
    // The equality test fires a single beam. This program has no close step, so the lid stays
    // open.
    if (count_ == 50) laser_ = fireMountedLaser(getObject());
    ++count_;
}

Laser* fireMountedLaser(GameObject* owner) {
    Laser* l = new Laser(owner);
    l->setParent(owner);
    l->radius = 25.0f;
    l->damage = 0.5f;
    l->growth = 20.0f;
    return l;
}

} // namespace strivalon
