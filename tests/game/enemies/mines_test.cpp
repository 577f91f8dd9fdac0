/*
 * Covers the drifting mines and the missiles: how they move, what kills them and which weapon they
 * leave behind. Two kinds of evidence are used, the objects' own state and a log of weapon calls
 * giving kind, radius, duration and damage. The log keeps growing within a test, so tests with
 * several cases clear it before each one. Destruction leaves a burst or a gravity well, while
 * leaving the screen leaves nothing.
 */
#include <gtest/gtest.h>

#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/objects/stageeffects.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;
using seam::WeaponCall;

namespace {

struct Mines : ::testing::Test, Bench {};

TEST_F(Mines, DrawThreeNumbersAndCarryTheirValues) {
    // Reset so that the count covers construction alone: three draws for the first mine, six after
    // the second.
    game.draws = 0;
    BurstMine* m = new BurstMine;
    EXPECT_EQ(game.draws, 3);
    EXPECT_EQ(played("se022"), 0);  // only the small mines sound at construction
    MiniBurstMine* s = new MiniBurstMine;
    EXPECT_EQ(game.draws, 6);
    EXPECT_EQ(played("se022"), 1);
    EXPECT_EQ(m->getLife(), 15.0f);
    EXPECT_EQ(m->getVolume(), 27000.0f);
    EXPECT_EQ(s->getLife(), 5.0f);
    EXPECT_EQ(s->getMaxSpeed(), 1.0f);
    EXPECT_EQ(s->getSpeedDecay(), 0.95f);
}

TEST_F(Mines, HomeOnThePlayerAndSinkIntoThePlane) {
    addPlayer(vek::vector4(-200, 0, 0, 1));
    GravityMine* m = new GravityMine;
    m->setPosition(vek::vector4(0, 0, 0, 1));
    run(1);
    EXPECT_NEAR(m->getVel().x, -0.025f, 1e-6f);
    // Position and velocity agree after one frame, so the pull is added to the velocity before the
    // mine moves.
    EXPECT_NEAR(m->getPosition().x, -0.025f, 1e-6f);
    run(1);
    EXPECT_NEAR(m->getVel().x, -0.05f, 1e-4f);
}

TEST_F(Mines, WithNoPlayerOnlyDrift) {
    BurstMine* m = new BurstMine;
    m->setVel(vek::vector4(0.5f, 0, 0));
    m->setPosition(vek::vector4(0, 0, 10, 1));
    run(1);
    EXPECT_NEAR(m->getPosition().z, 9.5f, 1e-5f);
    run(2);
    EXPECT_NEAR(m->getVel().x, 0.5f, 1e-6f);
    // Three frames at 0.5: with no player to home on, the sideways speed stays as it was set.
    EXPECT_NEAR(m->getPosition().x, 1.5f, 1e-5f);
}

TEST_F(Mines, PushedSpeedDecaysBackToOne) {
    BurstMine* m = new BurstMine;
    m->setVel(vek::vector4(3, 0, 0));
    float expected = 3.0f;
    for (int i = 0; i < 40; ++i) {
        run(1);
        // 3 becomes 2.85, then 2.7075, and meets the floor of 1 on frame 22, so 40 frames cover
        // both the decay and the steady speed after it.
        expected = std::fmax(expected * 0.95f, 1.0f);
        ASSERT_NEAR(m->getVel().length(), expected, 1e-4f) << i;
    }
}

TEST_F(Mines, LeaveTheScreenSilently) {
    BurstMine* m = new BurstMine;
    m->setPosition(vek::vector4(0, 0, 0, 1));
    run(2);
    EXPECT_FALSE(m->isDead());
    m->setPosition(vek::vector4(2000, 0, 0, 1));
    EXPECT_EQ(runUntilDead(m, 3), 1);
    EXPECT_TRUE(m->isDead());
    // Going off screen kills the mine without destroying it, which is why no burst is logged.
    EXPECT_FALSE(m->isDestroyed());
    EXPECT_TRUE(test::weaponCalls().empty());
}

TEST_F(Mines, BurstsEvenWithoutEffects) {
    // value is the third argument of destroy(). For the burst mine 0 adds a small impact effect
    // and 1 suppresses it, but the burst comes either way; the small mine shows no impact even
    // with 0.
    struct Case {
        int kind;
        int32_t value;
        WeaponCall::Kind burst;
        float radius;
        int32_t frames;
        int64_t impacts;
    } cases[] = {
        {0, 0, WeaponCall::MINE_BURST, 35, 60, 1},
        {0, 1, WeaponCall::MINE_BURST, 35, 60, 0},
        {1, 0, WeaponCall::GRAVITY, 300, 360, 1},
        {2, 0, WeaponCall::MINE_BURST, 25, 30, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since front() below must be this mine's own call.
        test::weaponCalls().clear();
        MineBase* m = c.kind == 0 ? static_cast<MineBase*>(new BurstMine)
                      : c.kind == 1 ? static_cast<MineBase*>(new GravityMine)
                                    : static_cast<MineBase*>(new MiniBurstMine);
        m->setPosition(vek::vector4(10, 20, 5, 1));
        run(1);
        // Taken just before the destruction because the effect counts are totals over all cases.
        const int64_t impacts = seam::effectCounts().smallImpacts;
        game.messenger()->destroy(nullptr, m, c.value);
        run(1);
        ASSERT_FALSE(test::weaponCalls().empty()) << c.kind;
        const WeaponCall& w = test::weaponCalls().front();
        EXPECT_EQ(w.kind, c.burst) << c.kind;
        EXPECT_EQ(w.radius, c.radius) << c.kind;
        EXPECT_EQ(w.frames, c.frames) << c.kind;
        if (c.kind == 1) {
            // The mine was placed at z = 5, yet the well opens in the plane of play.
            EXPECT_EQ(w.position.z, 0.0f);
        }
        if (c.kind == 2) {
            // The small mine makes two calls, the burst first and the ring last, hence front() and
            // back().
            EXPECT_EQ(test::weaponCalls().back().kind, WeaponCall::RED_RING);
        }
        EXPECT_EQ(seam::effectCounts().smallImpacts - impacts, c.impacts) << c.kind;
    }
}

TEST_F(Mines, RammedByThePlayerAndStillBursts) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    BurstMine* m = new BurstMine;
    run(1);
    collide(p, m, vek::vector4(1, 0, 0));
    EXPECT_LE(runUntilDead(m, 3), 2);
    EXPECT_TRUE(m->isDestroyed());
    EXPECT_EQ(test::weaponCalls().size(), 1u);
    // The fireball itself joined the Game.
    int bursts = 0;
    // Adds 1 for each fireball with the mine's radius and duration, so a second or a different one
    // would show.
    for (GameObject* o : game.getObjects())
        if (MineBurst* b = dynamic_cast<MineBurst*>(o)) bursts += b->radius == 35.0f && b->duration == 60;
    EXPECT_EQ(bursts, 1);
    // It hurts solids in its radius (0.5 a frame).
    test::CountingEnemy* e = new test::CountingEnemy;
    e->setBox(test::cube(5));
    e->setLife(100.0f);
    // 10 units from the centre, well within the radius of 35, and the 10 frames run next fall
    // within the fireball's 60.
    e->setPosition(vek::vector4(10, 0, 0, 1));
    run(10);
    EXPECT_LT(e->getLife(), 100.0f);
}

// The burst deals the mine's own damage a frame: the default, and the boss's 100.
TEST_F(Mines, BurstDealsTheMinesBurstDamage) {
    float losses[2] = {};
    const float damages[2] = {0.5f, 100.0f};
    for (int i = 0; i < 2; ++i) {
        test::weaponCalls().clear();
        BurstMine* m = new BurstMine;
        m->setBurstDamage(damages[i]);
        m->setPosition(vek::vector4(0, 0, 0, 1));
        test::CountingEnemy* e = new test::CountingEnemy;
        e->setBox(test::cube(5));
        // Life is large enough to outlast 10 frames at 100 each; if the enemy died, the loss would
        // no longer measure the damage.
        e->setLife(100000.0f);
        e->setPosition(vek::vector4(10, 0, 0, 1));
        run(1);
        game.messenger()->destroy(nullptr, m, 1);
        run(10);
        ASSERT_EQ(test::weaponCalls().size(), 1u);
        EXPECT_EQ(test::weaponCalls()[0].damage, damages[i]);
        losses[i] = 100000.0f - e->getLife();
        EXPECT_GT(losses[i], 0.0f);
        // The fireball lasts longer than the 10 frames run, so it must go before the next round or
        // it would hurt the second enemy too.
        game.destroyAllObjects();
    }
    // Both rounds have the same geometry and number of frames, so the losses differ only by the
    // ratio of damages, 100 / 0.5 = 200.
    EXPECT_FLOAT_EQ(losses[1], losses[0] * 200.0f);
}

TEST_F(Mines, GravityMineIsPushedOutAndLeavesItsWellOnThePlayer) {
    GravityMine* m = new GravityMine;
    m->setPosition(vek::vector4(50, 0, 0, 1));
    test::CountingEnemy* e = new test::CountingEnemy;
    e->setBox(test::cube(10));
    run(1);
    // Measured after a frame with no player in the game, so the homing pull does not blur the
    // push.
    const float x = m->getPosition().x;
    collide(e, m, vek::vector4(1, 0, 0), 4.0f);
    run(1);
    EXPECT_FALSE(m->isDead());
    // The mine moves by the depth of the contact along the normal, 4 units in x, and survives. The
    // player's touch further down destroys it instead.
    EXPECT_NEAR(m->getPosition().x, x + 4.0f, 1e-4f);
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    collide(p, m, vek::vector4(1, 0, 0), 1.0f);
    EXPECT_LE(runUntilDead(m, 3), 2);
    EXPECT_TRUE(m->isDestroyed());
    ASSERT_EQ(test::weaponCalls().size(), 1u);
    EXPECT_EQ(test::weaponCalls()[0].kind, WeaponCall::GRAVITY);
    EXPECT_EQ(p->charge, 0.0f);
}

struct Missiles : ::testing::Test, Bench {
    template <class M>
    M* launch(const vek::vector4& offset) {
        M* m = new M(false);
        m->setPosition(vek::vector4(0, 0, 0, 1));
        m->setDirection(vek::vector4(1, 0, 0));
        m->setLaunchOffset(offset);
        return m;
    }
};

TEST_F(Missiles, SwerveByTheOffsetOnTopOfTheAcceleration) {
    // Two missiles differing only in their offset: a is the reference, and the difference b - a
    // isolates the swerve from the common acceleration.
    BurstMissile* a = launch<BurstMissile>(vek::vector4(0, 0, 0, 0));
    BurstMissile* b = launch<BurstMissile>(vek::vector4(0, 50, 0, 0));
    EXPECT_EQ(played("se021"), 0);
    run(1);  // constructed: each plays its launch sound
    EXPECT_EQ(played("se021"), 2);
    run(29);
    EXPECT_NEAR(a->getPosition().y, 0.0f, 0.05f);
    EXPECT_NEAR(b->getPosition().y - a->getPosition().y, 50.0f, 1e-3f);
    EXPECT_NEAR(b->getPosition().x, a->getPosition().x, 1e-3f);
    // 0.04 a frame along the heading.
    EXPECT_NEAR(a->getVel().length(), 30 * 0.04f, 1e-4f);
    // Frame 40: the gap is still 50, so the swerve is complete by frame 30 and is not added again.
    run(10);
    EXPECT_NEAR(b->getPosition().y - a->getPosition().y, 50.0f, 1e-3f);
}

TEST_F(Missiles, TrailGrowsFrom30To120) {
    BurstMissile* m = launch<BurstMissile>(vek::vector4(0, 0, 0, 0));
    m->setPosition(vek::vector4(-300, 0, 0, 1));
    EXPECT_EQ(m->getTrailLength(), 30.0f);
    run(1);
    EXPECT_EQ(m->getTrailLength(), 31.0f);
    // 30 plus one a frame reaches 120 on frame 90; one more frame shows that it stops there.
    run(89);
    EXPECT_EQ(m->getTrailLength(), 120.0f);
    run(1);
    EXPECT_EQ(m->getTrailLength(), 120.0f);
}

TEST_F(Missiles, AlwaysBurstAndDieOnSolids) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    BurstMissile* b = launch<BurstMissile>(vek::vector4(0, 0, 0, 0));
    GravityMissile* g = launch<GravityMissile>(vek::vector4(0, 0, 0, 0));
    EXPECT_EQ(b->getLife(), 3.0f);
    run(1);
    // One missile dies by hitting a solid, the other by a direct order with value 1, so both ways
    // of dying are shown to leave a weapon.
    collide(p, b, vek::vector4(-1, 0, 0));
    game.messenger()->destroy(nullptr, g, 1);
    EXPECT_LE(runUntilDead(b, 3), 2);
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_TRUE(g->isDestroyed());
    int bursts = 0, wells = 0, rings = 0;
    // The whole log is tallied because the two missiles may report in either order; exact counts
    // also rule out a double burst.
    for (const WeaponCall& w : test::weaponCalls()) {
        bursts += w.kind == WeaponCall::MINE_BURST && w.radius == 50.0f && w.frames == 30;
        wells += w.kind == WeaponCall::GRAVITY && w.radius == 200.0f;
        rings += w.kind == WeaponCall::RED_RING;
    }
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(wells, 1);
    EXPECT_EQ(rings, 1);
}

} // namespace
