// The closing panel of a course: the all-clear result with play time and
// score, or the practice-end form; slides in, holds, fades out, closes.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/cmn_singleton.h"
#include "kgui/window.h"

class ArcadeTexture;
struct ArcadeCell;

struct AllClearRequest {
    int32_t playSeconds = 0;
    int32_t score = 0;        // last digit: the continues
    int32_t showFrames = 300;
    int32_t form = 0;         // 1 all clear, otherwise practice end
};

class SceneAllClear : public kgui::Panel, public CmnSingleton<SceneAllClear> {
public:
    enum { kFormAllClear = 1 };
    static SceneAllClear* Create(kgui::Window* parent, const AllClearRequest& request);
    ~SceneAllClear() override;

    void update() override;
    void draw() override;
    void close() override;

    // "%02d:%02d" of the play time (minutes at most 99) and "%08d" of the score.
    static std::string TimeText(int32_t seconds);
    static std::string ScoreText(int32_t score);

    int State() const { return state_; }
    const AllClearRequest& Request() const { return request_; }
    float OffsetY() const { return offsetY_; }
    float Alpha() const { return alpha_; }
    float ReminderAlpha() const { return reminderAlpha_; }
    bool FadingOut() const { return fadingOut_; }

private:
    SceneAllClear(kgui::Window* parent, const AllClearRequest& request);
    const ArcadeCell* CellFor(char c) const;

    int32_t state_ = 1;
    AllClearRequest request_;
    const ArcadeTexture* sheet_ = nullptr;
    const ArcadeCell* cells_[18] = {};
    float offsetX_ = 0, offsetY_ = 600;
    float alpha_ = 1;
    float reminderAlpha_ = 0;
    int32_t step_ = 0;
    int32_t frames_ = 0;
    bool fadingOut_ = false;
    bool closed_ = false;
};
