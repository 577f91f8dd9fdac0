#include "tests/tools/simrun/threads.h"

namespace {

// 1,500 frames of the frame bench's scene.
TEST(SimrunThreads, FrameSceneSameAtOneTwoThreeFourAndEightThreads) {
    test::expectSameHashesAtThreadCounts("frame", 1500, {1, 2, 3, 4, 8});
}

// 400 frames of the destruction scene: thousands of real fragments and their messages.
TEST(SimrunThreads, DestructionSceneSameAtOneTwoThreeFourAndEightThreads) {
    test::expectSameHashesAtThreadCounts("destruction", 400, {1, 2, 3, 4, 8});
}

// Two waves of every enemy class the other scenes leave out, the first
// destroyed at frame 450 and the second at 1,050.
TEST(SimrunThreads, RosterSceneSameAtOneAndEightThreads) {
    test::expectSameHashesAtThreadCounts("roster", 1300, {1, 8});
}

} // namespace
