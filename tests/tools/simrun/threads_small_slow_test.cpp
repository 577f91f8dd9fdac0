#include "tests/tools/simrun/threads.h"

namespace {

// 20,000 frames of the small scene: deaths and newcomers every frame.
TEST(SimrunThreads, SmallSceneSameAtOneTwoThreeFourAndEightThreads) {
    test::expectSameHashesAtThreadCounts("small", 20000, {1, 2, 3, 4, 8});
}

} // namespace
