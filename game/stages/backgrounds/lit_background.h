#pragma once
// The stage backgrounds of lit, fogged moving blocks drawn in list order under
// a camera of their own (stage 1, stage 2, stage 3, stage02), glowing with the
// fixed-function pipeline (stage 2 does not glow); and the four of them.
#include <cstdint>
#include <vector>

#include "game/objects/background_kit.h"
#include "game/stages/stage.h"
#include "vek/camera.h"
#include "vek/light.h"

namespace strivalon {

// Camera at p looking at t (field of view 60, far plane 10000), fog from 0
// to fogEnd and the blue-grey block material.
void setBlocksView(vek::PerspectiveCamera& camera, vek::Fog& fog, vek::Material& material, const vek::vector4& p,
                   const vek::vector4& t, float fogEnd);

class LitBlocksBackground : public BackgroundBase {
public:
    LitBlocksBackground(const FixedGlow::Row& row, std::function<Lines()> makeLines);
    ~LitBlocksBackground() override;
    // The lit pass, the glow when the gate is open, the fade; then the depth
    // buffer is cleared.
    void draw() override;

    const std::vector<Block>& blocks() const { return blocks_; }
    const vek::PerspectiveCamera& camera() const { return *camera_; }
    int32_t frames() const { return frames_; }
    bool hasGlow() const { return glow_.created(); }
    const FixedGlow& glow() const { return glow_; }

protected:
    // Camera at p looking at t, fog to 1500 and the blue-grey block material.
    void setView(const vek::vector4& p, const vek::vector4& t);
    // The camera at the view's target plus eye, looking at the target plus
    // look; then the line textures, every block and the frame count.
    void follow(const vek::vector4& eye, const vek::vector4& look, void (*updateBlock)(Block&));

    vek::Ref<vek::PerspectiveCamera> camera_;
    bool glows_ = true;
    vek::Ref<vek::Fog> fog_;
    vek::Ref<vek::Material> material_;
    std::vector<Block> blocks_;
    FixedGlow glow_;
    int32_t frames_ = 0;
};

// The target point of the Game's camera (the origin without a Game).
vek::vector4 gameCameraTarget();

namespace stage1 {
// A corridor of 150 thin slabs streaming left under a camera that follows
// the view; placed with the Game's random source (300 values).
class Background : public LitBlocksBackground {
public:
    Background();
    void onUpdate(UpdateMessage* m) override;
    static void updateBlock(Block& b);
};
} // namespace stage1

namespace stage2 {
// 100 cubes drifting along the screen axes, placed and aimed with the Game's
// random source (500 values); no glow of their own (the lit grounds glow).
class Background : public LitBlocksBackground {
public:
    Background();
    void onUpdate(UpdateMessage* m) override;
    static void updateBlock(Block& b);
};
} // namespace stage2

namespace stage3 {
// A shaft of 165 cubes rising about the Y axis under a camera circling it.
class Background : public LitBlocksBackground {
public:
    Background();
    void onUpdate(UpdateMessage* m) override;
    static void updateBlock(Block& b);
    float orbitAngle = 0;
};
} // namespace stage3

namespace stage02 {
// 100 cubes of many sizes drifting along the screen axes; placed and aimed
// with the Game's random source (500 values), sized by an M-sequence that
// runs on across the process.
class Background : public LitBlocksBackground {
public:
    Background();
    void onUpdate(UpdateMessage* m) override;
    // The half size of a cube of normal value g.
    static float halfSize(float g);
    static void updateBlock(Block& b);
    // The turn counter shared by every stage02 cube of the process.
    static int32_t& turnCounter();
};
} // namespace stage02

} // namespace strivalon
