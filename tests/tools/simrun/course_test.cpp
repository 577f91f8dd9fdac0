#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/stage5.h"
#include "game/frame/play/game.h"
#include "tools/simrun/scene.h"

namespace {

simrun::RunOptions courseRun(int threads, int frames) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames;
    const simrun::NamedScene* scene = simrun::findScene("course");
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    return o;
}

std::vector<uint64_t> runCourse(int threads, int frames) {
    std::vector<uint64_t> hashes;
    simrun::run(courseRun(threads, frames), [&](uint32_t, size_t, float, uint64_t h) { hashes.push_back(h); });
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

// Stage 5 from its start: the scene, then its own boss, which escapes when
// nobody wears it down, and the stage ends after it.
TEST(CourseScene, StageFiveEndsWithItsBoss) {
    simrun::RunOptions o = courseRun(1, 20000);
    o.startStage = 5;
    int32_t bossFrom = -1, bossUntil = -1;
    int f = 0;
    simrun::run(o, [&](uint32_t, size_t, float, uint64_t) {
        ++f;
        for (strivalon::GameObject* obj : static_cast<strivalon::Game*>(strivalon::getGame())->getObjects()) {
            auto* b = dynamic_cast<strivalon::stage5::Boss*>(obj);
            if (!b || b->isDead()) continue;
            if (bossFrom < 0) bossFrom = f;
            bossUntil = f;
        }
    });
    EXPECT_GT(bossFrom, 3600) << "after the scene";
    EXPECT_GT(bossUntil - bossFrom, 14400) << "its whole timer";
    EXPECT_LT(bossUntil, 20000) << "gone before the end of the run";
}
