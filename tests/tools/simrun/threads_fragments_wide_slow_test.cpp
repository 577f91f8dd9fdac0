/*
 * Compares the fragments scene's frame hashes at four and eight threads with those at one.
 */
#include "tests/tools/simrun/threads.h"

namespace {

TEST(SimrunThreads, FragmentsSceneSameAtOneFourAndEightThreads) {
    test::expectSameHashesAtThreadCounts("fragments", 1500, {1, 4, 8});
}

} // namespace
