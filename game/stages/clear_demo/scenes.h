#pragma once
// The ending demo: six ending pictures scroll up as one strip, a closing
// message fades in, then everything fades out.
#include <cstdint>

#include "game/stages/stage.h"

namespace strivalon {
namespace clear_demo {

extern BackgroundBase* background;

class Scene1 : public SceneBase {
public:
    // A pending ranking holds the ending for at most this many frames (30 s).
    static const int32_t kHoldLimit = 1800;

    void progress(int32_t frame) override;
    void draw() override;

    float getStripOffset() const { return stripOffset_; }
    float getStripAlpha() const { return stripAlpha_; }
    float getMessageAlpha() const { return messageAlpha_; }
    int32_t getCounter() const { return counter_; }
    int32_t getScrollSpeed() const { return scrollSpeed_; }

    // Tests: the menu buttons and the ranking state the scene reads.
    static uint32_t (*readButtons)();
    static int32_t (*rankingState)();

private:
    float stripOffset_ = 480.0f;
    float stripAlpha_ = 1.0f;
    int32_t counter_ = 0;
    int32_t scrollSpeed_ = 1;
    bool fadeStarted_ = false;
    float messageAlpha_ = 0.0f;
    int32_t heldFrames_ = 0;
};

// Ends on its first update: the stage's list is then exhausted.
class SceneEnd : public SceneBase {
public:
    void progress(int32_t) override { end(); }
};

// The closing message "msg_dont_forget" of "system_infos" at (420, 400).
void drawDontForget(float alpha);

} // namespace clear_demo
} // namespace strivalon
