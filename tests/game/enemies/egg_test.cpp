/*
 * Follows the egg through its fixed life of 520 frames: 180 to approach, 220 to attack and 120 to
 * retreat. The controller decides what the volley at frame 181 consists of, and pods 0 and 3 are
 * the ones that launch it, so the cases remove pods and count what still appears. The remaining
 * tests cover the pods as a shield for the core and the egg's death once the last of them is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/egg.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/launch.h"

using namespace strivalon;
using test::near;

namespace {

struct Eggs : ::testing::Test, test::LaunchBench {
    // Under the turned layer at (100, 50), heading -y there.
    Egg* spawn(IControler* c) {
        Egg* e = new Egg(RefPtr<IControler>(c));
        e->setParent(layer);
        e->setPosition(vek::vector4(100, 50, 0, 1));
        e->setDirection(vek::vector4(0, -1, 0));
        return e;
    }
    // Only queues the messages, so the pods are still there until the next run. The indices must
    // name pods the egg still has.
    void destroyPods(Egg* e, const std::vector<int>& pods) {
        for (int i : pods) game.messenger()->destroy(nullptr, e->getPod(i), 0);
    }
};

TEST_F(Eggs, ApproachAttackRetreatIn520Frames) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    Egg* e = spawn(new Egg_Mine(false));
    Egg_Mine* c = static_cast<Egg_Mine*>(e->getControler().get());
    EXPECT_EQ(e->getLife(), 5.0f);
    EXPECT_EQ(e->getCredit(), 25.0f);
    const vek::vector4 d0 = e->getDirection();
    run(90);
    // Half way round its two turns.
    EXPECT_LT(dot(e->getDirection(), d0), 0.99f);
    run(90);
    EXPECT_EQ(c->getPhase(), Egg_Mine::ATTACK);
    EXPECT_TRUE(near(e->getRelativePosition(), vek::vector4(100, -250, 0, 1), 1e-2f));
    EXPECT_TRUE(near(e->getDirection(), d0, 1e-4f));
    EXPECT_EQ(count<MiniBurstMine>(), 0u);
    run(1);
    // The volley from pods 0 and 3, 25 to each side, under the egg's layer.
    std::vector<MiniBurstMine*> mines = all<MiniBurstMine>();
    ASSERT_EQ(mines.size(), 2u);
    for (MiniBurstMine* m : mines) {
        EXPECT_EQ(m->getParent(), layer);
        EXPECT_EQ(m->getGroup(), e->getGroup());
        const vek::vector4 off = m->getRelativePosition() - e->getRelativePosition();
        EXPECT_NEAR(off.length(), 25.0f, 0.1f);
        // The egg heads along -y, so an offset of 25 that lies wholly in x puts each mine square
        // to its side.
        EXPECT_NEAR(std::fabs(off.x), 25.0f, 0.1f);
    }
    EXPECT_TRUE(e->isPodMotion());
    // Frame 205: the halves have slid 25 apart and rest there until frame 300.
    run(24);
    EXPECT_NEAR(e->getHalf(0)->getRelativePosition().y, 25.0f, 1e-5f);
    EXPECT_NEAR(e->getHalf(1)->getRelativePosition().y, -25.0f, 1e-5f);
    EXPECT_FALSE(e->isPodMotion());
    run(94);
    EXPECT_FALSE(e->isPodMotion());
    run(1);
    // Closing from n = 120.
    EXPECT_TRUE(e->isPodMotion());
    run(100);
    EXPECT_EQ(c->getPhase(), Egg_Mine::RETREAT);
    EXPECT_EQ(e->getHalf(0)->getRelativePosition().y, 0.0f);
    // Retreat began at frame 400, so 120 more frames end the life at 520.
    EXPECT_EQ(runUntilDead(e, 200), 120);
    // Backed out 300 and removed without effects or credit.
    EXPECT_TRUE(near(e->getRelativePosition(), vek::vector4(100, 50, 0, 1), 1e-2f));
    EXPECT_FALSE(e->isDestroyed());
    EXPECT_EQ(played("explosion2"), 0);
    EXPECT_EQ(p->charge, 0.0f);
}

TEST_F(Eggs, VolleysByController) {
    struct Case {
        const char* name;
        IControler* (*make)();
        std::vector<int> lost;
        size_t mines, missiles, bits;
    };
    // Each lambda casts to IControler* because its return type must match the function pointer
    // exactly. Making the controller inside the loop gives every egg its own. The missile case
    // loses pods 1, 2, 4 and 5 and still fires twice, which shows that these four take no part in
    // the volley.
    const Case cases[] = {
        {"mines", [] { return static_cast<IControler*>(new Egg_Mine(false)); }, {}, 2, 0, 0},
        {"mines, pod 3 lost", [] { return static_cast<IControler*>(new Egg_Mine(false)); }, {3}, 1, 0, 0},
        {"mines, pods 0 and 3 lost", [] { return static_cast<IControler*>(new Egg_Mine(true)); }, {0, 3}, 0, 0, 0},
        {"missiles", [] { return static_cast<IControler*>(new Egg_Missile(true)); }, {1, 2, 4, 5}, 0, 2, 0},
        {"laser bits", [] { return static_cast<IControler*>(new Egg_Laser); }, {}, 0, 0, 2},
        {"laser bits, pods 0 and 3 lost", [] { return static_cast<IControler*>(new Egg_Laser); }, {0, 3}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken before the egg exists, so the checks below count only what this case adds.
        const size_t mines = count<MiniBurstMine>(), missiles = count<BurstMissile>(), bits = count<LaserBit>();
        Egg* e = spawn(k.make());
        destroyPods(e, k.lost);
        run(181);
        ASSERT_FALSE(e->isDead());
        EXPECT_EQ(count<MiniBurstMine>() - mines, k.mines);
        EXPECT_EQ(count<BurstMissile>() - missiles, k.missiles);
        EXPECT_EQ(count<LaserBit>() - bits, k.bits);
        for (BurstMissile* m : all<BurstMissile>()) {
            EXPECT_EQ(m->getParent(), layer);
            EXPECT_TRUE(near(m->getDirection(), e->getDirection(), 1e-4f));
        }
        for (LaserBit* b : all<LaserBit>()) {
            EXPECT_EQ(b->getOwner(), e);
            EXPECT_EQ(b->travel, 40);
            // 60 ahead along the egg's world heading (less its first step of 40).
            const vek::vector4 ahead = b->destination - b->getPosition();
            // The first of 40 eased steps covers sin(2.25 degrees), about 0.039 of the way, which
            // leaves about 57.6 of the 60.
            EXPECT_NEAR(dot(ahead, toWorld(e->getDirection())),
                        60.0f * (1.0f - std::sin(90.0f / 40.0f * 3.14159265f / 180.0f)), 1e-2f);
        }
        // A silenced egg still closes and retreats on time.
        EXPECT_EQ(runUntilDead(e, 400), 520 - 181);
        run(1);
        // Everything but the layers is removed, because the next egg is parented to the same layer
        // and the loops above look at all missiles and bits in the game.
        for (GameObject* o : all<GameObject>())
            if (!isLayer(o)) game.messenger()->kill(nullptr, o);
        run(2);
    }
}

TEST_F(Eggs, PodsShieldTheCoreFromCollisionsOnly) {
    test::CountingEnemy* other = new test::CountingEnemy;
    StaticGround* big = new StaticGround;
    big->setBox(vek::Box(vek::vector4(50, 50, 50)));
    Egg* e = spawn(new Egg_Mine(false));
    run(1);
    collide(other, e, vek::vector4(1, 0, 0, 0));
    // The same contact that costs the core nothing takes 0.1 from a pod, from 5 to 4.9.
    collide(other, e->getPod(1), vek::vector4(1, 0, 0, 0));
    collide(big, e->getPod(2), vek::vector4(1, 0, 0, 0));
    run(1);
    EXPECT_EQ(e->getLife(), 5.0f);
    EXPECT_NEAR(e->getPod(1)->getLife(), 4.9f, 1e-5f);
    EXPECT_TRUE(e->getPod(2)->isDestroyed());
    // Shots still reach the core.
    game.messenger()->damage(nullptr, e, 5.0f, nullptr);
    run(1);
    EXPECT_TRUE(e->isDestroyed());
}

TEST_F(Eggs, LosingEveryPodDestroysIt) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    Egg* e = spawn(new Egg_Mine(false));
    run(10);
    // Five of the six pods are not enough: the egg must outlive this and die only with the last
    // one.
    destroyPods(e, {0, 1, 2, 3, 4});
    run(3);
    EXPECT_FALSE(e->isDead());
    destroyPods(e, {5});
    // The pod dies this frame; the egg sees it gone on the next.
    EXPECT_EQ(runUntilDead(e, 5), 2);
    EXPECT_TRUE(e->isDestroyed());
    EXPECT_EQ(played("explosion2"), 1);
    // No credit is paid, since the pods were destroyed by messages with no sender.
    EXPECT_EQ(p->charge, 0.0f);
    // Its halves go once their pods have let go.
    run(3);
    // The one left is the bench's own layer; the egg's two halves no longer count.
    EXPECT_EQ(count<ChildLayer>(), 1u);
}

} // namespace
