/*
 * Weights each score by the hit chain as it stands at that moment, so hits must be counted before
 * the points they are to raise.
 */
#include "game/frame/play/score.h"

#include <algorithm>
#include <cmath>

namespace strivalon {

void GameScore::addScore(float x)
{
    if (bossMode) return;
    const float v = x * (1.0f + static_cast<float>(hitChain) * 0.0002f);
    totalScore += v;
    stageScore += v;
}

void GameScore::addHitCount(int32_t n, uint32_t frame)
{
    if (bossMode) return;
    hitChain += n;
    maxHitChain = std::max(maxHitChain, hitChain);
    chainStart = frame;
    chainDeadline = chainStart + kChainFrames;
}

void GameScore::updateChain(uint32_t frame)
{
    if (frame >= chainDeadline) hitChain = 0;
}

void GameScore::resetStage()
{
    stageScore = 0.0f;
    maxHitChain = 0;
    bossTimeLeft = 0;
}

int64_t GameScore::displayValue() const
{
    // A total of 123.7 after 2 continues shows 1232: the fraction goes before the continue digit
    // is added.
    return static_cast<int64_t>(std::min(continueCount, 9)) + 10 * static_cast<int64_t>(std::floor(totalScore));
}

} // namespace strivalon
