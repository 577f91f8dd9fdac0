/*
 * Plays a one-shot layout as a small state machine run by update(). State 1 waits for the player
 * and reads the label frame, state 2 plays the layout and steers the coin overlay by that frame,
 * and state 3 hands over to the title. A failed load or a missing label goes straight to the
 * hand-over, so the machine does not wait on a layout it cannot play.
 */
#include "arcade/frontend/screens/scene_corplogo.h"

#include <cstdio>
#include <new>
#include <string>

#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/screens/scene_coin.h"

namespace {
const LayoutLabel kLabels[] = {{"SUCCESS", 0}, {nullptr, 0}};
} // namespace

SceneCorplogo::SceneCorplogo(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480), std::wstring()),
      CmnSingleton<SceneCorplogo>(this) {
    CreatePlayer();
    LoadLayout(kFolder, kFile);
}

SceneCorplogo* SceneCorplogo::Create(kgui::Window* parent) { return new (std::nothrow) SceneCorplogo(parent); }

SceneCorplogo::~SceneCorplogo() {
    // All four parts are shown again however far the panel got, since state 2 brings back only the
    // credits itself.
    if (SceneCoin* coin = SceneCoin::GetInstance()) {
        coin->SetMessageHidden(false);
        coin->SetCreditsHidden(false);
        coin->SetStatusHidden(false);
        coin->SetInfoHidden(false);
    }
    ReleaseInstance(instance_);
}

void SceneCorplogo::HandOver() {
    // Closing first sets closed_, so a further update() returns before the state machine and does
    // not open the title again.
    close();
    if (GetScreenHost().openTitle) GetScreenHost().openTitle();
}

void SceneCorplogo::update() {
    kgui::Panel::update();
    if (closed_) return;
    SceneCoin* coin = SceneCoin::GetInstance();
    switch (state_) {
    case 1:
        // A logo that cannot be played is skipped: the title follows at once.
        if (LayoutFailed()) {
            std::fprintf(stderr, "corplogo: no logo to play, on to the title\n");
            HandOver();
            return;
        }
        if (!PlayerReady()) break;
        if (!ReadLabels(kLabels, &successFrame_)) {
            std::fprintf(stderr, "corplogo: %s lacks its labels, on to the title\n", kFile);
            HandOver();
            return;
        }
        instance_ = StartLayout();
        state_ = 2;
        break;
    case 2: {
        // An ended instance reads frame 0: once reached, "SUCCESS" stays reached.
        if (instance_ && instance_->Frame() >= static_cast<float>(successFrame_)) successReached_ = true;
        const bool reached = successReached_;
        if (coin) {
            if (!reached) {
                coin->SetMessageHidden(true);
                coin->SetCreditsHidden(true);
                coin->SetStatusHidden(true);
                coin->SetInfoHidden(true);
            } else {
                // From the label on the credits return but the message stays hidden; status and
                // info keep whatever earlier updates set.
                coin->SetMessageHidden(true);
                coin->SetCreditsHidden(false);
            }
        }
        CreditState* cs = GetCreditState();
        // A start credit skips the rest only after the label; jumping to the end frame lets a skip
        // and a natural end share the check below.
        if (reached && cs && cs->CanStart() && !IsInstanceFinished(instance_))
            instance_->SetFrame(InstanceEndFrame(instance_));
        if (IsInstanceFinished(instance_)) state_ = 3;
        break;
    }
    case 3:
        HandOver();
        return;
    default:
        break;
    }
    AdvancePlayer();
}

void SceneCorplogo::draw() {
    DrawLayout();
}

void SceneCorplogo::close() {
    if (closed_) return;
    closed_ = true;
    kgui::Panel::close();
    ReleaseInstance(instance_);
}
