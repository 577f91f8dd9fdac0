#include <gtest/gtest.h>

#include <stdexcept>

#include "game/objects/bloom.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/stacks.h"

using namespace strivalon;
using test::FakeGame;

namespace {

TEST(BlueTrail, OneInstanceMembersJoinEachFrameAndNothingRunsWithoutTheShaderOption) {
    FakeGame game;
    BlueBlur& trail = BlueBlur::getInstance();
    EXPECT_EQ(&BlueBlur::getInstance(), &trail);
    try {
        new BlueBlur;
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BlueBlur::BlueBlur()");
    }
    EXPECT_EQ(trail.getDrawPriority(), 1.1f);
    test::Follower* ship = new test::Follower;
    trail.join(ship);
    EXPECT_EQ(trail.getMembers().size(), 1u);
    // No settings: "shader" counts as off; the draw makes no buffer.
    EXPECT_FALSE(shaderPassesOn());
    EXPECT_FALSE(bloomOn());
    trail.draw();
    EXPECT_FALSE(trail.hasBuffer());
    game.update();
    EXPECT_TRUE(trail.getMembers().empty());
    // The end of the play takes it; the next use makes a new one.
    game.destroyAllObjects();
    EXPECT_EQ(BlueBlur::getCurrent(), nullptr);
    EXPECT_NE(&BlueBlur::getInstance(), nullptr);
    Bloom* bloom = new Bloom;
    EXPECT_EQ(bloom->getDrawPriority(), 10.0f);
    bloom->draw();   // no pass, no GL call
}

} // namespace
