// The how-to-play overlay of a replayed Game: a window with the lever, the
// buttons and instruction texts, a blinking caption and highlight boxes,
// driven by the attract-demo commands (demo_data.h).
#pragma once
#include <cstdint>
#include <functional>

class ArcadeTexture;
struct ArcadeCell;

class HowToPlay {
public:
    // setReplayLimit receives the frames of command 25 (at least 1800).
    explicit HowToPlay(std::function<void(int32_t)> setReplayLimit = {});
    void Update();
    void Draw() const;

    int32_t RunState() const { return runState_; }
    int32_t Position() const { return position_; }
    int32_t Frames() const { return frames_; }
    int32_t Lever() const { return lever_; }
    int32_t Buttons() const { return buttons_; }
    int32_t WindowFade() const { return fade_; }
    float WindowAlpha() const { return alpha_; }
    float WindowX() const { return x_; }
    float WindowY() const { return y_; }
    float WindowW() const { return w_; }
    float WindowH() const { return h_; }
    int32_t Caption() const { return caption_; }
    bool CaptionShown() const { return frames_ % 120 < 60; }
    bool Highlight() const { return highlight_; }
    int32_t TextCell(int slot) const { return text_[slot].cell; }

private:
    struct Mover {
        float fx = 0, fy = 0, tx = 0, ty = 0;
        int32_t step = 10;
        bool Busy() const { return step < 10; }
        void Start(float x0, float y0, float x1, float y1) { fx = x0, fy = y0, tx = x1, ty = y1, step = 0; }
        bool Step(float& x, float& y);
    };
    struct Text {
        int32_t cell = -1;
        float alpha = 0;
        int32_t state = 0;  // 1 fading out, 2 fading in
        float x = 0, y = 0;
    };
    struct Box {
        float x0, y0, x1, y1;      // from the window's rectangle
        float tx0, ty0, tx1, ty1;  // to the target
        int32_t delay, step;
        float alpha;
        bool busy;
    };

    // false asks to wait this frame.
    bool Run(int32_t command, int32_t value);

    int32_t runState_ = 1;
    int32_t frames_ = 0;
    int32_t position_ = 0;
    int32_t wait_ = 0;
    const ArcadeTexture* sheet_ = nullptr;
    const ArcadeTexture* texts_ = nullptr;
    const ArcadeCell* cells_[19] = {};
    const ArcadeCell* named_[11] = {};
    const ArcadeCell* textCells_[13] = {};
    int32_t fade_ = 0;
    float alpha_ = 0;
    float x_ = 30, y_ = 374, w_ = 740, h_ = 164;
    float corner_ = 16;
    Mover pos_, size_;
    int32_t lever_ = 0;
    int32_t buttons_ = 0;
    int32_t controlFade_ = 3;
    float controlAlpha_ = 1;
    int32_t pulse_ = 10;
    Text text_[2];
    int32_t lastSlot_ = 1;
    int32_t caption_ = 0;
    bool highlight_ = false;
    Box boxes_[16] = {};
    Mover pointer_;
    float px_ = 0, py_ = 0;
    std::function<void(int32_t)> setReplayLimit_;
};
