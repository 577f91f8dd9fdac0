/*
 * Builds the carrier with its hatches and hull, and moves it through two controllers. The hatches
 * are child objects the carrier keeps pointers to: each update clears the dead ones, and
 * invincibility ends once none is left. The controllers give every hatch its own launching
 * controller, then glide the ship along a sine curve that slows toward its end.
 */
#include "game/enemies/carrier.h"

#include <cmath>

#include "game/enemies/common.h"
#include "game/enemies/hatches.h"
#include "game/objects/spawn.h"

namespace strivalon {

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

vek::Box corners(float ax, float ay, float az, float bx, float by, float bz) {
    return vek::Box(vek::vector4(ax, ay, az), vek::vector4(bx, by, bz));
}

// In the carrier's own space. The same boxes serve as the drawn model and as the places where the
// explosions appear.
const vek::Box hulls[5] = {
    corners(-155, -40, -30, 205, 40, -15), corners(-180, -80, -40, -140, 80, -10),
    corners(130, -120, -30, 170, 120, -10), corners(30, -120, -30, 70, 120, -10),
    corners(-70, -120, -30, -30, 120, -10),
};

} // namespace

LargeCarrier::LargeCarrier(RefPtr<IControler> controler) {
    setControler(controler);
    setLife(70.0f);
    setCredit(100.0f);
    // The core at the bow.
    setBox(vek::Box(vek::vector4(-40.0f, -50.0f, -30.0f), vek::vector4(40.0f, 50.0f, 30.0f))
               .translate(vek::vector4(205.0f, 0.0f, 0.0f, 0.0f)));
    setBound(vek::Box(vek::vector4(1500.0f, 1500.0f, 1500.0f)));
    static const float places[hatchCount][2] = {{105, 5}, {0, 5}, {-105, 5}, {105, -5}, {0, -5}, {-105, -5}};
    for (int i = 0; i < hatchCount; ++i) {
        LargeHatch* h = new LargeHatch;
        ChildEnemy::joinParent(this, h);
        h->setPosition(vek::vector4(places[i][0], places[i][1], 0.0f, 1.0f));
        // Hatches on the +y side face up and those on the -y side face down, so both rows launch
        // away from the hull.
        h->setDirection(vek::vector4(0.0f, places[i][1] > 0.0f ? 1.0f : -1.0f, 0.0f));
        hatches_[i] = h;
    }
    for (int i = 0; i < 5; ++i) buildBoxModel(hull_[i], hulls[i]);
    // Has to follow the hatch loop, since setGroup passes the group on through hatches_.
    setGroup(Solid::newGroup());
}

const vek::Box& LargeCarrier::getHull(int i) { return hulls[i]; }

void LargeCarrier::setGroup(int32_t g) {
    Base::setGroup(g);
    for (LargeHatch* h : hatches_)
        if (h) h->setGroup(g);
}

void LargeCarrier::draw() {
    // The glow is around the box draw; drawBox keeps it off the hull while invincible.
    Base::draw();
    // The burner size swings between 55 and 65, one cycle taking a little over 8 frames (360 /
    // 43).
    const float s = 60.0f + 5.0f * std::sin(static_cast<float>(frame_) * 43.0f * degToRad);
    for (float y : {60.0f, -60.0f})
        drawBillboard(vek::matrix44::transform(getMatrix(), vek::vector4(-195.0f, y, -25.0f, 1.0f)), "burner.png",
                      vek::vector4(s, s, s, 0.0f), 0.0f);
}

void LargeCarrier::drawBox() {
    Base::drawBox();
    if (isInvincible()) setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
    for (const auto& h : hull_) drawBoxArray(h);
}

void LargeCarrier::onUpdate(UpdateMessage* m) {
    Base::onUpdate(m);
    ++frame_;
    bool any = false;
    // Taken by reference so that a dead hatch's entry itself becomes null; getHatch and setGroup
    // rely on that.
    for (LargeHatch*& h : hatches_) {
        if (h && h->isDead()) h = nullptr;
        any = any || h;
    }
    if (isInvincible() && !any) {
        flashGlow(false);
        setInvincible(false);
    }
}

void LargeCarrier::onDestroy(DestroyMessage* m) {
    Base::onDestroy(m);
    for (const vek::Box& h : hulls) spawnExplodes(20, h, getMatrix());
    if (m->value == 0) seam::createBigImpact(getCenter());
}

// ---- controllers

void LargeCarrier_GenFighter::onConstruct(ConstructMessage*) {
    LargeCarrier* c = getObject();
    // Hatches i and i + 3 sit opposite each other, so equal delays make the pair launch together,
    // starting with the pair nearest the bow.
    static const int32_t delays[LargeCarrier::hatchCount] = {0, 50, 100, 0, 50, 100};
    for (int i = 0; i < getHatchCount(); ++i)
        if (LargeHatch* h = c->getHatch(i)) h->setControler(RefPtr<IControler>(new Hatch_GenRushFighter(false, delays[i])));
    start_ = c->getRelativePosition();
    target_ = start_ + c->getDirection() * 500.0f;
    target_.w = 1.0f;
}

void LargeCarrier_GenFighter::onUpdate(UpdateMessage*) {
    LargeCarrier* c = getObject();
    const int32_t n = ++count_;
    if (n < 300) {
        // Places the ship absolutely, so any other shift is overwritten during the glide. At n =
        // 100 the sine of 30 degrees gives 0.5, or 250 of the 500 units.
        vek::vector4 p = start_ + (target_ - start_) * std::sin(90.0f * degToRad * static_cast<float>(n) / 300.0f);
        p.w = 1.0f;
        c->setPosition(p);
    } else {
        moveBy(c, vek::vector4(-0.3f, 0.0f, 0.0f, 0.0f));
    }
}

void LargeCarrier_GenMissileShell::onConstruct(ConstructMessage*) {
    LargeCarrier* c = getObject();
    // Ordered like the hatch places, so opposite hatches again share a delay.
    static const int32_t delays[LargeCarrier::hatchCount] = {0, 80, 160, 0, 80, 160};
    for (int i = 0; i < getHatchCount(); ++i)
        if (LargeHatch* h = c->getHatch(i))
            h->setControler(RefPtr<IControler>(new Hatch_GenMissileShell(false, delays[i])));
    c->setDirection(vek::vector4(0.0f, 1.0f, 0.0f));
    move_ = vek::vector4(leftward_ ? -450.0f : 450.0f, 0.0f, 0.0f, 0.0f);
}

void LargeCarrier_GenMissileShell::onUpdate(UpdateMessage*) {
    LargeCarrier* c = getObject();
    const int32_t n = ++count_;
    if (n <= 300) {
        const float a = 0.3f * degToRad;
        // The differences add up to sin(90 degrees) = 1 at n = 300, giving the full 450; at n =
        // 100 it is 225. Moving by steps lets the scroll drift below add to the glide.
        moveBy(c, move_ * (std::sin(a * static_cast<float>(n)) - std::sin(a * static_cast<float>(n - 1))));
    }
    moveBy(c, scrollInParent(c) * 0.5f);
}

} // namespace strivalon
