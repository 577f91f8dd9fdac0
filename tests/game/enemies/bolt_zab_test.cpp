/*
 * Steps bolts and Zabs frame by frame and compares their motion, collisions and credit with exact
 * frame numbers. Objects are created straight into the bench's game, and messages or contacts
 * queued by hand take effect during the next run(n). Objects act in update order, so a message
 * sent by one enemy may reach another only a frame later; the run counts between checks are
 * therefore part of what is tested and cannot be merged freely.
 */
#include <gtest/gtest.h>

#include "game/enemies/bolt.h"
#include "game/enemies/zab.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

struct Bolts : ::testing::Test, Bench {
    // Starts at the origin heading +y, so during a straight flight the y coordinate is the
    // distance covered. Each call needs a fresh controller, because the bolt holds it through a
    // RefPtr.
    Bolt* spawn(IControler* c) {
        Bolt* b = new Bolt(RefPtr<IControler>(c));
        b->setPosition(vek::vector4(0, 0, 0, 1));
        b->setDirection(vek::vector4(0, 1, 0));
        return b;
    }
};

TEST_F(Bolts, StraightJumps60ThenAcceleratesToThree) {
    Bolt* b = spawn(new Bolt_Straight);
    Bolt_Straight* c = static_cast<Bolt_Straight*>(b->getControler().get());
    // The construct message is handled on frame 1, which starts the clock.
    run(30);
    EXPECT_TRUE(c->isMoving());
    run(1);
    EXPECT_FALSE(c->isMoving());
    // 60 out, plus the first 0.05 of velocity of that same frame.
    EXPECT_NEAR(b->getPosition().y, 60.05f, 1e-3f);
    EXPECT_NEAR(b->getAccel().length(), 0.05f, 1e-6f);
    float top = 0.0f;
    // At 0.05 a frame the cap of 3 is reached after about 60 frames, so the remaining ones show
    // that the speed does not climb past it.
    for (int i = 0; i < 200; ++i) {
        run(1);
        top = std::fmax(top, b->getVel().length());
    }
    EXPECT_NEAR(top, 3.0f, 1e-4f);
    EXPECT_EQ(b->getLife(), 2.0f);
    EXPECT_EQ(b->getCredit(), 5.0f);
}

TEST_F(Bolts, AStoppedClockHoldsTheJump) {
    Bolt* b = spawn(new Bolt_Straight);
    run(10);
    const float y = b->getPosition().y;
    game.stopClock();
    run(50);
    EXPECT_EQ(b->getPosition().y, y);
    game.startClock();
    // Ten frames ran before the stop, so 21 more make up the 31 that the jump needs. The 50 frames
    // with the clock stopped count for nothing.
    run(21);
    EXPECT_NEAR(b->getPosition().y, 60.05f, 1e-3f);
}

TEST_F(Bolts, RushTurnsForFortyFramesThenCapsAtTwo) {
    // The jump ends at y = 60, level with this player, so a bolt that has finished turning must
    // point almost exactly along -x.
    addPlayer(vek::vector4(-500, 60, 0, 1));
    Bolt* b = spawn(new Bolt_Rush);
    Bolt_Rush* c = static_cast<Bolt_Rush*>(b->getControler().get());
    run(31);
    EXPECT_FALSE(c->isMoving());
    EXPECT_FALSE(c->isFree());
    run(40);
    EXPECT_TRUE(c->isFree());
    EXPECT_LT(b->getDirection().x, -0.9f);
    float top = 0.0f;
    for (int i = 0; i < 150; ++i) {
        run(1);
        top = std::fmax(top, b->getVel().length());
    }
    EXPECT_NEAR(top, 2.0f, 1e-4f);
}

TEST_F(Bolts, RammingThePlayerDeals5AndCredits) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    test::CountingEnemy* e = new test::CountingEnemy;
    e->setBox(test::cube(5));
    e->setLife(20.0f);
    Bolt* a = spawn(new Bolt_Straight);
    Bolt* b = spawn(new Bolt_Straight);
    run(1);
    // Bolt a meets the player and bolt b an enemy. The charge of 5 checked below equals the credit
    // of a single bolt, so ramming the enemy pays the player nothing.
    collide(p, a, vek::vector4(1, 0, 0));
    collide(e, b, vek::vector4(1, 0, 0));
    EXPECT_LE(runUntilDead(a, 3), 2);
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_EQ(p->charge, 5.0f);
    run(1);  // e was updated before the bolts
    EXPECT_EQ(e->getLife(), 15.0f);
}

struct Zabs : ::testing::Test, Bench {};

TEST_F(Zabs, FadesInAndCollidesFromFrame53) {
    Zab* z = createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    EXPECT_EQ(z->getCollisionModel()->getType(), 0);
    run(52);
    EXPECT_FALSE(z->isCollisionOn());
    run(1);
    EXPECT_TRUE(z->isCollisionOn());
    EXPECT_NE(z->getCollisionModel()->getType(), 0);
    EXPECT_NE(z->getBlade(0)->getCollisionModel()->getType(), 0);
    EXPECT_EQ(z->getBlade(3)->fade, z->getFade());
}

