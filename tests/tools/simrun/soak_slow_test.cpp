#include <gtest/gtest.h>

#include "tools/simrun/scene.h"

namespace {

// Long run of the scripted scene, for the sanitizer builds: two collide and
// two update slices on four threads, with deaths and newcomers every frame.
TEST(SimrunSoak, TenThousandFrames) {
    simrun::RunOptions o;
    o.threads = 4;
    o.frames = 10000;
    o.sceneOptions.solids = 400;
    o.sceneOptions.fragments = 120;
    size_t objects = 0;
    float score = 0.0f;
    simrun::run(o, [&](uint32_t, size_t n, float s, uint64_t) {
        objects = n;
        score = s;
    });
    EXPECT_GT(objects, 0u);
    EXPECT_GT(score, 0.0f);
}

} // namespace
