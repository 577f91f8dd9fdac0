/*
 * Runs the default scene of the simulation and checks that neither the thread count nor a second
 * run changes any frame's hash or the value the run returns, and that a score builds up within 60
 * frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/simrun/scene.h"

namespace {

std::vector<uint64_t> frames(int threads, uint64_t* total) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = 240;
    std::vector<uint64_t> hashes;
    *total = simrun::run(o, [&](uint32_t, size_t, float, uint64_t h) { hashes.push_back(h); });
    return hashes;
}

TEST(Simrun, FrameHashesDoNotDependOnWorkersOrRun) {
    uint64_t t1 = 0, t2 = 0, t8 = 0, again = 0;
    const std::vector<uint64_t> one = frames(1, &t1);
    // The length is checked first because the comparisons below would also pass on two empty
    // lists.
    ASSERT_EQ(one.size(), 240u);
    EXPECT_EQ(frames(2, &t2), one);
    EXPECT_EQ(frames(8, &t8), one);
    EXPECT_EQ(frames(1, &again), one);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(t1, t8);
    EXPECT_EQ(t1, again);
}

TEST(Simrun, SceneCollides) {
    simrun::RunOptions o;
    o.threads = 2;
    o.frames = 60;
    float score = 0.0f;
    simrun::run(o, [&](uint32_t, size_t, float s, uint64_t) { score = s; });
    EXPECT_GT(score, 0.0f);
}

} // namespace
