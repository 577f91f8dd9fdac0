/*
 * Checks how the drifting blocks and grounds move and how they answer collisions. Contacts are not
 * left to chance: a test sends the collide message itself, with a normal pointing at the receiver,
 * and the next frame handles it. What happens depends on the block's speed and on the volume, life
 * or kind of the other object. Small frame counts let the expected speeds and positions be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include "game/enemies/blocks.h"
#include "game/objects/cache.h"
#include "game/objects/fraction.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;
using test::CountingEnemy;

namespace {

struct Blocks : ::testing::Test, Bench {};

TEST_F(Blocks, RandomDrawsAndConstants) {
    // The counter runs on over the three blocks: 6 draws for the medium one, then 9 each for the
    // large and the long one.
    game.draws = 0;
    MediumBlock* m = new MediumBlock;
    EXPECT_EQ(game.draws, 6);
    LargeBlock* l = new LargeBlock;
    EXPECT_EQ(game.draws, 15);
    LongBlock* g = new LongBlock;
    EXPECT_EQ(game.draws, 24);
    EXPECT_EQ(m->getLife(), 50.0f);
    EXPECT_EQ(m->getCredit(), 30.0f);
    EXPECT_EQ(m->getMaxSpeed(), 1.4f);
    EXPECT_EQ(l->getVolume(), 512000.0f);
    EXPECT_EQ(l->getSpeedDecay(), 0.96f);
    EXPECT_EQ(g->getLife(), 150.0f);
    EXPECT_EQ(g->getCredit(), 60.0f);
    EXPECT_EQ(g->getVolume(), 720000.0f);
    EXPECT_EQ(g->getRotateSpeed(), 0.3f);
}

TEST_F(Blocks, AxisIsDrawnXFirst) {
    // The last three of the six draws form the axis. 0.5 gives a zero component and 0.9 a positive
    // one, so after scaling to unit length the axis is (1, 0, 0); drawn z first, it would be (0,
    // 0, 1).
    game.randoms = {0.1f, 0.2f, 0.3f, 0.9f, 0.5f, 0.5f};
    MediumBlock* m = new MediumBlock;
    const vek::vector4& a = m->getAxis();
    EXPECT_NEAR(a.x, 1.0f, 1e-6f);
    EXPECT_NEAR(a.y, 0.0f, 1e-6f);
    EXPECT_NEAR(a.z, 0.0f, 1e-6f);
}

TEST_F(Blocks, KnockedBlockDeals50AndDiesWithItsImpact) {
    MediumBlock* m = new MediumBlock;
    CountingEnemy* e = new CountingEnemy;
    e->setBox(test::cube(5));
    e->setLife(100.0f);
    run(1);
    // 3.5 is well over the block's limit of 1.4, which makes it a knocked block; slower ones are
    // merely pushed apart.
    m->setVel(vek::vector4(3.5f, 0, 0));
    const int64_t impacts = seam::effectCounts().smallImpacts;
    collide(e, m, vek::vector4(-1, 0, 0));
    EXPECT_LE(runUntilDead(m, 3), 2);
    EXPECT_TRUE(m->isDestroyed());
    EXPECT_EQ(e->getLife(), 50.0f);
    EXPECT_EQ(seam::effectCounts().smallImpacts, impacts + 1);
    // The sound is looked for only after one more frame.
    run(1);
    EXPECT_EQ(played("explosion3"), 1);  // the small impact's sound
}

TEST_F(Blocks, KnockedSpeedDecaysToTheLimit) {
    MediumBlock* m = new MediumBlock;
    m->setVel(vek::vector4(3.0f, 0, 0));
    float expected = 3.0f;
    for (int i = 0; i < 60; ++i) {
        run(1);
        // 2 percent is lost each frame until the limit holds: 3.0 falls below 1.4 at frame 38, so
        // 60 frames cover both parts.
        expected = std::fmax(expected * 0.98f, 1.4f);
        ASSERT_NEAR(m->getVel().length(), expected, 1e-4f) << i;
    }
    EXPECT_FLOAT_EQ(m->getVel().length(), 1.4f);
}

TEST_F(Blocks, MediumBlockCollisionTable) {
    // At rest touched by the player: nothing.
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    MediumBlock* a = new MediumBlock;
    a->setPosition(vek::vector4(100, 0, 0, 1));
    run(1);
    collide(p, a, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_FALSE(a->isDead());
    EXPECT_FLOAT_EQ(a->getPosition().x, 100.0f);
    EXPECT_EQ(a->getVel().length(), 0.0f);

    // Two blocks at low speed: pushed apart by speed + 0.5, 0.8 n gained.
    MediumBlock* b = new MediumBlock;
    b->setPosition(vek::vector4(200, 0, 0, 1));
    b->setVel(vek::vector4(-1.0f, 0, 0));
    run(1);
    // Read after the first frame, so that only the move of the collision frame is measured.
    const float x = b->getPosition().x;
    collide(a, b, vek::vector4(1, 0, 0));
    run(1);
    // The push is 1.0 + 0.5 = 1.5. The speed becomes -1.0 + 0.8 = -0.2 and already counts in the
    // same frame, so the block ends at x + 1.3.
    EXPECT_NEAR(b->getPosition().x, x + 1.5f + b->getVel().x, 1e-4f);
    EXPECT_NEAR(b->getVel().x, -0.2f, 1e-5f);
}

TEST_F(Blocks, GroundReflectsTheMediumBlock) {
    StaticGround* g = new StaticGround;
    g->setBox(test::cube(50));
    MediumBlock* m = new MediumBlock;
    m->setPosition(vek::vector4(0, 100, 0, 1));
    m->setVel(vek::vector4(0.5f, -1.0f, 0));
    run(1);
    collide(g, m, vek::vector4(0, 1, 0));
    run(1);
    // -v turned about n is (0.5, 1), plus 0.2 n; under the limit 1.4.
    const vek::vector4 v = m->getVel();
    // The new speed is the length of (0.5, 1.2), which is 1.3, so nothing is cut off.
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, 1.2f, 1e-5f);
    // A fast one is held to its old speed.
    m->setVel(vek::vector4(0.0f, -1.4f, 0));
    collide(g, m, vek::vector4(0, 1, 0));
    run(1);
    // Reflection gives 1.4 and the extra 0.2 would make it 1.6, more than it came with.
    EXPECT_NEAR(m->getVel().y, 1.4f, 1e-5f);
}

TEST_F(Blocks, LargeBlocksBounceOffBiggerOrTougherThings) {
    LargeBlock* l = new LargeBlock;
    LongBlock* g = new LongBlock;
    l->setPosition(vek::vector4(0, 0, 0, 1));
    g->setPosition(vek::vector4(100, 0, 0, 1));
    l->setVel(vek::vector4(1, 0, 0));
    g->setVel(vek::vector4(-1, 0, 0));
    run(1);
    // One contact told to both sides, hence the opposite normals. The long block has the larger
    // volume, 720000 against 512000, so only the large one turns back.
    collide(g, l, vek::vector4(-1, 0, 0));
    collide(l, g, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_LT(l->getVel().x, 0.0f);  // bounced
    EXPECT_LT(g->getVel().x, 0.0f);  // kept its course
    // A small enemy is pushed through.
    CountingEnemy* e = new CountingEnemy;
    e->setBox(test::cube(5));
    run(1);
    const vek::vector4 v = g->getVel();
    collide(e, g, vek::vector4(1, 0, 0));
    run(1);
    // Compared exactly: the small enemy must not change the speed at all, though the normal points
    // against the motion.
    EXPECT_EQ(g->getVel().x, v.x);
    // An enemy of more than 100 life turns it back; a fragment only nudges it.
    e->setLife(101.0f);
    run(1);
    collide(e, g, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_GT(g->getVel().x, 0.0f);
    LargeBlock* k = new LargeBlock;
    k->setPosition(vek::vector4(0, 500, 0, 1));
    Fraction* f = TCache<Fraction>::getInstance().create();
    f->setPosition(vek::vector4(300, 500, 0, 1));
    run(1);
    collide(f, k, vek::vector4(0, 1, 0));
    run(1);
    EXPECT_EQ(k->getVel().x, 0.0f);
    // The block was at rest, so its whole speed is the nudge of 0.001 along the normal.
    EXPECT_NEAR(k->getVel().y, 0.001f, 1e-6f);
}

TEST_F(Blocks, CoverGroundGoesWithAnyGround) {
    CoverGround* c = new CoverGround;
    c->setBox(test::cube(20));
    StaticGround* s = new StaticGround;
    s->setBox(test::cube(20));
    run(1);
    // Only the cover gets the message, and it goes by the kind of the other object, with no speed
    // involved.
    collide(s, c, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_TRUE(c->isDestroyed());
    EXPECT_FALSE(s->isDead());
}

TEST_F(Blocks, DynamicBlockFalls) {
    DynamicBlock* d = new DynamicBlock;
    d->setBox(test::cube(10));
    d->setPosition(vek::vector4(0, 0, 0, 1));
    run(4);
    // Each frame adds -0.025 to the speed before the move, so four frames give -0.1 and a fall of
    // 0.025 * (1 + 2 + 3 + 4) = 0.25. Moving first would give only 0.15.
    EXPECT_NEAR(d->getVel().y, -0.1f, 1e-6f);
    EXPECT_NEAR(d->getPosition().y, -0.25f, 1e-5f);
}

} // namespace
