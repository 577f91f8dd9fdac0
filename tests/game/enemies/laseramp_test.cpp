/*
 * Checks the life of a laser amplifier mounted on a holder: it waits out its delay, charges for
 * 150 frames, fires one beam and passes its hits on. Each test builds the pair through spawn() and
 * steps the bench to known frames. The holder is also the witness, as its life and recorded hits
 * show what reaches it.
 */
#include <gtest/gtest.h>

#include "game/enemies/laseramp.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

struct Amps : ::testing::Test, Bench {
    // An amplifier on a holder at the origin, facing +x.
    LaserAmp* spawn(int32_t delay) {
        // The holder is created before the amplifier and so is updated before it; the one-frame
        // lag in the collision test rests on this order.
        holder = new test::CountingEnemy;
        holder->setBox(test::cube(10));
        holder->setLife(100.0f);
        LaserAmp* a = new LaserAmp(delay);
        ChildGround::joinParent(holder, a);
        return a;
    }
    test::CountingEnemy* holder = nullptr;
};

TEST_F(Amps, FiresOnceDelayPlus150FramesAfterItsFirstUpdate) {
    LaserAmp* a = spawn(50);
    EXPECT_EQ(a->getGroup(), holder->getGroup());
    run(50);
    EXPECT_EQ(a->getDelay(), 0);
    EXPECT_EQ(a->getCharge(), 0);
    run(149);
    EXPECT_EQ(a->getLaser(), nullptr);
    run(1);
    Laser* l = a->getLaser();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getOwner(), a);
    EXPECT_EQ(l->getParent(), a);
    EXPECT_EQ(l->radius, 20.0f);
    EXPECT_EQ(l->damage, 0.5f);
    EXPECT_EQ(l->growth, 10.0f);
    // The glow has eased 150 steps of 1 % toward (0.5, 0.5, 1).
    const float k = 1.0f - std::pow(0.99f, 150.0f);
    EXPECT_NEAR(a->getEmission().x, 0.5f * k, 1e-3f);
    EXPECT_NEAR(a->getEmission().z, 1.0f * k, 1e-3f);
    // The beam ends and no second one comes.
    l->finish();
    run(60);
    EXPECT_EQ(a->getLaser(), nullptr);
    run(300);
    EXPECT_EQ(a->getLaser(), nullptr);
    // 150 + 60 + 300 = 510: the charge goes on counting after the shot, so passing 150 again is
    // not what fires it.
    EXPECT_EQ(a->getCharge(), 510);
}

TEST_F(Amps, BeamHitsWhatIsAheadButNotItsOwnGroup) {
    LaserAmp* a = spawn(0);
    test::CountingEnemy* target = new test::CountingEnemy;
    target->setBox(test::cube(10));
    target->setLife(100.0f);
    target->setPosition(vek::vector4(100, 0, 0, 1));
    run(150);
    ASSERT_NE(a->getLaser(), nullptr);
    run(20);
    EXPECT_LT(target->getLife(), 100.0f);
    // The holder sits where the beam starts but shares the amplifier's group, so it loses nothing.
    EXPECT_EQ(holder->getLife(), 100.0f);
}

TEST_F(Amps, HitsOnTheAmplifierGoToItsParent) {
    LaserAmp* a = spawn(10);
    test::CountingEnemy* other = new test::CountingEnemy;
    other->setBox(test::cube(5));
    run(1);
    collide(other, a, vek::vector4(0, 1, 0), 2.0f);
    // The amplifier forwards it this frame; its holder came first, so it reads it next frame.
    run(2);
    ASSERT_EQ(holder->hits.size(), 1u);
    EXPECT_EQ(holder->hits[0], other);
    EXPECT_EQ(holder->normals[0].y, 1.0f);
}

} // namespace
