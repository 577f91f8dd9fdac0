#pragma once
// Spinning blocks that drift and can be shot, a falling block, and the
// terrain boxes the stages build walls from.
#include <cmath>

#include "game/objects/enemy.h"
#include "game/objects/motion.h"
#include "game/objects/spin.h"

namespace strivalon {

// -v turned half a turn about n: the reflection about the contact plane.
vek::vector4 reflectVelocity(const vek::vector4& v, const vek::vector4& n);

// A drifting block's slow contact with the solid o: off a ground it bounces
// and steps out, a fragment nudges it, an enemy pushes it out; then its speed
// is kept within the larger of its old speed and its limit.
template <class T>
void bounceBlock(T* b, GameObject* o, const vek::vector4& normal) {
    vek::vector4 v = b->getVel();
    const vek::vector4 n = transformDirection(b->getParentInverseMatrix(), normal);
    const float limit = std::fmax(v.length(), b->getMaxSpeed());
    vek::vector4 p = b->getRelativePosition();
    auto shift = [&p](const vek::vector4& d) {
        p.x += d.x;
        p.y += d.y;
        p.z += d.z;
    };
    if (isGround(o)) {
        v = reflectVelocity(v, n);
        v.x += 0.2f * n.x;
        v.y += 0.2f * n.y;
        v.z = 0.0f;
        shift(n);
    } else if (isFraction(o)) {
        v.x += 0.003f * n.x;
        v.y += 0.003f * n.y;
        v.z = 0.0f;
    } else if (isEnemy(o)) {
        shift(n * (v.length() + 0.5f));
        v.x += 0.8f * n.x;
        v.y += 0.8f * n.y;
        v.z = 0.0f;
    }
    const float s = v.length();
    if (s > limit) v = v * (limit / s);
    b->setVel(v);
    b->setPosition(p);
}

class MediumBlock : public SpinningBlockAttrib<Enemy> {
public:
    // Six draws of the Game's random source.
    MediumBlock();
    void onCollide(CollideMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    virtual void spawnImpact();

protected:
    // The axis (r1 - 0.5, r2 - 0.5, r3 - 0.5), x drawn first.
    void drawAxis();
};

class LargeBlock : public MediumBlock {
public:
    // Nine draws.
    LargeBlock();
    void onCollide(CollideMessage* m) override;
    void spawnImpact() override;
};

class LongBlock : public LargeBlock {
public:
    LongBlock();
};

class DynamicBlock : public HaveFallAttrib<HaveVelocity<Enemy>> {
public:
    DynamicBlock();
};

class StaticGround : public Ground {
public:
    StaticGround();
};

class CoverGround : public Ground {
public:
    CoverGround();
    void setMaterial() override;
    // Any ground that touches it destroys it.
    void onCollide(CollideMessage* m) override;
};

class DynamicGround : public HaveFallAttrib<MoveGround> {
public:
    DynamicGround();
};

} // namespace strivalon
