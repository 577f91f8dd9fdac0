/*
 * Slides the closing panel in, holds it, fades it out and closes it, with all timing counted in
 * calls of update. update moves state_ from 1 to 5 and sets the offset and alphas that draw reads.
 * The form in the request picks the layout with time and score, or the practice-end layout with
 * its reminder.
 */
#include "arcade/frontend/screens/scene_allclear.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/sprites/arcade_texture.h"

namespace {

const CellPlacement kAllClearList[] = {
    {0, 400, 96}, {1, 400, 214}, {2, 400, 322}, {3, 180, 368}, {4, 180, 400}, {5, 400, 500}, {-1, 0, 0},
};
const CellPlacement kPracticeEndList[] = {
    {0, 400, 96}, {17, 400, 214}, {5, 400, 500}, {-1, 0, 0},
};

// Cells 6 to 15 are the digits and 16 the colon, so '7' takes cell 13.
enum { kDigit0 = 6, kColon = 16 };

const ArcadeCell* cellForChar(char c, const void* context) {
    const auto* cells = static_cast<const ArcadeCell* const*>(context);
    if (c >= '0' && c <= '9') return cells[kDigit0 + (c - '0')];
    if (c == ':') return cells[kColon];
    return nullptr;
}

} // namespace

SceneAllClear::SceneAllClear(kgui::Window* parent, const AllClearRequest& request)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480), std::wstring()),
      CmnSingleton<SceneAllClear>(this), request_(request) {
    setDepth(2);
    const ArcadeTexture* s = FindArcadeTexture("07_allclear");
    // Without the sheet, draw returns at once, but update still counts through to close.
    if (s && s->CellCount() > 0) {
        sheet_ = s;
        BindSpriteCells(kAllClearCells, cells_, sheet_);
    } else {
        std::fprintf(stderr, "all clear: sprite sheet \"07_allclear\" missing\n");
    }
}

SceneAllClear* SceneAllClear::Create(kgui::Window* parent, const AllClearRequest& request) {
    return new (std::nothrow) SceneAllClear(parent, request);
}

SceneAllClear::~SceneAllClear() = default;

// Negative time counts as zero; 3725 seconds gives 62:05.
std::string SceneAllClear::TimeText(int32_t seconds) {
    seconds = std::max(seconds, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", std::min(seconds / 60, 99), seconds % 60);
    return text;
}

std::string SceneAllClear::ScoreText(int32_t score) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", std::clamp(score, 0, 99999999));
    return text;
}

void SceneAllClear::update() {
    kgui::Panel::update();
    if (closed_) return;
    switch (state_) {
    case 1:
        state_ = 2;
        break;
    case 2: {
        ++step_;
        // Cubic ease-out: step 1 gives about 570, step 30 gives 75 and step 60 gives 0. The
        // initial offset of 600 is 60 cubed over 360, so the slide starts without a jump.
        const float t = static_cast<float>(60 - step_);
        offsetY_ = t * t * t / 360.0f;
        if (step_ >= 60) state_ = 3;
        break;
    }
    case 3:
        reminderAlpha_ = std::min(reminderAlpha_ + 0.1f, 1.0f);
        break;
    case 4:
        ++step_;
        alpha_ = 1.0f - static_cast<float>(step_) / 90.0f;
        if (step_ >= 90) state_ = 5;
        break;
    case 5:
        close();
        return;
    default:
        break;
    }
    ++frames_;
    // frames_ includes the slide: with 300, the fade starts after update 300 and close follows 91
    // updates later. Without fadingOut_, step_ would be reset on every later update and the fade
    // would never end.
    if (!fadingOut_ && frames_ >= request_.showFrames) {
        step_ = 0;
        state_ = 4;
        fadingOut_ = true;
    }
}

void SceneAllClear::draw() {
    if (!sheet_) return;
    Begin2DOverlay();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTranslatef(offsetX_, offsetY_, 0);
    if (request_.form == kFormAllClear) {
        DrawCellPlacements(sheet_, cells_, 18, kAllClearList, alpha_);
        DrawCellTextRight(sheet_, TimeText(request_.playSeconds).c_str(), cellForChar, cells_, 368, alpha_);
        DrawCellTextRight(sheet_, ScoreText(request_.score).c_str(), cellForChar, cells_, 400, alpha_);
    } else {
        DrawCellPlacements(sheet_, cells_, 18, kPracticeEndList, alpha_);
        const ArcadeTexture* over = FindArcadeTexture("05_gameover");
        if (const ArcadeCell* c = ResolveSpriteCell(over, FindSpriteCell("05_Gover", over)))
            DrawSpriteCell(over, c, 400 - c->width() / 2.0f + c->originX, 322 - c->height() / 2.0f + c->originY,
                           alpha_);
        const ArcadeTexture* infos = FindArcadeTexture("system_infos");
        DrawSpriteCell(infos, ResolveSpriteCell(infos, FindSpriteCell("msg_dont_forget", infos)), 400, 386,
                       reminderAlpha_ * alpha_);
    }
    End2DOverlay();
    glEnable(GL_BLEND);
}

void SceneAllClear::close() {
    // The flag is set before the base close, so a second call does nothing.
    if (closed_) return;
    closed_ = true;
    kgui::Panel::close();
}