TEST_F(Zabs, PushesItselfOnce) {
    struct Case {
        bool rush;
        float speed;
    } cases[] = {{true, 1.9f}, {false, 1.5f}};
    for (const Case& c : cases) {
        // Below the origin, so the rush Zab's push must have a negative y, while the straight Zab
        // follows its given -x heading.
        addPlayer(vek::vector4(0, -200, 0, 1));
        Zab* z = c.rush ? createRushZab(vek::vector4(0, 0, 0, 1), false)
                        : createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
        run(59);
        EXPECT_EQ(z->getVel().length(), 0.0f);
        // The push falls somewhere in these 30 frames. An acceleration repeated every frame would
        // overshoot the exact speed expected here.
        run(30);
        EXPECT_NEAR(z->getVel().length(), c.speed, 1e-4f) << c.rush;
        if (c.rush) {
            EXPECT_LT(z->getVel().y, 0.0f);
        } else {
            EXPECT_LT(z->getVel().x, 0.0f);
        }
        game.messenger()->kill(nullptr, z);
        run(2);
    }
}

TEST_F(Zabs, AKnockedZabHitsEnemiesInThePushersName) {
    // A push of 5 makes the Zab strike enemies and a push of 4 does not, so the threshold lies
    // above 4 and no higher than 5.
    struct Case {
        float push;
        bool hits;
    } cases[] = {{5.0f, true}, {4.0f, false}};
    for (const Case& c : cases) {
        test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
        p->charge = 0.0f;
        test::CountingEnemy* e = new test::CountingEnemy;
        e->setBox(test::cube(5));
        e->setLife(30.0f);
        Zab* z = createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
        run(1);
        game.messenger()->accel(p, z, vek::vector4(c.push, 0, 0));
        run(1);
        EXPECT_EQ(z->getLastPusher(), p);
        collide(e, z, vek::vector4(-1, 0, 0));
        run(1);
        EXPECT_EQ(z->isDestroyed(), c.hits) << c.push;
        // The 25 goes to p although it was the Zab that touched e, because p is its last pusher.
        // The enemy itself loses 10, from 30 to 20.
        EXPECT_EQ(p->charge, c.hits ? 25.0f : 0.0f) << c.push;
        run(1);  // e was updated before the Zab
        EXPECT_EQ(e->getLife(), c.hits ? 20.0f : 30.0f) << c.push;
        // A Zab that hit is already destroyed, so only the weakly pushed one still has to be
        // removed before the next case.
        if (!c.hits) game.messenger()->kill(nullptr, z);
        game.messenger()->kill(nullptr, e);
        run(2);
    }
}

TEST_F(Zabs, LasersDoNotHurtIt) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    Zab* z = createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    test::CountingEnemy* owner = new test::CountingEnemy;
    owner->setBox(test::cube(5));
    owner->setPosition(vek::vector4(-200, 0, 0, 1));
    Laser* l = new Laser(owner);
    run(1);
    // The last argument decides the outcome: 5 points with the laser as source do nothing, while a
    // single point with no source destroys the Zab.
    game.messenger()->damage(p, z, 5.0f, l);
    game.messenger()->damage(p, z->getBlade(0), 5.0f, l);
    run(1);
    EXPECT_FALSE(z->isDead());
    EXPECT_FALSE(z->getBlade(0)->isDead());
    game.messenger()->damage(p, z, 1.0f, nullptr);
    run(1);
    EXPECT_TRUE(z->isDestroyed());
}

TEST_F(Zabs, GroundsDestroyZabAndBlades) {
    Zab* z = createStraightZab(vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    BasicGround* g = new Ground;
    g->setBox(test::cube(50));
    run(1);
    collide(g, z->getBlade(1), vek::vector4(1, 0, 0));
    run(2);
    // The Zab clears its pointer to a lost blade, so getBlade can return null once a blade is
    // gone.
    EXPECT_EQ(z->getBlade(1), nullptr);
    collide(g, z, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_TRUE(z->isDestroyed());
}

TEST_F(Zabs, TriggerSpawnsWhenItsEnemyGoes) {
    test::CountingEnemy* e = new test::CountingEnemy;
    e->setBox(test::cube(5));
    Zab_EnemyTrigger* t = new Zab_EnemyTrigger(e);
    t->setSpawnPoint(vek::vector4(100, 0, 0, 1));
    // The spawn point drifts with the scroll: five frames here and the one in which the enemy goes
    // take it from 100 to 94.
    scrollStep = vek::vector4(-1, 0, 0, 0);
    run(5);
    // Killed silently (as by its bound box) counts too.
    game.messenger()->kill(nullptr, e);
    run(1);
    EXPECT_TRUE(t->isDestroyed());
    Zab* z = nullptr;
    for (GameObject* o : game.getObjects())
        if (Zab* zz = dynamic_cast<Zab*>(o)) z = zz;
    ASSERT_NE(z, nullptr);
    // Made at 100 - 6; this Game updates it in the same frame (one scroll step).
    EXPECT_NEAR(z->getPosition().x, 100.0f - 6.0f - 1.0f, 1e-4f);
    // Extra frames in which a trigger that fired again would leave a second Zab.
    run(5);
    int zabs = 0;
    for (GameObject* o : game.getObjects()) zabs += dynamic_cast<Zab*>(o) != nullptr;
    EXPECT_EQ(zabs, 1);
}

} // namespace
