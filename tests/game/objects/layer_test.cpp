#include <gtest/gtest.h>

#include "tests/game/objects/stacks.h"

using namespace strivalon;
using test::FakeGame;
using test::Follower;
using test::Mover;

namespace {

struct Layers : ::testing::Test {
    FakeGame game;
};

TEST_F(Layers, ScrolledLayerMovesByTheStepAndDiesAt2000) {
    ScrolledLayer* layer = new ScrolledLayer;
    setScroll(0.0f, 0.4f, 0.0f);
    // Updates needed to reach 2000 in float; the bound check of the next one kills it.
    float y = 0.0f;
    int steps = 0;
    while (y < 2000.0f) {
        y += 0.4f;
        ++steps;
    }
    for (int f = 1; f <= steps; ++f) {
        game.update();
        ASSERT_FALSE(layer->isDead()) << "frame " << f;
    }
    EXPECT_EQ(layer->getPosition().y, y);
    EXPECT_EQ(layer->getPosition().x, 0.0f);
    game.update();
    EXPECT_TRUE(layer->isDead());
}

TEST_F(Layers, CountsEndALayerWithItsLastChildAndNeverTheRoot) {
    Layer* layer = new Layer;
    Globals* root = getGlobals();
    EXPECT_EQ(getGlobals(), root);
    EXPECT_EQ(root->getRefCount(), 2);   // its own and the layer's
    Follower* a = new Follower;
    Follower* b = new Follower;
    a->setParent(layer);
    b->setParent(layer);
    EXPECT_EQ(layer->getRefCount(), 2);
    // The same parent again keeps the count.
    a->setParent(layer);
    EXPECT_EQ(layer->getRefCount(), 2);

    game.messenger()->kill(nullptr, a);
    game.update();
    EXPECT_EQ(layer->getRefCount(), 1);
    EXPECT_FALSE(layer->isDead());
    game.messenger()->kill(nullptr, b);
    game.update();
    EXPECT_EQ(layer->getRefCount(), 0);
    // The layer came before its children this frame: it dies in the next.
    game.update();
    EXPECT_TRUE(layer->isDead());
    EXPECT_EQ(root->getRefCount(), 1);
    EXPECT_FALSE(root->isDead());
    EXPECT_NE(layer->dump().find("  ref: 0\n"), std::string::npos);

    // A layer nobody retains lives on.
    Layer* lonely = new Layer;
    lonely->retain();
    lonely->release();
    game.update();
    EXPECT_TRUE(lonely->isDead());
    Layer* never = new Layer;
    for (int i = 0; i < 3; ++i) game.update();
    EXPECT_FALSE(never->isDead());
}

TEST_F(Layers, RootIsMadeAgainForTheNextGame) {
    Globals* first = getGlobals();
    EXPECT_EQ(first->getPosition().x, 0.0f);
    game.destroyAllObjects();
    Globals* second = getGlobals();
    EXPECT_EQ(getGlobals(), second);
    EXPECT_EQ(second->getRefCount(), 1);
}

TEST_F(Layers, RotatingLayersTurnAboutZAndChildrenAccelerateInTheirFrame) {
    game.randoms = {0.9f, 0.1f, 0.3f};
    RotLayer* layer = new RotLayer;
    EXPECT_TRUE(game.randoms.empty());
    EXPECT_EQ(layer->getAxis().x, 0.0f);
    EXPECT_EQ(layer->getAxis().y, 0.0f);
    EXPECT_EQ(layer->getAxis().z, 1.0f);
    layer->setRotate(90.0f);
    layer->setPosition(vek::vector4(100, 50, 0));
    Mover* child = new Mover;
    child->setParent(layer);
    game.update();

    // World +x is the layer's -y.
    child->accel(vek::vector4(1, 0, 0, 0));
    EXPECT_NEAR(child->getVel().x, 0.0f, 1e-6f);
    EXPECT_NEAR(child->getVel().y, -1.0f, 1e-6f);
    EXPECT_EQ(child->getVel().w, 0.0f);
    // The child's origin sits on the layer's.
    child->setPosition(vek::vector4(10, 0, 0));
    game.update();
    EXPECT_NEAR(child->getPosition().x, 100.0f, 1e-4f);
    EXPECT_NEAR(child->getPosition().y, 60.0f, 1e-4f);
}

} // namespace
