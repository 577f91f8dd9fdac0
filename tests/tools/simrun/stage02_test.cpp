// stage02's four scenes from the course's stage: the state hash of every
// frame is the same at one and at eight threads.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

TEST(Stage02Scenes, TheStateHashesAreTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = simruntest::stageOnlyHashes<strivalon::stage02::createStage>(1, 4, 12000);
    ASSERT_GT(one.size(), 5000u);
    EXPECT_EQ(simruntest::stageOnlyHashes<strivalon::stage02::createStage>(8, 4, 12000), one);
}
