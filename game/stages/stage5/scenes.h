#pragma once
// Stage 5: blocks fall from the top of an empty field while WeakIterators
// come in, one at a time, then in pairs.
#include <cstdint>

#include "game/enemies/blocks.h"
#include "game/enemies/weak.h"
#include "game/stages/stage.h"

namespace strivalon {
namespace stage5 {

extern StageRandom random;

// Falling blocks with the scene bound box, five draws of the stage source each.
MediumBlock* spawnMediumBlock(const vek::vector4& p);
LargeBlock* spawnLargeBlock(const vek::vector4& p);

// Blocks until frame 3000, WeakIterators from frame 300; ends at frame 3600.
class Scene1 : public SceneBase {
public:
    void progress(int32_t frame) override;

    // One WeakIterator at a time: four, then the pairs.
    void sendSingleIterators();
    // A right-hand and a left-hand one, each replaced once it is gone.
    void sendIteratorPairs();

    WeakIterator* getIterator(int i) const { return i >= 0 && i < 2 ? iterators_[i] : nullptr; }
    int32_t getSentCount() const { return sentCount_; }

private:
    WeakIterator* iterators_[2] = {};
    int32_t sentCount_ = 0, rightCount_ = 0, leftCount_ = 0;
    void (Scene1::*waveFunction_)() = nullptr;
};

} // namespace stage5
} // namespace strivalon
