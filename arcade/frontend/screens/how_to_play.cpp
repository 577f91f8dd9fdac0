/*
 * Plays a scripted tutorial overlay, counted in calls of Update rather than in time. Update first
 * runs the demo commands that are due through Run, then advances the fades, moves and highlight by
 * one frame, so an effect takes its first step in the frame its command runs. position_ moves on
 * only when Run returns true; a wait therefore holds the script while the animations continue.
 * Draw changes no state, and it places the lever, buttons and texts relative to x_, y_ and
 * multiplies their alpha by alpha_, so they follow the window.
 */
#include "arcade/frontend/screens/how_to_play.h"

#include <algorithm>

#include <GL/glew.h>

#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/frontend/sprites/sheet_names.h"

namespace {

// lever position: lever cell, arrow cell (-1 none), arrow offset
struct LeverPose {
    int lever, arrow;
    float ax, ay;
};
// Indexed by lever_ as neutral, left, up, down, right; command 9 counts right before up and down,
// so Run remaps its value.
constexpr LeverPose kLever[5] = {{0, -1, 0, 0}, {1, 13, 18, 22}, {3, 15, 66, 0}, {4, 16, 66, 48}, {2, 14, 112, 22}};
constexpr int kButtonOff[4] = {6, 8, 10, 12}, kButtonOn[4] = {5, 7, 9, 11};

void quad(float x0, float y0, float x1, float y1, GLenum mode) {
    glBegin(mode);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
    glEnd();
}

} // namespace

// Counts before interpolating: the first call after Start covers a tenth of the way and the tenth
// reaches the target. An idle mover leaves x and y untouched.
bool HowToPlay::Mover::Step(float& x, float& y) {
    if (!Busy()) return false;
    ++step;
    const float t = static_cast<float>(step) / 10.0f;
    x = fx + (tx - fx) * t;
    y = fy + (ty - fy) * t;
    return true;
}

HowToPlay::HowToPlay(std::function<void(int32_t)> setReplayLimit) : setReplayLimit_(std::move(setReplayLimit)) {
    sheet_ = FindArcadeTexture("02_howtoplay");
    texts_ = FindArcadeTexture("02_howtoplay_2");
    BindSpriteCells(kHowToPlayCells, cells_, sheet_);
    BindSpriteCells(kHowToPlayNamedCells, named_, sheet_);
    BindSpriteCells(kHowToPlay2Cells, textCells_, texts_);
    if (named_[0]) corner_ = static_cast<float>(named_[0]->width());
}

bool HowToPlay::Run(int32_t command, int32_t value) {
    switch (command) {
    case 0:
        // A value of 3 holds the script for three frames; the fourth call resets the counter and
        // lets the next command run in that same frame. A value of 0 does not wait.
        if (wait_ < value) {
            ++wait_;
            return false;
        }
        wait_ = 0;
        break;
    case 6:
        caption_ = value;
        break;
    case 7:
        fade_ = 1;
        break;
    case 8:
        fade_ = 2;
        break;
    case 9:
        if (value >= 0 && value <= 4) {
            static const int pose[5] = {0, 1, 4, 2, 3};  // neutral, left, right, up, down
            lever_ = pose[value];
        } else if (value >= 6 && value <= 13) {
            // Values come in release/press pairs per button: 8 clears bit 1 and 9 sets it.
            const int bit = 1 << ((value - 6) / 2);
            buttons_ = (value - 6) % 2 ? buttons_ | bit : buttons_ & ~bit;
        } else if (value == 30) {
            controlFade_ = 2;
        } else if (value == 31) {
            controlFade_ = 1;
        } else if (value == 32) {
            pulse_ = 0;
        }
        break;
    case 12: {
        // The two slots alternate, so the old text fades out in one while the new one fades in
        // over it in the other. With the controls shown or appearing, the text starts to their
        // right.
        const int slot = 1 - lastSlot_;
        Text& in = text_[slot];
        in.cell = value;
        in.alpha = 0;
        in.state = 2;
        const bool controls = controlFade_ == 3 || controlFade_ == 2;
        in.x = controls ? 328.0f : 20.0f;
        in.y = 22;
        if (text_[lastSlot_].cell >= 0) text_[lastSlot_].state = 1;
        lastSlot_ = slot;
        break;
    }
    case 22: {
        // Two signed 16-bit offsets, x in the high half: 0x000AFFF6 moves the window by 10, -10
        // from where it stands now.
        const float dx = static_cast<float>(static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF));
        const float dy = static_cast<float>(static_cast<int16_t>(value & 0xFFFF));
        pos_.Start(x_, y_, x_ + dx, y_ + dy);
        break;
    }
    case 23: {
        // Percentages of the full 740 x 164 window, width in the high half: 0x00320064 gives 370 x
        // 164.
        const float px = static_cast<float>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
        const float py = static_cast<float>(value & 0xFFFF);
        size_.Start(w_, h_, px / 100.0f * 740.0f, py / 100.0f * 164.0f);
        break;
    }
    case 24: {
        const float ty0 = value == 1 ? 568.0f : 540.0f, ty1 = value == 1 ? 584.0f : 552.0f;
        // All sixteen boxes start from the window's present rectangle and differ only in delay, 10
        // to 25 frames, which makes them a trail.
        for (int i = 0; i < 16; ++i)
            boxes_[i] = {x_, y_, x_ + w_, y_ + h_, 12, ty0, 268, ty1, i + 10, 0, 0.0f, true};
        px_ = x_, py_ = y_ + 24;
        pointer_.Start(x_, y_ + 24, 140, (ty0 + ty1) / 2);
        highlight_ = true;
        break;
    }
    case 25:
        if (setReplayLimit_) setReplayLimit_(std::max(value, 1800));
        break;
    default:
        break;
    }
    return true;
}

