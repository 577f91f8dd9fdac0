/*
 * Runs two menu phases, course and then control type, over one animation track. Both phases share
 * states 4 to 8: reach the selection frame, open the menu, follow a move (6), read input (7) and
 * play out a decision (8). Decide() stores each choice in the operator settings, and StartGame()
 * reads them back when the second phase ends. Each update handles the state first, then advances
 * the track, then runs the timer, whose expiry decides with the current choice.
 */
#include "arcade/frontend/screens/scene_modeselect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>

#include <GL/glew.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "game/frame/app/app.h"
#include "game/frame/play/game.h"
#include "game/frame/resource/resource.h"
#include "game/frame/screens/fade.h"
#include "kgui/draw.h"

namespace {

// These index the label list and the default frames below, so all three must keep the same order
// and length.
enum {
    kSelectPractice, kSelectNormal, kDecidePractice, kDecideNormal, kEndPractice, kEndNormal, kStartCtrlSel,
    kStartFadeEnd, kSelect2Btn, kSelect3Btn, kDecide2Btn, kDecide3Btn, kEnd2Btn, kEnd3Btn
};

std::vector<std::string> labels() {
    return {"SELECT_PRACTICE", "SELECT_NORMAL", "DECIDE_PRACTICE", "DECIDE_NORMAL", "END_PRACTICE",
            "END_NORMAL",      "START_CTRL_SEL", "START_FADE_END", "SELECT_2BTN",   "SELECT_3BTN",
            "DECIDE_2BTN",     "DECIDE_3BTN",    "END_2BTN",       "END_3BTN"};
}
// The shipped layout's frames, for a run without it.
std::vector<int32_t> defaultFrames() { return {75, 60, 90, 120, 130, 160, 170, 230, 255, 240, 270, 310, 300, 340}; }

} // namespace

void SceneModeSelectJlimpl::DrawPrim(const ly::LYPRIM& prim, float x, float y) {
    const char* name = PrimName(prim);
    // Compares the first 11 characters only, so any name that begins this way pulses.
    if (!name || std::strncmp(name, "09_cursor_1", 11) != 0) {
        JlLayoutImpl::DrawPrim(prim, x, y);
        return;
    }
    // The copy leaves the layout's own corners unchanged, so the dimming does not build up from
    // draw to draw.
    ly::LYPRIM copy = prim;
    const float f = std::sin(angle * 3.14159265f / 180.0f);
    for (ly::LYCORNER& c : copy.corners) {
        const float a = static_cast<float>(c.a) * f;
        // Alpha 200 becomes about 100 at 30 degrees, and nothing falls below 32. While the pulse
        // is off the angle stays at 0, so the cursor is drawn at that floor.
        c.a = static_cast<uint8_t>(a < 32.0f ? 32.0f : std::min(a, 255.0f));
    }
    JlLayoutImpl::DrawPrim(copy, x, y);
}

// The track owns the player, and player_ is only a view of it. player_ must stay declared before
// track_, because members are initialised in declaration order and the track takes the pointer.
// The parent must not be null; Create() checks that.
SceneModeSelect::SceneModeSelect(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent->getSize(), std::wstring()),
      CmnSingleton<SceneModeSelect>(this), player_(new SceneModeSelectJlimpl()),
      track_(new screens::LayoutTrack("resource/arcade/modeselect", "modeselect.ldt", labels(), defaultFrames(),
                                      350, std::unique_ptr<JlLayoutImpl>(player_))) {
    setBackgroundColor(kgui::rgba(0, 0, 0, 1));
    timer_.framesLeft = 1800;
    timer_.state = SceneRankingParts::TimerObj::kHidden;
    timer_.alpha = 0;
    timer_.x = 660;
    timer_.y = 70;
    // Matches the starting choice, normal, until Decide() stores the player's own.
    if (OperatorSettings* s = GetOperatorSettings()) s->course = 1;
    background_.reset(strivalon::title::createBackground());
    ArcadeSystem* sys = GetArcadeSystem();
    if (sys && sys->cardUsedForPlay) card_.reset(new (std::nothrow) SceneCard);
}

SceneModeSelect::~SceneModeSelect() = default;

SceneModeSelect* SceneModeSelect::Create(kgui::Window* parent) {
    SceneModeSelect* live = GetInstance();
    // A closed panel can still be registered until it is destroyed, so it does not count as live.
    if (live && !live->closed_) return live;
    if (!parent) return nullptr;
    return new (std::nothrow) SceneModeSelect(parent);
}

void SceneModeSelect::close() {
    closed_ = true;
    kgui::Panel::close();
}

void SceneModeSelect::Decide() {
    // A move may have left the track held or running backwards; the decision must play forwards
    // from its label.
    track_->SetReverse(false);
    track_->Hold(false);
    OperatorSettings* s = GetOperatorSettings();
    if (phase_ == 0) {
        track_->Jump(track_->Label(practice_ ? kDecidePractice : kDecideNormal));
        if (s) s->course = practice_ ? 0 : 1;
    } else {
        track_->Jump(track_->Label(twoButtons_ ? kDecide2Btn : kDecide3Btn));
        // An input type of 0 is left alone, whatever the player chose.
        if (s && s->inputType != 0) s->inputType = twoButtons_ ? 9 : 1;
    }
}

