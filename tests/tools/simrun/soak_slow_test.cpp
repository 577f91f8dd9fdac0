#include <gtest/gtest.h>

#include "tools/simrun/scene.h"

namespace {

// Long run of the scripted scene; meant for the sanitizer builds.
TEST(SimrunSoak, TenThousandFrames) {
    simrun::RunOptions o;
    o.threads = 8;
    o.frames = 10000;
    size_t objects = 0;
    simrun::run(o, [&](uint32_t, size_t n, float, uint64_t) { objects = n; });
    EXPECT_GT(objects, 0u);
}

} // namespace
