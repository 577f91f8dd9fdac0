#pragma once
// Full-width messages over the play field: the "game over" band, the stage
// result and the boss warning. Each joins the Game when made and kills
// itself after a fixed number of frames.
#include <cstdint>
#include <string>

#include "game/objects/interfaces.h"
#include "game/objects/position.h"

namespace strivalon {

class PlayOverlay : public HavePosition<IEffect> {
public:
    PlayOverlay();
    float getDrawPriority() override { return 10.0f; }
    int32_t getAge() const { return age_; }
    float getBand() const { return band_; }

protected:
    // One frame older; a KillMessage to itself at `lifetime`.
    void step(int32_t lifetime);
    int32_t age_ = 0;
    float band_ = 0.0f;   // half-height
};

class GameOver : public PlayOverlay {
public:
    GameOver();
    ~GameOver() override;
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    int32_t getTyped() const { return typed_; }
    const std::wstring& getText() const { return text_; }

private:
    std::wstring text_ = L"game over";
    int32_t typed_ = 0;
};

class StageResult : public PlayOverlay {
public:
    // Adds the time bonus to the score and starts the result overlay.
    StageResult(int32_t bossTimeLeft, int32_t maxHitChain, float stageScore);
    ~StageResult() override;
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    int64_t getBonus() const { return bonus_; }

    // Bonus points per second of boss time, by level 0-4.
    static int32_t bonusFactor(int32_t level);

private:
    int64_t bonus_ = 0;
};

class Warning : public PlayOverlay {
public:
    explicit Warning(const std::wstring& bossName);
    ~Warning() override;
    void onUpdate(UpdateMessage* m) override;
    void draw() override;
    const std::wstring& getBossName() const { return bossName_; }

    // Without the reverse-subtract equation the band is only inverted.
    static bool useBlendSubtract;

private:
    std::wstring bossName_;
};

GameOver* createGameOver();
StageResult* createStageResult(int32_t bossTimeLeft, int32_t maxHitChain, float stageScore);

// The wide string in the current multi-byte code page ('?' for what it cannot hold).
std::string toMultiByte(const std::wstring& s);

} // namespace strivalon
