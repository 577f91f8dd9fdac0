#pragma once
// The stage backgrounds of bobbing blocks drawn nearest first under a camera
// of their own, glowing with the shader-scene pipeline (stage 4, stage04,
// the ending, stage 5); and the band backgrounds of stage 4, stage04 and the
// ending.
#include <cstdint>
#include <vector>

#include "game/objects/background_kit.h"
#include "game/stages/stage.h"
#include "vek/camera.h"
#include "vek/light.h"

namespace strivalon {

class SceneGlowBackground : public BackgroundBase {
public:
    SceneGlowBackground(const SceneGlow::Row& row, const SceneGlow::Strips& strips);
    ~SceneGlowBackground() override;
    // Clears colour and depth, the blocks nearest first, the glow when the
    // gate is open, the fade.
    void draw() override;

    const std::vector<BobbingBlock>& blocks() const { return blocks_; }
    const vek::PerspectiveCamera& camera() const { return *camera_; }
    const vek::Fog& fog() const { return *fog_; }
    int32_t frames() const { return frames_; }
    bool hasGlow() const { return glow_.created(); }

protected:
    // The row's uniforms after "icam".
    virtual void setUniforms(vek::ProgramObject& p) = 0;

    vek::Ref<vek::PerspectiveCamera> camera_;
    vek::Ref<vek::Fog> fog_;
    vek::Ref<vek::Material> material_;
    std::vector<BobbingBlock> blocks_;
    int32_t frames_ = 0;

private:
    void drawGlow();
    SceneGlow::Strips strips_;
    SceneGlow glow_;
    vek::Ref<vek::FrameBufferObject> lines_[4];
};

// Boxes in four bands, two walls and two floors, carried past by the scroll
// at twice its speed; the glow's pattern moves by the scroll offset.
class BandsBackground : public SceneGlowBackground {
public:
    struct Values {
        const char* fragmentShader;
        vek::vector4 halfExtents;
        int bands[4];
        float depth;                 // the bands' z from -depth to 1000 - depth
        void (*texCoords)(vek::vector2 (&)[24]);
        vek::vector4 (*direction)();   // null: the boxes face +x
        void (*updateBlock)(BobbingBlock&);
    };
    explicit BandsBackground(const Values& v);
    void onUpdate(UpdateMessage* m) override;

    // Starts (0, 0, 0, 1); grows by the scroll plus 0.8 in x and y a frame.
    vek::vector4 scrollOffset{0, 0, 0, 1};

protected:
    void setUniforms(vek::ProgramObject& p) override;

private:
    const Values& values_;
};

void stage4TexCoords(vek::vector2 (&out)[24]);
void tiledTexCoords(vek::vector2 (&out)[24]);

namespace stage4 {
// Flat boxes; they wrap left and from below only.
class Background : public BandsBackground {
public:
    Background();
    static void updateBlock(BobbingBlock& b);
};
} // namespace stage4

namespace stage04 {
// Large cubes facing directions of an M-sequence that runs on across the process.
class Background : public BandsBackground {
public:
    Background();
    static void updateBlock(BobbingBlock& b);
    static vek::vector4 randomDirection();
};
} // namespace stage04

namespace clear_demo {
// As stage04's, in larger bands, with a sequence of its own.
class Background : public BandsBackground {
public:
    Background();
    static vek::vector4 randomDirection();
};
} // namespace clear_demo

} // namespace strivalon
