/*
 * Runs named simrun scenes with one worker, then with more, and expects the same state hash on
 * every frame. Equal hashes alone would also come from a scene where nothing happens, so the tests
 * check object counts, spawn or effect counters, or sound cues as well. Those counters keep
 * running across scenes in the process, which is why a test reads them before and after its
 * single-worker run and works with the difference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "game/frame/resource/resource.h"

#include "game/enemies/common.h"
#include "game/objects/spawn.h"
#include "tests/tools/simrun/scene_run.h"
#include "tools/simrun/scene.h"

namespace {

// Both vectors grow by one entry per callback, so the same index in each means the same frame,
// counted from zero. The total is what the run itself returns.
struct Trace {
    std::vector<uint64_t> hashes;
    std::vector<size_t> objects;
    uint64_t total = 0;
};

Trace runScene(const char* name, int threads, int frames) {
    Trace t;
    t.total = simrun::run(simruntest::sceneRun(name, threads, frames), [&](uint32_t, size_t n, float, uint64_t h) {
        t.hashes.push_back(h);
        t.objects.push_back(n);
    });
    return t;
}

TEST(WorldTreeScene, SameAtEveryWorkerCountWithLayersReplaced) {
    // sceneRun uses the found scene without checking the pointer, so an unknown name has to stop
    // the test before the first run.
    ASSERT_NE(simrun::findScene("worldtree"), nullptr);
    // Scene names are matched with regard to case.
    EXPECT_EQ(simrun::findScene("WorldTree"), nullptr);
    const Trace one = runScene("worldtree", 1, 800);
    // Also guards the front() call below, which needs at least one entry.
    ASSERT_EQ(one.hashes.size(), 800u);
    // Layers left the bound and took their children along; the driver replaced them.
    size_t fewest = one.objects.front(), most = 0;
    for (size_t n : one.objects) {
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    }
    EXPECT_GT(most, 250u);
    // An object count that never changed would leave both values equal and fail here.
    EXPECT_LT(fewest, most);
    for (int threads : {2, 8}) {
        const Trace t = runScene("worldtree", threads, 800);
        EXPECT_EQ(t.hashes, one.hashes) << threads;
        EXPECT_EQ(t.total, one.total) << threads;
    }
}

TEST(SolidsScene, SameAtEveryWorkerCountWithDestructions) {
    const strivalon::SpawnCounts before = strivalon::spawnCounts();
    const Trace one = runScene("solids", 1, 300);
    // Read before the runs at 2 and 8 workers, so the difference belongs to the single-worker run
    // alone.
    const strivalon::SpawnCounts after = strivalon::spawnCounts();
    // Enemies crashed, were destroyed and threw explosion sprites.
    EXPECT_GT(after.explodes, before.explodes);
    // The count on the last frame, not the peak.
    EXPECT_GT(one.objects.back(), 2500u);
    for (int threads : {2, 8}) {
        const Trace t = runScene("solids", threads, 300);
        EXPECT_EQ(t.hashes, one.hashes) << threads;
    }
}

TEST(DestructionScene, SameAtOneAndEightWorkersWithThousandsOfFragments) {
    const strivalon::SpawnCounts before = strivalon::spawnCounts();
    const Trace one = runScene("destruction", 1, 200);
    const strivalon::SpawnCounts after = strivalon::spawnCounts();
    // The opening wave at level 4: hundreds of fragments and dozens of sparks per enemy.
    EXPECT_GT(after.fractions - before.fractions, 3000);
    EXPECT_GT(after.explodes - before.explodes, 300);
    EXPECT_GT(one.objects.back(), 2000u);
    const Trace eight = runScene("destruction", 8, 200);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace

namespace {

// The recorder below captures nothing, so it counts into these variables outside the test. Being
// atomic, they may be raised from several threads at once. Nothing sets them back to zero, so the
// exact counts expected below belong to one recorded run.
std::atomic<int> laserStarts{0}, raysFired{0};

TEST(EnemiesScene, SameAtEveryWorkerCountWithTheShipFiring) {
    strivalon::soundPlayRecorder = [](const char* cue) {
        if (std::strcmp(cue, "se011") == 0) ++laserStarts;
        if (std::strcmp(cue, "se013") == 0) ++raysFired;
    };
    const Trace one = runScene("enemies", 1, 600);
    // Taken off before the run with 8 workers, whose cues would otherwise be added to the counts.
    strivalon::soundPlayRecorder = nullptr;
    ASSERT_EQ(one.hashes.size(), 600u);
    EXPECT_GT(one.objects.back(), 60u);
    // The scripted ship fired its laser twice and its rays at what it locked.
    EXPECT_EQ(laserStarts.load(), 2);
    EXPECT_EQ(raysFired.load(), 2);
    const Trace t = runScene("enemies", 8, 600);
    EXPECT_EQ(t.hashes, one.hashes);
}

TEST(CarrierScene, SameAtOneAndEightWorkersWithItsFragments) {
    const strivalon::SpawnCounts before = strivalon::spawnCounts();
    const Trace one = runScene("carrier", 1, 60);
    const strivalon::SpawnCounts after = strivalon::spawnCounts();
    // One carrier at level 4: 819 fragments, 60 + 100 sparks.
    EXPECT_EQ(after.fractions - before.fractions, 819);
    // Comes to 160 + 222 = 382, matched exactly, so one spark too many fails as well as one too
    // few.
    EXPECT_EQ(after.explodes - before.explodes, 160 + 6 * 37);
    EXPECT_GT(one.objects.back(), 800u);
    const Trace eight = runScene("carrier", 8, 60);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace

namespace {

TEST(TurtleScene, ThousandsOfFragmentsSameAtOneAndEightWorkers) {
    const strivalon::SpawnCounts before = strivalon::spawnCounts();
    const Trace one = runScene("turtle", 1, 200);
    const strivalon::SpawnCounts after = strivalon::spawnCounts();
    // Two Turtles destroyed with all their pieces at frame 121.
    EXPECT_GT(after.fractions - before.fractions, 4000);
    // Indices start at zero: entry 119 is the 120th frame, the last with the field nearly empty,
    // and entry 120 is the 121st, where the fragments already count as objects.
    EXPECT_LT(one.objects[119], 100u);
    EXPECT_GT(one.objects[120], 4000u);
    const Trace eight = runScene("turtle", 8, 200);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace

namespace {

TEST(GimmicksScene, SameAtOneAndEightWorkersThroughTheWheelsBurst) {
    ASSERT_NE(simrun::findScene("gimmicks"), nullptr);
    // The starting value is subtracted after the run, so impacts from scenes run earlier in this
    // process do not matter.
    const int64_t before = strivalon::seam::effectCounts().mediumImpacts;
    const Trace one = runScene("gimmicks", 1, 3200);
    // The wheel waited, rolled its way and burst (seven medium impacts).
    EXPECT_EQ(strivalon::seam::effectCounts().mediumImpacts - before, 7);
    // Objects must still be there on the last of the 3200 frames, well after the opening.
    EXPECT_GT(one.objects.back(), 150u);
    const Trace eight = runScene("gimmicks", 8, 3200);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace
