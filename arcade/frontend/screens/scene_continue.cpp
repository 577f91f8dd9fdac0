/*
 * Runs the continue countdown on the frames of a layout track and sets result to 1 when the player
 * goes on. Update loads the track, then in state 4 calls Countdown and, until the game-over label,
 * ContinueInput. State 5 holds the fade-out while a ranking upload is pending; state 6 ends the
 * drawing. The track's frame is the only clock, so button presses and new coins act by jumping to
 * a label.
 */
#include "arcade/frontend/screens/scene_continue.h"

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/playlog.h"
#include "game/frame/input/input.h"

namespace {

// Positions in labels(); index i below 10 stands for digit 9 - i.
enum { kGameOverLabel = 10, kFadeOutLabel = 11 };

std::vector<std::string> labels() {
    return {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "GAMEOVER", "GAMEOVER_FADE_OUT"};
}
// The shipped layout's frames, for a run without it.
std::vector<int32_t> defaultFrames() { return {30, 90, 150, 210, 270, 330, 390, 450, 510, 570, 630, 690}; }

SceneContinue* g_current = nullptr;

int32_t credits() { return GetCreditState() ? GetCreditState()->GetCredits() : 0; }
int32_t coins() { return GetCreditState() ? GetCreditState()->GetTotalCoins() : 0; }

} // namespace

SceneContinue::SceneContinue()
    : track_(new screens::LayoutTrack("resource/arcade/gameover", "gameover.ldt", labels(), defaultFrames(), 720)),
      creditsSeen_(credits()), coinsSeen_(coins()) {
    g_current = this;
}

SceneContinue::~SceneContinue() {
    // A newer instance may already have taken the pointer, so only its own entry is cleared.
    if (g_current == this) g_current = nullptr;
}

SceneContinue* SceneContinue::current() { return g_current; }

bool SceneContinue::Countdown() {
    counting_ = true;
    const int32_t d = track_->Frame();
    strivalon::PadState pad{};
    strivalon::readPadState(pad);
    bool down = false;
    for (int i = 0; i < 6; ++i) down = down || pad.buttons[i];
    if (!down) {
        // The latch allows one skip per press: all six buttons must be up before the next one
        // counts.
        buttonLatch_ = false;
    } else if (!buttonLatch_) {
        buttonLatch_ = true;
        // Presses skip ahead from digit 6 through 1. With the default frames, a press at 300 lies
        // between 270 and 330 and jumps to 330, from digit 5 to 4.
        if (d >= track_->Label(3) && d < track_->Label(9))
            for (int i = 3; i < 9; ++i)
                if (track_->Label(i) <= d && d < track_->Label(i + 1)) {
                    track_->Jump(track_->Label(i + 1));
                    break;
                }
    }
    const int32_t gameOverFrame = track_->Label(kGameOverLabel);
    // The latch makes the unpausing, the log entry and the notification happen once.
    if (!gameOver_ && d >= gameOverFrame) {
        gameOver_ = true;
        if (GetScreenHost().pauseGame) GetScreenHost().pauseGame(false);
        if (LogSystem* log = GetLogSystem()) log->WriteGameOver();
        if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyGameEnd(MakeStageStatusText());
    } else if (d < gameOverFrame && !IsFreePlay()) {
        const int32_t c = credits(), n = coins();
        // Total coins are watched too, so a coin that does not complete a credit also restarts the
        // count at 9.
        if (c > creditsSeen_ || n > coinsSeen_) {
            if (c > creditsSeen_) creditsSeen_ = c;
            if (n > coinsSeen_) coinsSeen_ = n;
            track_->Jump(track_->Label(0));
        }
    }
    // An exact match, so the cue sounds on a digit's first frame and not throughout it.
    for (int i = 0; i < 10; ++i)
        if (d == track_->Label(i)) PlayScreenCue("se006");
    return d < gameOverFrame;
}

void SceneContinue::ContinueInput() {
    const ArcadeInput* in = GetArcadeInput();
    if (!in || !(in->buttons & 0x10)) return;
    CreditState* cs = GetCreditState();
    if (!IsFreePlay() && !(cs && cs->GetCredits() >= 1)) return;
    if (!reported_) {
        reported_ = true;
        if (LogSystem* log = GetLogSystem()) log->WriteGameContinue();
        if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyContinue(MakeStageStatusText());
    }
    if (cs) cs->TakeCredit();
    continued_ = true;
    result = 1;
}

void SceneContinue::Update() {
    switch (state) {
    case 1:
        state = 2;
        [[fallthrough]];
    case 2:
    case 3:
        if (!track_->Load()) break;
        state = 4;
        break;
    case 4: {
        if (Countdown()) ContinueInput();
        const ArcadeSystem* sys = GetArcadeSystem();
        const bool uploading = sys && sys->rankingState != 0;
        // Any non-zero ranking state holds the fade, a failed one included, until it returns to 0.
        if (uploading && !continued_ && track_->AtFrame(track_->Label(kFadeOutLabel))) {
            track_->Hold(true);
            state = 5;
        } else if (track_->Finished() || continued_) {
            state = 6;
        }
        break;
    }
    case 5: {
        const ArcadeSystem* sys = GetArcadeSystem();
        if (sys && sys->rankingState != 0) break;
        if (!track_->Finished()) track_->Hold(false);
        state = 6;
        break;
    }
    default:
        break;
    }
    if (state == 6) {
        released_ = true;
        return;
    }
    // Advances by nothing until Countdown has run once, so loading uses up no countdown time.
    track_->Advance(counting_ ? 1.0f : 0.0f);
}

void SceneContinue::Draw() {
    if (!released_) track_->Draw();
}
