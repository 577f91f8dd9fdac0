#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/common.h"
#include "game/objects/spawn.h"
#include "tools/simrun/scene.h"

namespace {

struct Trace {
    std::vector<uint64_t> hashes;
    std::vector<size_t> objects;
    uint64_t total = 0;
};

Trace runScene(const char* name, int threads, int frames) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames;
    const simrun::NamedScene* scene = simrun::findScene(name);
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    Trace t;
    t.total = simrun::run(o, [&](uint32_t, size_t n, float, uint64_t h) {
        t.hashes.push_back(h);
        t.objects.push_back(n);
    });
    return t;
}

TEST(WorldTreeScene, SameAtEveryWorkerCountWithLayersReplaced) {
    ASSERT_NE(simrun::findScene("worldtree"), nullptr);
    EXPECT_EQ(simrun::findScene("WorldTree"), nullptr);
    const Trace one = runScene("worldtree", 1, 800);
    ASSERT_EQ(one.hashes.size(), 800u);
    // Layers left the bound and took their children along; the driver replaced them.
    size_t fewest = one.objects.front(), most = 0;
    for (size_t n : one.objects) {
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    }
    EXPECT_GT(most, 250u);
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
    const strivalon::SpawnCounts after = strivalon::spawnCounts();
    // Enemies crashed, were destroyed and threw explosion sprites.
    EXPECT_GT(after.explodes, before.explodes);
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

TEST(EnemiesScene, SameAtEveryWorkerCount) {
    const Trace one = runScene("enemies", 1, 600);
    ASSERT_EQ(one.hashes.size(), 600u);
    EXPECT_GT(one.objects.back(), 60u);
    const Trace t = runScene("enemies", 8, 600);
    EXPECT_EQ(t.hashes, one.hashes);
}

} // namespace

namespace {

TEST(GimmicksScene, SameAtOneAndEightWorkersThroughTheWheelsBurst) {
    ASSERT_NE(simrun::findScene("gimmicks"), nullptr);
    const int64_t before = strivalon::seam::effectCounts().mediumImpacts;
    const Trace one = runScene("gimmicks", 1, 3200);
    // The wheel waited, rolled its way and burst (seven medium impacts).
    EXPECT_EQ(strivalon::seam::effectCounts().mediumImpacts - before, 7);
    EXPECT_GT(one.objects.back(), 150u);
    const Trace eight = runScene("gimmicks", 8, 3200);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace
