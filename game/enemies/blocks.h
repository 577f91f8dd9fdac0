#pragma once
// Spinning blocks that drift and can be shot, a falling block, and the
// terrain boxes the stages build walls from.
#include "game/objects/enemy.h"
#include "game/objects/motion.h"
#include "game/objects/spin.h"

namespace strivalon {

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
