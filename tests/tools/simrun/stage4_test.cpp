// Stage 4's four scenes from the course's stage: the state hash of every
// frame is the same at one and at eight threads; the elevators' gears are
// changed by the hits on their frames, delivered in the serial update.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

// Scenes 1 to 4 take about 15040 frames; the boss scene follows.
TEST(Stage4Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = simruntest::stageHashes(1, 4, 4, 15200);
    ASSERT_GT(one.size(), 15000u);
    EXPECT_EQ(simruntest::stageHashes(8, 4, 4, 15200), one);
}
