#include <gtest/gtest.h>

#include "tools/simrun/scene.h"

namespace {

uint64_t runDestruction(int threads) {
    simrun::RunOptions o;
    const simrun::NamedScene* scene = simrun::findScene("destruction");
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    o.threads = threads;
    o.frames = 3000;
    return simrun::run(o, nullptr);
}

// The whole destruction scene (about 10,000 fragments alive towards its end).
TEST(DestructionSceneSoak, ThreeThousandFramesSameAtOneAndEightWorkers) {
    EXPECT_EQ(runDestruction(8), runDestruction(1));
}

} // namespace
