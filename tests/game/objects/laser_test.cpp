// The ship's laser: one segment a frame, lonely segments, hits and the end.
#include <gtest/gtest.h>

#include "game/objects/laser.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/solids.h"
#include "vek/glstate.h"

namespace {

using namespace strivalon;

struct LaserTest : ::testing::Test {
    void SetUp() override {
        saved = vek::viewState();
        vek::viewState().modelview = vek::matrix44();
        vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
    }
    void TearDown() override { vek::viewState() = saved; }
    vek::ViewState saved;
    test::FakeGame game;
};

TEST_F(LaserTest, OneSegmentAFrameFlyingTwentyAFrame) {
    GLaser* laser = new GLaser(nullptr);
    for (int f = 0; f < 5; ++f) game.update();
    ASSERT_EQ(laser->getSegments().size(), 5u);
    for (size_t i = 0; i + 1 < 5; ++i)
        EXPECT_NEAR(laser->getSegments()[i + 1]->model.getPosition().x - laser->getSegments()[i]->model.getPosition().x,
                    20.0f, 1e-4) << i;
    // stopped: the segments fly on and die at the screen margin, then the laser ends
    laser->finish();
    int frames = 0;
    while (!laser->isDead() && frames < 100) {
        game.update();
        ++frames;
    }
    EXPECT_TRUE(laser->isDead());
    EXPECT_GT(frames, 25) << "lived until its segments left the margin";
}

TEST_F(LaserTest, AHitDamagesByThePlayerCountAndEndsTheSegment) {
    for (int players : {1, 2}) {
        SCOPED_TRACE(players);
        game.destroyAllObjects();
        game.players = players;
        auto* enemy = new test::CountingEnemy;
        enemy->setBox(test::cube(15));
        enemy->setPosition(vek::vector4(60, 0, 0, 1));
        enemy->call("setLife", boost::any(100.0f));
        GLaser* laser = new GLaser(nullptr);
        EXPECT_FLOAT_EQ(laser->getDamagePerHit(), players == 1 ? 1.0f : 0.6f);
        for (int f = 0; f < 8; ++f) game.update();
        EXPECT_LT(enemy->getLife(), 100.0f);
        EXPECT_FALSE(enemy->hits.empty());
        // the ribbon breaks at the hit: no live segment beyond the enemy
        for (const auto& s : laser->getSegments()) {
            if (s->model.getPosition().x > 80) {
                EXPECT_EQ(s->life, 0);
            }
        }
    }
}

} // namespace
