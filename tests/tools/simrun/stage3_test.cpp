// Stage 3's four scenes from the course's stage: the state hash of every
// frame is the same at one and at eight threads.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

// Scenes 1 to 4 take 16354 frames; the boss scene follows.
TEST(Stage3Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = simruntest::stageHashes(3, 4, 16400, 1);
    ASSERT_GT(one.size(), 16000u);
    EXPECT_EQ(simruntest::stageHashes(3, 4, 16400, 8), one);
}
