#pragma once
// Full-screen passes drawn in the Game's draw order: the bloom halo (a
// bright-pass blurred at three sizes and added on top) and the blue trail
// the ship and the beams leave in an accumulation buffer.
#include <vector>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"
#include "vek/fbo.h"
#include "vek/shader.h"

namespace strivalon {

class FrameBuffer;

// The screen rectangle over which a frame capture's whole texture shows the
// captured frame at 640 x 480 (larger when the texture is larger than the frame).
void captureScreenRect(FrameBuffer* capture, vek::vector2& c0, vek::vector2& c1);

// The settings' "shader" option, and "bloom" above 0.001 (false without settings).
bool shaderPassesOn();
bool bloomOn();
// The settings' "exlight" option (off without settings).
bool extraLightOn();

class Bloom : public HavePosition<IEffect> {
public:
    // Joins the Game; the GL objects come with the first draw.
    Bloom();
    void draw() override;
    float getDrawPriority() override { return 10.0f; }

private:
    vek::Ref<vek::ProgramObject> program_;
    vek::Ref<vek::FrameBufferObject> levels_[3], scratch_[3], target_;
    unsigned width_ = 240, height_ = 180;
};

class BlueBlur : public HavePosition<IEffect> {
public:
    static BlueBlur& getInstance();
    static BlueBlur* getCurrent();
    // Throws "BlueBlur::BlueBlur()" when one exists.
    BlueBlur();
    ~BlueBlur() override;

    // Objects drawn into the trail this frame; the ship also sets the focus.
    void join(GameObject* o) { members_.push_back(o); }
    void setFocus(const vek::vector2& f) { focus_ = f; }
    const vek::vector2& getFocus() const { return focus_; }
    const std::vector<GameObject*>& getMembers() const { return members_; }
    bool hasBuffer() const { return buffers_[0] != nullptr; }

    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 1.1f; }

private:
    std::vector<GameObject*> members_;
    // The trail ping-pongs between two buffers: a texture is never sampled
    // while it is rendered into.
    vek::Ref<vek::FrameBufferObject> buffers_[2];
    int current_ = 0;
    vek::vector2 focus_{320.0f, 240.0f};
};

} // namespace strivalon
