#include <gtest/gtest.h>

#include <vector>

#include "tools/simrun/scene.h"

namespace {

std::vector<uint64_t> runCourse(int threads, int frames) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames;
    const simrun::NamedScene* scene = simrun::findScene("course");
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    std::vector<uint64_t> hashes;
    simrun::run(o, [&](uint32_t, size_t, float, uint64_t h) { hashes.push_back(h); });
    return hashes;
}

} // namespace

// The whole course with its bosses: every stage, scene and boss at
// the same frames at one and at eight threads.
TEST(CourseScene, TheWholeCourseIsTheSameAtOneAndEightThreads) {
    const std::vector<uint64_t> one = runCourse(1, 20000);
    ASSERT_EQ(one.size(), 20000u);
    EXPECT_EQ(runCourse(8, 20000), one);
}