void HowToPlay::Update() {
    if (runState_ == 1) runState_ = 2;
    if (runState_ == 2) {
        for (;;) {
            const DemoCommand c = GetDemoCommand(position_);
            // The end marker stops only the script; the animations below keep running in state 3.
            if (c.command == -1) {
                runState_ = 3;
                break;
            }
            if (!Run(c.command, c.value)) break;
            ++position_;
        }
    }
    if (fade_ == 1 && (alpha_ += 0.1f) >= 1.0f) alpha_ = 1.0f, fade_ = 3;
    if (fade_ == 2 && (alpha_ -= 0.1f) <= 0.0f) alpha_ = 0.0f, fade_ = 0;
    for (Text& t : text_) {
        // Text alpha runs up to 2 and Draw caps it at 1, so a text fading out from 2 stays opaque
        // for about ten frames while its successor appears.
        if (t.state == 1 && (t.alpha -= 0.1f) <= 0.0f) t.alpha = 0.0f, t.state = 0;
        if (t.state == 2 && (t.alpha += 0.1f) >= 2.0f) t.alpha = 2.0f, t.state = 0;
    }
    pos_.Step(x_, y_);
    size_.Step(w_, h_);
    if (pulse_ < 10) ++pulse_;
    // Here 1 is out and 2 is in, the reverse of fade_; in both, 3 is fully shown and 0 hidden.
    if (controlFade_ == 1 && (controlAlpha_ -= 0.1f) <= 0.0f) controlAlpha_ = 0.0f, controlFade_ = 0;
    if (controlFade_ == 2 && (controlAlpha_ += 0.1f) >= 1.0f) controlAlpha_ = 1.0f, controlFade_ = 3;
    if (highlight_) {
        bool busy = false;
        for (Box& b : boxes_) {
            if (!b.busy) continue;
            busy = true;
            if (b.delay > 0) {
                --b.delay;
            } else if (b.step < 10) {
                ++b.step;
                b.alpha = static_cast<float>(b.step) / 10.0f;
            } else if ((b.alpha -= 0.01f) <= 0.0f) {
                b.alpha = 0;
                b.busy = false;
            }
        }
        pointer_.Step(px_, py_);
        // busy was noted before the boxes advanced, so the highlight ends one frame after the last
        // box has faded.
        highlight_ = busy;
    }
    ++frames_;
}

void HowToPlay::Draw() const {
    // The game's drawing may leave a shader bound.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program) glUseProgram(0);
    Begin2DOverlay();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (highlight_) {
        glDisable(GL_TEXTURE_2D);
        for (const Box& b : boxes_) {
            if (!b.busy || b.delay > 0) continue;
            const float t = static_cast<float>(b.step) / 10.0f;
            glColor4f(1, 1, 1, b.alpha);
            quad(b.x0 + (b.tx0 - b.x0) * t, b.y0 + (b.ty0 - b.y0) * t, b.x1 + (b.tx1 - b.x1) * t,
                 b.y1 + (b.ty1 - b.y1) * t, GL_LINE_LOOP);
        }
        glColor4f(0.5f, 0.5f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        glVertex3f(x_, y_ + 16, 0);
        glVertex3f(x_, y_ + 32, 0);
        glVertex3f(px_, py_, 0);
        glEnd();
    }
    if (sheet_ && alpha_ > 0.0f) {
        const float c = corner_, x1 = x_ + w_, y1 = y_ + h_;
        // Nine-part frame from named_[0] to named_[8], row by row: the corners keep their size and
        // the middle stretches. A window 20 wide with 16-wide corners would give a middle of -12,
        // hence the clamp to 0.
        const float xs[4] = {x_, x_ + c, x1 - c, x1}, ys[4] = {y_, y_ + c, y1 - c, y1};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                DrawSpriteQuad(sheet_, named_[r * 3 + col], xs[col], ys[r], std::max(0.0f, xs[col + 1] - xs[col]),
                               std::max(0.0f, ys[r + 1] - ys[r]), alpha_);
        const float ca = controlAlpha_ * alpha_;
        const LeverPose& p = kLever[std::clamp(lever_, 0, 4)];
        DrawSpriteCell(sheet_, cells_[p.lever], x_ + 42, y_ + 48, ca);
        if (p.arrow >= 0) DrawSpriteCell(sheet_, cells_[p.arrow], x_ + p.ax, y_ + p.ay, ca);
        const float bright = 1.0f + 0.5f * static_cast<float>(10 - pulse_) / 10.0f;
        for (int i = 0; i < 3; ++i) {
            const float bx = x_ + 150.0f + 48.0f * static_cast<float>(i), by = y_ + 102;
            const bool on = buttons_ & (1 << i);
            DrawSpriteCell(sheet_, cells_[on ? kButtonOn[i] : kButtonOff[i]], bx, by, std::min(1.0f, ca * bright));
            if (on) DrawSpriteCell(sheet_, cells_[17], bx, by - 24, ca);
        }
        for (const Text& t : text_)
            if (t.cell >= 0 && t.cell < 13)
                DrawSpriteCell(texts_, textCells_[t.cell], x_ + t.x, y_ + t.y, std::min(1.0f, t.alpha * alpha_));
    }
    if (CaptionShown()) {
        if (caption_ == 0) DrawSpriteCell(sheet_, named_[9], 292, 100, 1.0f);
        else DrawSpriteCell(sheet_, named_[10], 280, 100, 1.0f);
    }
    End2DOverlay();
    if (program) glUseProgram(static_cast<GLuint>(program));
}
