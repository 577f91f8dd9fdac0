// Stage 2's two scenes from the course's stage: the state hash of every
// frame is the same at one and at eight threads.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

// Scenes 1 and 2 take 10281 frames; the boss scene follows.
TEST(Stage2Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = simruntest::stageHashes(1, 2, 2, 10400);
    ASSERT_GT(one.size(), 10200u);
    EXPECT_EQ(simruntest::stageHashes(8, 2, 2, 10400), one);
}