void SceneModeSelect::Input() {
    const uint32_t b = ReadMenuButtons();
    bool moved = false;
    if (phase_ == 0) {
        // Practice lies after normal on the track (75 and 60 in the default frames), so moving
        // there plays forwards and moving back plays in reverse. Pressing towards the current
        // choice does nothing.
        if ((b & 0x01) && !practice_) practice_ = true, moved = true, track_->SetReverse(false);
        else if ((b & 0x02) && practice_) practice_ = false, moved = true, track_->SetReverse(true);
    } else {
        if ((b & 0x01) && !twoButtons_) twoButtons_ = true, moved = true, track_->SetReverse(false);
        else if ((b & 0x02) && twoButtons_) twoButtons_ = false, moved = true, track_->SetReverse(true);
    }
    // A move wins over a decision pressed in the same update.
    if (moved) {
        track_->Hold(false);
        PlayScreenCue("se005");
        state_ = 6;
    } else if (b & 0x10) {
        state_ = 8;
        Decide();
        PlayScreenCue("se003");
        timer_.state = SceneRankingParts::TimerObj::kFadingOut;
    }
}

void SceneModeSelect::StartGame() {
    const OperatorSettings* s = GetOperatorSettings();
    const int course = s ? s->course : 1, difficulty = s ? s->difficulty : 1, type = s ? s->inputType : 0;
    if (LogSystem* log = GetLogSystem()) log->WriteGameStart(course, difficulty, type);
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyGameStart(MakeModeStatusText());
    strivalon::GameStartRecord r;
    // Only the start record gets the clamped level; the log above receives the setting as it is.
    r.level = std::clamp(difficulty, 0, 4);
    r.startStage = 0;
    r.startScene = 1;
    r.seed = static_cast<int32_t>(std::time(nullptr));
    r.extra = 7;
    strivalon::createFadeToGameWindow(r, this);
}

void SceneModeSelect::update() {
    kgui::Panel::update();
    if (background_) background_->update();
    if (card_) card_->Update();
    // At 3 degrees per update one pulse takes 60 updates.
    if (player_->pulse && (player_->angle += 3.0f) > 180.0f) player_->angle -= 180.0f;
    switch (state_) {
    case 1:
        state_ = 2;
        [[fallthrough]];
    case 2:
    case 3:
        // State 2 lasts a single update, so the music is started once while state 3 goes on
        // polling the load.
        if (state_ == 2) {
            state_ = 3;
            // A cabinet with a silent attract starts the title music here.
            const OperatorSettings* s = GetOperatorSettings();
            strivalon::App* app = strivalon::getApp();
            if (s && !s->demoPlaySound && app && app->getResource()) {
                try {
                    app->getResource()->getMusic("title.ogg");
                    strivalon::titleMusicPlaying = true;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                }
            }
        }
        if (track_->Load()) state_ = 4;
        break;
    case 4:
        if (phase_ == 0 && track_->AtFrame(track_->Label(kSelectNormal))) {
            track_->Hold(true);
            state_ = 5;
        } else if (phase_ == 1 && track_->AtFrame(track_->Label(kStartFadeEnd))) {
            // Two buttons is the preset choice, so the track jumps to its frame instead of playing
            // there.
            track_->Jump(track_->Label(kSelect2Btn));
            track_->Hold(true);
            state_ = 5;
        }
        break;
    case 5:
        // The menu does not open while the card screen is busy.
        if (card_ && card_->IsBusy()) break;
        timer_.state = SceneRankingParts::TimerObj::kFadingIn;
        player_->pulse = true;
        state_ = 7;
        break;
    case 6: {
        const int32_t target = phase_ == 0 ? track_->Label(practice_ ? kSelectPractice : kSelectNormal)
                                           : track_->Label(twoButtons_ ? kSelect2Btn : kSelect3Btn);
        if (track_->AtFrame(target)) {
            track_->Hold(true);
            state_ = 7;
        }
        break;
    }
    case 7:
        Input();
        break;
    case 8: {
        const int32_t end = phase_ == 0 ? track_->Label(practice_ ? kEndPractice : kEndNormal)
                                        : track_->Label(twoButtons_ ? kEnd2Btn : kEnd3Btn);
        if (!track_->AtFrame(end)) break;
        if (phase_ == 0) {
            // Lets the timer run again for the second phase, also when the first one ended by
            // timeout.
            timedOut_ = false;
            phase_ = 1;
            timer_.framesLeft = 1800;
            track_->Jump(track_->Label(kStartCtrlSel));
            state_ = 4;
        } else {
            state_ = 9;
            StartGame();
        }
        break;
    }
    default:
        break;
    }
    // In state 9 the track stands still, so its last picture remains during the fade to the game.
    if (state_ != 9) track_->Advance(1.0f);
    if (!timedOut_) {
        timer_.Update();
        // State 8 and above mean a decision has been made, which must not be started twice. Expiry
        // during a move is fine, as the flags already hold the new choice.
        if (timer_.framesLeft == 0 && state_ < 8) {
            state_ = 8;
            Decide();
            timedOut_ = true;
        }
    }
}

void SceneModeSelect::draw() {
    kgui::Panel::draw();
    if (state_ >= 4 && background_) strivalon::title::drawBackground3D(*background_, *this);
    track_->Draw();
    if (card_) card_->Draw();
    Begin2DOverlay();
    timer_.Draw(false);
    End2DOverlay();
}
