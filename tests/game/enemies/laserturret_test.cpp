/*
 * Follows a laser turret from closed shutters through opening and glow to its one beam, then
 * checks what can and cannot destroy it. Turrets are mounted on the bench's turned layer, or on a
 * recording enemy when the test must see what the parent receives. Shots leave the turret and its
 * plates alone, while contact with solid ground crushes either. Losing all six plates also ends
 * the turret.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/laserturret.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/launch.h"

using namespace strivalon;

namespace {

struct Turrets : ::testing::Test, test::LaunchBench {
    LaserTurret* mount(IControler* c, GameObject* parent) {
        LaserTurret* t = new LaserTurret(RefPtr<IControler>(c));
        t->setParent(parent);
        t->setPosition(vek::vector4(50, 0, 0, 1));
        t->setDirection(vek::vector4(0, 1, 0));
        return t;
    }
};

TEST_F(Turrets, OpensAfterTheDelayGlowsAndFiresOnce) {
    LaserTurret* t = mount(new LaserTurret_Normal(60), layer);
    LaserTurret_Normal* c = static_cast<LaserTurret_Normal*>(t->getControler().get());
    // With a delay of 60 the shutters are still shut on frame 60. They then move one unit a frame,
    // so they reach 15 on frame 75.
    run(60);
    EXPECT_EQ(t->getShutter(0)->getRelativePosition().y, 0.0f);
    run(1);
    EXPECT_EQ(t->getShutter(0)->getRelativePosition().y, 1.0f);
    EXPECT_EQ(t->getShutter(1)->getRelativePosition().y, -1.0f);
    run(14);
    EXPECT_EQ(t->getShutter(0)->getRelativePosition().y, 15.0f);
    EXPECT_TRUE(t->isGlowing());
    // The glow begins on the frame the shutters stop but is still black; the first step of color
    // comes on the next frame.
    EXPECT_EQ(t->getGlowColor().z, 0.0f);
    run(1);
    EXPECT_NEAR(t->getGlowColor().z, 0.01f, 1e-6f);
    EXPECT_NEAR(t->getGlowColor().x, 0.005f, 1e-6f);
    const std::vector<int> fired = growthFrames<Laser>(300);
    // growthFrames() counts from its own call, made after frame 76, so 105 means frame 181 of the
    // turret's life: 60 of delay plus 121. One entry also proves that a single beam was fired.
    EXPECT_EQ(fired, (std::vector<int>{181 - 76}));
    Laser* l = c->getLaser();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getOwner(), t);
    EXPECT_EQ(l->getParent(), t);
    EXPECT_EQ(l->radius, 25.0f);
    EXPECT_EQ(played("se019"), 1);  // the beam's hum
    // The glow stops at blue 0.99 and stays; the shutters stay open.
    run(300);
    EXPECT_FALSE(t->isGlowing());
    EXPECT_GE(t->getGlowColor().z, 0.99f);
    EXPECT_EQ(t->getShutter(0)->getRelativePosition().y, 15.0f);
}

TEST_F(Turrets, ShotsDoNothingCollisionsReachTheParent) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    test::CountingEnemy* body = new test::CountingEnemy;
    body->setBound(vek::Box(vek::vector4(5000, 5000, 5000)));
    test::CountingEnemy* other = new test::CountingEnemy;
    LaserTurret* t = mount(new LaserTurret_Normal(0), body);
    run(1);
    // Damage far beyond what a small part could stand, sent to the turret and to a plate. Neither
    // dies, and the single recorded hit below shows that the parent hears of the collision but not
    // of these shots.
    game.messenger()->damage(p, t, 1000.0f, nullptr);
    game.messenger()->damage(p, t->getPlate(0), 1000.0f, nullptr);
    const vek::vector4 normal(0, 1, 0, 0);
    collide(other, t, normal, 2.5f);
    // The body comes before the turret in the frame: it reads the hit on the next.
    run(2);
    EXPECT_FALSE(t->isDead());
    EXPECT_FALSE(t->getPlate(0)->isDead());
    ASSERT_EQ(body->hits.size(), 1u);
    EXPECT_EQ(body->hits[0], other);
    EXPECT_EQ(body->normals[0].y, 1.0f);
}

TEST_F(Turrets, CrushedPlatesThenTheTurret) {
    StaticGround* g = new StaticGround;
    LaserTurret* t = mount(new LaserTurret_Normal(0), layer);
    run(1);
    collide(g, t->getPlate(0), vek::vector4(1, 0, 0, 0));
    run(2);
    EXPECT_EQ(t->getPlate(0), nullptr);
    EXPECT_NE(t->getPlate(1), nullptr);
    // It keeps its program: the beam leaves at frame 121.
    run(118);
    EXPECT_EQ(count<Laser>(), 1u);
    // Plate 0 is already gone and its slot is null, so the loop starts at 1.
    for (int i = 1; i < 6; ++i) collide(g, t->getPlate(i), vek::vector4(1, 0, 0, 0));
    // Nothing struck the turret itself; it falls two frames after the last plates are hit.
    EXPECT_EQ(runUntilDead(t, 5), 2);
    EXPECT_TRUE(t->isDestroyed());
}

TEST_F(Turrets, AGroundCrushesTheTurret) {
    StaticGround* g = new StaticGround;
    LaserTurret* t = mount(new LaserTurret_Normal(0), layer);
    run(1);
    const int64_t small = seam::effectCounts().smallImpacts;
    collide(g, t, vek::vector4(1, 0, 0, 0));
    run(1);
    EXPECT_TRUE(t->isDestroyed());
    EXPECT_EQ(seam::effectCounts().smallImpacts, small + 1);
    // Its shutters let go and go with it.
    run(3);
    // One layer remains that is not the turret's, so the expected count is one and not zero.
    EXPECT_EQ(count<ChildLayer>(), 1u);
}

} // namespace
