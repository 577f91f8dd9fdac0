// The continue screen: "gameover.ldt" counts 9 to 0; start with a credit
// continues, a coin restarts the count, a button hurries it, "GAMEOVER" ends
// the play. Owned and updated by the continue panel, finished at state 6.
#pragma once
#include <cstdint>
#include <memory>

#include "arcade/frontend/screens/screen_parts.h"

class SceneContinue {
public:
    SceneContinue();
    ~SceneContinue();
    void Update();
    void Draw();
    // The screen of the open continue panel, or null.
    static SceneContinue* current();

    int32_t state = 1;
    // 1 when a continue was accepted (the continued flag), else 0.
    int32_t result = 0;

    bool GameOver() const { return gameOver_; }
    int32_t Frame() const { return track_->Frame(); }

private:
    // The countdown step: false once the "GAMEOVER" frame is reached.
    bool Countdown();
    void ContinueInput();

    std::unique_ptr<screens::LayoutTrack> track_;
    bool gameOver_ = false;
    bool buttonLatch_ = false;
    int32_t creditsSeen_;
    int32_t coinsSeen_;
    bool continued_ = false;
    bool counting_ = false;
    bool reported_ = false;
    bool released_ = false;
};
