#pragma once
// The scenery of the final fight: made by the boss scene at its frame 200.
// The title's column and bowl of blocks out of black fog, under a camera that
// circles the view's target; the boss tints its glow and, at its end, lets
// the blocks fall away in a growing sphere.
#include <cstdint>

#include "game/objects/boss_scenery.h"
#include "game/stages/backgrounds/scene_background.h"

namespace strivalon {
namespace stage5 {

class Background : public SceneGlowBackground, public BossScenery {
public:
    Background();
    ~Background() override;

    void onUpdate(UpdateMessage* m) override;
    void startCollapse() override { collapsing_ = true; }

    // One step of the collapse: blocks inside a sphere about (0, -1000, 0)
    // growing 6.6 a frame accelerate downwards.
    void collapse();
    bool collapsing() const { return collapsing_; }
    int32_t collapseCount() const { return collapseCount_; }
    // A block's own motion: its bob plus its velocity.
    static void updateBlock(BobbingBlock& b);

    float orbitAngle = 0;

protected:
    void setUniforms(vek::ProgramObject& p) override;

private:
    bool collapsing_ = false;
    int32_t collapseCount_ = 0;
};

} // namespace stage5
} // namespace strivalon
