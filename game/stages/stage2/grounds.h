#pragma once
// Stage 2's terrain: resting and falling pieces drawn by the lit-ground
// renderer, lit from the side they fall toward; and the scroller, which
// shifts the whole scrolled world by a distance over a number of frames.
#include <cstdint>

#include "game/enemies/blocks.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "game/objects/lit_ground.h"
#include "vek/vector.h"

namespace strivalon {
namespace stage2 {

// The light kind of a piece falling with acceleration a: 0 toward +x, 1 -x,
// 2 +y, 3 -y, taken from the unit vector (x first); `kind` when neither
// component is above 0.1.
int lightKindOf(const vek::vector4& a, int kind);

// A small destroyable block falling in a given direction.
class MiniFallBlock : public DynamicBlock, public ILightDirection {
public:
    MiniFallBlock();
    ~MiniFallBlock() override;
    // The light kind from the acceleration the spawner set.
    void onConstruct(ConstructMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    float getDrawPriority() override { return -1.0f; }
    // Half the sparks of a plain enemy.
    int32_t getExplodeCount() override;
};

// A small indestructible ground falling in a given direction.
class MiniFallGround : public DynamicGround, public ILightDirection {
public:
    MiniFallGround();
    ~MiniFallGround() override;
    void onConstruct(ConstructMessage* m) override;
    float getDrawPriority() override { return -1.0f; }
};

// A large falling ground: crushes blocks while it falls, and settles for good
// once it has fallen over 600 frames and moves slower than 0.1.
class FallGround : public MiniFallGround {
public:
    void onUpdate(UpdateMessage* m) override;
    void onCollide(CollideMessage* m) override;
    bool isSettled() const { return settled_; }
    int32_t getSettleCount() const { return settleCount_; }

private:
    int32_t settleCount_ = 0;
    bool settled_ = false;
};

// Adds -distance / frames to the scroll vector at once and takes it back on
// its last update, then kills itself. Overlapping scrollers add up.
class Scroller : public Optional {
public:
    // frames must be above 0.
    Scroller(const vek::vector4& distance, int32_t frames);
    void onUpdate(UpdateMessage* m) override;
    const vek::vector4& getStep() const { return step_; }
    int32_t getCount() const { return count_; }

private:
    int32_t frames_;
    int32_t count_ = 0;
    vek::vector4 distance_;
    vek::vector4 step_;
};

} // namespace stage2
} // namespace strivalon
