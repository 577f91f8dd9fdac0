// The score of a play: total and stage score, the hit chain that multiplies
// it and lapses 480 frames after the last hit, boss mode (which freezes both),
// the figures of the stage result and the continue count.
#pragma once
#include <cstdint>

namespace strivalon {

class GameScore {
public:
    static constexpr uint32_t kChainFrames = 480;

    // Ignored in boss mode; x x (1 + chain x 0.0002) in float arithmetic.
    void addScore(float x);
    // Ignored in boss mode; restarts the chain's 480 frames from `frame`.
    void addHitCount(int32_t n, uint32_t frame);
    // Once an update, after the frame number has advanced.
    void updateChain(uint32_t frame);
    // Stage score, maximum chain and boss time back to 0 (next stage).
    void resetStage();

    // Frames the chain has left, as the head-up display counts them.
    uint32_t chainFramesLeft(uint32_t frame) const { return chainDeadline - frame; }
    // The shown score: 10 x whole total + the continue count (at most 9).
    int64_t displayValue() const;

    float totalScore = 0.0f;
    float stageScore = 0.0f;
    int32_t hitChain = 0;
    int32_t maxHitChain = 0;
    uint32_t chainStart = 0;
    uint32_t chainDeadline = 0;
    int32_t bossTimeLeft = 0;
    bool bossMode = false;
    int32_t continueCount = 0;
};

} // namespace strivalon
