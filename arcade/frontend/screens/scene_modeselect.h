// Mode and type select: the course (practice or normal), then the control
// type (two or three buttons), both animations of "modeselect.ldt" steered by
// its labels; a 30-second timer decides for the player.
#pragma once
#include <cstdint>
#include <memory>

#include "arcade/frontend/cmn_singleton.h"
#include "arcade/frontend/screens/ranking_parts.h"
#include "arcade/frontend/screens/scene_card.h"
#include "arcade/frontend/screens/screen_parts.h"
#include "arcade/frontend/screens/title_background.h"
#include "kgui/window.h"

// The player of "modeselect.ldt": elements named "09_cursor_1..." pulse.
class SceneModeSelectJlimpl : public JlLayoutImpl {
public:
    void DrawPrim(const ly::LYPRIM& prim, float x, float y) override;
    float angle = 0;    // degrees
    bool pulse = false;
};

class SceneModeSelect : public kgui::Panel, public CmnSingleton<SceneModeSelect> {
public:
    static SceneModeSelect* Create(kgui::Window* parent);
    ~SceneModeSelect() override;
    void update() override;
    void draw() override;
    void close() override;
    // Starts the decision animation of the current phase and stores the choice.
    void Decide();

    int32_t State() const { return state_; }
    int32_t Phase() const { return phase_; }
    bool PracticeChosen() const { return practice_; }
    bool TwoButtonsChosen() const { return twoButtons_; }
    const SceneRankingParts::TimerObj& Timer() const { return timer_; }
    // The card screen (a certified service at the start press), or null.
    SceneCard* Card() { return card_.get(); }
    const strivalon::title::Background* TitleBackground() const { return background_.get(); }

private:
    explicit SceneModeSelect(kgui::Window* parent);
    void Input();
    void StartGame();

    SceneModeSelectJlimpl* player_;
    std::unique_ptr<screens::LayoutTrack> track_;
    int32_t state_ = 1;
    bool practice_ = false;
    bool twoButtons_ = true;
    int32_t phase_ = 0;
    SceneRankingParts::TimerObj timer_;
    bool timedOut_ = false;
    bool closed_ = false;
    std::unique_ptr<SceneCard> card_;
    std::unique_ptr<strivalon::title::Background> background_;
};
