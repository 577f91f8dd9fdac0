// The in-game overlays: the play HUD ("05_playpart"), the boss warning
// ("05_warning") and the stage result ("06_result"), held by one record that
// the Game builds, updates and draws; the warning and stage-result effects
// drive the other two through PlayPart::Instance().
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/screens/screen_base.h"

class ArcadeTexture;
struct ArcadeCell;

namespace SceneGameSub {

// A sprite part: waits, fades in, shows, fades out.
class SubBase {
public:
    enum { kWaiting = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3 };
    virtual ~SubBase() = default;
    virtual void Reset();
    virtual void Update() {}
    virtual void Draw(const ArcadeTexture* /*sheet*/, const ArcadeCell* /*cell*/, bool /*centred*/) {}

    int32_t state = kWaiting;
    bool fadeOutAfterShowing = true;
    float alpha = 0;
    float scale = 1;
    float x = 0, y = 0;
    int32_t delay = 0;
};

// Fades in to 1; then holds, or grows and vanishes additively.
class Title : public SubBase {
public:
    void Update() override;
    void Draw(const ArcadeTexture* sheet, const ArcadeCell* cell, bool centred) override;
};

// Wipes in from left to right while its alpha goes from 0 to 2.
class Message : public SubBase {
public:
    void Reset() override;
    void Update() override;
    void Draw(const ArcadeTexture* sheet, const ArcadeCell* cell, bool centred) override;
    bool enabled = false;
};

// The boss warning: eight banner parts, a subtitle and the boss's name.
class Warning : public SceneSingleResBase2 {
public:
    static constexpr int kBanners = 8;
    Warning();
    void Reset();
    // The name cell for the text the warning effect is given; quotes
    // around the name are ignored.
    void SetBossName(const char* text);
    static int BossNameCell(const char* text);
    void Update();
    void Draw();
    void FadeOut();

    int32_t bossNameCell = 2;
    Title banners[kBanners];
    Message subtitle;
    Message bossName;

private:
    const ArcadeTexture* sheet_ = nullptr;
    const ArcadeCell* cells_[9] = {};
};

// The stage result: bonus, score and best chain counted in digit by digit.
class Result : public SceneSingleResBase2 {
public:
    static constexpr int kSlots = 28;
    Result();
    void Start(int64_t bonus, int64_t score, int64_t bestChain);
    void Update();
    void Draw();
    void FadeOut();
    // Places the digits of min(value, maximum) from slot `first`; returns their count.
    int PlaceNumber(int64_t value, int first, int64_t maximum, int firstDelay, float px, float py, bool rightAligned);

    struct Slot {
        Message part;
        int32_t cell = -1;
    };
    Slot slots[kSlots];
    float baseX = 400, baseY = 300;
    int64_t values[3] = {};
    int32_t digits[3] = {};

private:
    const ArcadeTexture* sheet_ = nullptr;
    const ArcadeCell* cells_[14] = {};
};

// One flash notice of the HUD.
struct Flash {
    float value = 0;
    int32_t length = 0;
    int32_t frame = 0;
    int32_t period = 60;
    bool active = false;
};

class PlayPart {
public:
    enum { kFadingOut = 0, kFadingIn = 1, kSteady = 2 };
    PlayPart();
    ~PlayPart();
    PlayPart(const PlayPart&) = delete;
    PlayPart& operator=(const PlayPart&) = delete;

    static PlayPart* Instance();

    void Update();
    void Draw(int64_t score, int32_t hitCount, bool boss, float alpha);

    // Notice 0 or 1: runs the whole periods that reach 300 frames.
    void StartFlash(int n);
    void EndFlash(int n);
    void FadeOutHud() { fadeState = kFadingOut; }

    int32_t enabled = 1;
    Flash flashes[2];
    Warning warning;
    Result result;
    float hudAlpha = 1;
    int32_t fadeState = kSteady;

private:
    const ArcadeTexture* sheet_ = nullptr;
    const ArcadeCell* cells_[17] = {};
};

} // namespace SceneGameSub
