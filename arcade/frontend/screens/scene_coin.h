// The coin overlay: lies over every screen for the whole run, shows credits
// or free play, the blinking invitation, the network status, maintenance and
// upload notices, the user-select countdown and the full-screen cabinet
// error; its update drives the cabinet side of the front end every frame.
#pragma once
#include <cstdint>

#include "arcade/frontend/cmn_singleton.h"
#include "kgui/window.h"

class ArcadeTexture;
struct ArcadeCell;

// The play-started flag: set by the title panel's start press, cleared by
// the overlay's constructor and at the Game's end.
void SetPlayStarted(bool on);
bool IsPlayStarted();
// A live Game, or a start pressed on the title.
bool IsPlayInProgress();

// The maintenance minutes shown: the service's value whenever it changes,
// otherwise a countdown of 3600 frames a minute, rounded up (0 once over).
struct MaintenanceCountdown {
    int32_t lastMinutes = -1;
    int32_t frames = 0;
    int Step(int minutes);
    void Reset() { lastMinutes = -1, frames = 0; }
};

class SceneCoin : public kgui::Window, public CmnSingleton<SceneCoin> {
public:
    enum ErrorKind { kNoError = 0, kIOError = 1, kCoinError = 2 };
    enum InfoMode { kInfoNone = 0, kMaintainAt = 1, kMaintainNow = 2, kUploading = 3, kUploadOk = 4, kUploadNg = 5 };

    static SceneCoin* Create(kgui::Window* parent);
    ~SceneCoin() override;

    void update() override;
    void draw() override;
    void close() override {}

    void SetMessageHidden(bool on) { hideMessage_ = on; }
    void SetCreditsHidden(bool on) { hideCredits_ = on; }
    void SetStatusHidden(bool on) { hideStatus_ = on; }
    void SetInfoHidden(bool on) { hideInfo_ = on; }
    bool MessageHidden() const { return hideMessage_; }
    bool CreditsHidden() const { return hideCredits_; }
    bool StatusHidden() const { return hideStatus_; }
    bool InfoHidden() const { return hideInfo_; }

    int GetErrorKind() const { return errorKind_; }
    int ErrorFrames() const { return errorFrames_; }
    int ErrorCoins() const { return errorCoins_; }
    bool BlinkShown() const { return blinkShown_; }
    int InfoModeValue() const { return infoMode_; }
    int InfoValue() const { return infoValue_; }
    bool CountdownShown() const { return countdownShown_; }
    int CountdownSeconds() const { return countdownSeconds_; }
    float StatusAlpha() const { return statusAlpha_; }
    float InfoAlpha() const { return infoAlpha_; }

    // The credit display's digits: credits (at most 9), and the fraction
    // r/G of coins short of a group (r 0: none).
    struct CreditDigits {
        bool freePlay = false;
        int credits = 0;
        int remainder = 0;
        int group = 0;
    };
    static CreditDigits ReadCreditDigits();

private:
    explicit SceneCoin(kgui::Window* parent);
    void LookUpSheets();
    void UpdateInfo();
    void SetInfoMode(int mode, int value);
    void ReportError(int kind);
    void ClearIOError();
    void DrawCentre(bool play);
    void DrawCredits(bool play);
    void DrawStatus(bool play);
    void DrawInfo(bool play);
    void DrawError();

    int32_t blinkCounter_ = 0;
    bool blinkShown_ = true;
    bool hideMessage_ = true, hideCredits_ = true, hideStatus_ = true, hideInfo_ = true;
    const ArcadeTexture* titleSheet_ = nullptr;
    const ArcadeTexture* infoSheet_ = nullptr;
    const ArcadeTexture* gameEndSheet_ = nullptr;
    const ArcadeCell* titleCells_[15] = {};
    const ArcadeCell* infoCells_[26] = {};
    const ArcadeCell* gameEndCells_[11] = {};
    float statusAlpha_ = 0, iconAlpha_ = 0, statusAngle_ = 0;
    int32_t infoMode_ = kInfoNone;
    int32_t infoValue_ = 0;
    MaintenanceCountdown maintenance_;
    float infoAlpha_ = 0, infoAngle_ = 0;
    bool countdownShown_ = false;
    int32_t countdownSeconds_ = 0;
    int32_t errorKind_ = kNoError;
    int32_t errorFrames_ = 0;
    int32_t errorCoins_ = 0;
    bool coinThreadStarted_ = false;
    bool sheetsReported_ = false;
};
