#include "tests/tools/simrun/threads.h"

namespace {

// 1,500 frames of 10,000 fragments among 2,000 solids; the wider thread
// counts are the next test program, so that the two run side by side.
TEST(SimrunThreads, FragmentsSceneSameAtOneTwoAndThreeThreads) {
    test::expectSameHashesAtThreadCounts("fragments", 1500, {1, 2, 3});
}

} // namespace
