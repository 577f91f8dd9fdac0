#include <gtest/gtest.h>

#include <vector>

#include "tools/simrun/scene.h"

namespace {

// Long runs at every thread count the game is set to in practice: the state
// after each frame must be the same bit for bit. 20,000 frames of the small
// scene (deaths and newcomers every frame), 1,500 of each bench scene, 400
// of the destruction scene (thousands of real fragments and their messages).
struct LongRun {
    const char* scene;
    int frames;
};

class SimrunThreads : public ::testing::TestWithParam<LongRun> {};

TEST_P(SimrunThreads, EveryFrameHashIsTheSameAtOneTwoThreeFourAndEightThreads) {
    const LongRun c = GetParam();
    const simrun::NamedScene* scene = simrun::findScene(c.scene);
    ASSERT_NE(scene, nullptr);
    std::vector<uint64_t> first;
    for (int threads : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(threads);
        simrun::RunOptions o;
        o.threads = threads;
        o.frames = c.frames;
        o.spawn = scene->spawn;
        o.sceneOptions = scene->options;
        std::vector<uint64_t> hashes;
        hashes.reserve(static_cast<size_t>(c.frames));
        simrun::run(o, [&](uint32_t, size_t, float, uint64_t h) { hashes.push_back(h); });
        ASSERT_EQ(hashes.size(), static_cast<size_t>(c.frames));
        if (first.empty()) {
            first = hashes;
            continue;
        }
        for (size_t f = 0; f < hashes.size(); ++f) ASSERT_EQ(hashes[f], first[f]) << "frame " << f + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SimrunThreads,
                         ::testing::Values(LongRun{"small", 20000}, LongRun{"frame", 1500},
                                           LongRun{"fragments", 1500}, LongRun{"destruction", 400}),
                         [](const ::testing::TestParamInfo<LongRun>& i) { return std::string(i.param.scene); });

} // namespace
