// stage04's two routes from the course's stage: the state hash of every frame
// is the same at one and at eight threads.
#include <gtest/gtest.h>

#include "tests/tools/simrun/stage_hashes.h"

namespace {

using namespace strivalon;

// The ship is held at height y up to the route choice, then left alone.
// Scenes 1 to 5 take at most 9640 frames; the boss scene follows.
std::vector<uint64_t> stage04Hashes(int threads, float y) {
    return simruntest::stageOnlyHashes<stage04::createStage>(threads, 5, 9700, [y](Game& game, int f) {
        if (f <= 900)
            if (IPlayer* p = game.getPlayer(0)) p->setPosition(vek::vector4(0.0f, y, 0.0f, 1.0f));
    });
}

} // namespace

TEST(Stage04Scenes, TheStateHashesOfBothRoutesAreTheSameAtOneAndEightThreads) {
    for (float y : {0.0f, -50.0f}) {
        const std::vector<uint64_t> one = stage04Hashes(1, y);
        ASSERT_GT(one.size(), 9000u) << y;
        EXPECT_EQ(stage04Hashes(8, y), one) << y;
    }
}
