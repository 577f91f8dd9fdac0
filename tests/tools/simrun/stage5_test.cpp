// Stage 5's first scene from the course's stage: the state hash of every
// frame is the same at one and at eight threads.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

TEST(Stage5Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = simruntest::stageHashes(1, 5, 1, 4000);
    ASSERT_GT(one.size(), 3000u);
    EXPECT_LT(one.size(), 4000u) << "the boss scene follows";
    EXPECT_EQ(simruntest::stageHashes(8, 5, 1, 4000), one);
}
