/*
 * Runs a heavy craft frame by frame on the test bench and pins down when its arms, mines, missiles
 * and laser amplifiers act, and what losing pieces does to it. A test spawns the craft at x = -400
 * with a controller, or with none to study the body alone, then advances time with run() and reads
 * the state back. Frame numbers add up over the successive run() calls, so changing one shifts the
 * checks after it. Checks come in pairs around an event: one on the last frame before it, one on
 * the frame itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/heavy.h"
#include "game/enemies/laseramp.h"
#include "game/enemies/mines.h"
#include "game/enemies/missiles.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

// Dead objects can still be in the game's list, so they are filtered out here; the result is what
// is alive now, not what was ever made.
template <class T>
int count(test::BenchGame& g) {
    int n = 0;
    for (GameObject* o : g.getObjects())
        if (dynamic_cast<T*>(o) && !o->isDead()) ++n;
    return n;
}

// Degrees in -180 to 180. A half turn may read as +180 or -180 depending on rounding, which is why
// the tests compare its absolute value.
float headingOf(HeavyFighter* f) { return std::atan2(f->getDirection().y, f->getDirection().x) * 180.0f / 3.14159265f; }

struct Heavies : ::testing::Test, Bench {
    HeavyFighter* spawn(IControler* c) {
        HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(c));
        f->setPosition(vek::vector4(-400, 0, 0, 1));
        return f;
    }
    // The cast is unchecked: C must be the type of the controller that was handed to spawn().
    template <class C>
    C* controlerOf(HeavyFighter* f) {
        return static_cast<C*>(f->getControler().get());
    }
    // Frames run until new objects of class T appear; returns how many came.
    template <class T>
    int runUntilMore(int& frame, int max) {
        // A fresh serial serves as a watermark: objects already in the game have lower numbers, so
        // only those made after this call are counted, however many earlier missiles still fly.
        const int32_t last = Object::newSerial();
        auto added = [&] {
            int n = 0;
            for (GameObject* o : game.getObjects())
                if (dynamic_cast<T*>(o) && o->getSerial() > last) ++n;
            return n;
        };
        // frame belongs to the caller and carries on from one call to the next, so successive
        // calls give the times of successive volleys on one clock. If max is reached first, the
        // result is 0.
        while (frame < max && added() == 0) {
            run(1);
            ++frame;
        }
        return added();
    }
};

TEST_F(Heavies, BuildsNoseHullsAndArmsInOneGroup) {
    HeavyFighter* f = spawn(nullptr);
    EXPECT_EQ(f->getLife(), 20.0f);
    EXPECT_EQ(f->getCredit(), 80.0f);
    // Same order as the loop below: parts 0 to 2, then arms 0 and 1, so i = 3 reads arm 0 and
    // expects 50.
    const float lives[5] = {60, 35, 35, 50, 50};
    for (int i = 0; i < 5; ++i) {
        ChildEnemy* p = i < 3 ? static_cast<ChildEnemy*>(f->getPart(i)) : f->getArm(i - 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getLife(), lives[i]) << i;
        EXPECT_EQ(p->getGroup(), f->getGroup()) << i;
        EXPECT_EQ(p->getParent(), f);
    }
    // One past the last index gives null, so callers may probe for pieces without knowing their
    // number.
    EXPECT_EQ(f->getPart(3), nullptr);
    EXPECT_EQ(f->getArm(2), nullptr);
    EXPECT_EQ(f->getArmState(), HeavyFighter::CLOSING);
}

TEST_F(Heavies, PutMinesTimeline) {
    HeavyFighter* f = spawn(new HeavyFighter_PutMines);
    auto* c = controlerOf<HeavyFighter_PutMines>(f);
    // The arms open 0.5 a frame up to 30.
    run(1);
    EXPECT_EQ(f->getArmOpening(), 0.5f);
    run(1);
    EXPECT_EQ(f->getArm(0)->getRelativePosition().y, 1.0f);
    EXPECT_EQ(f->getArm(1)->getRelativePosition().y, -1.0f);
    // Frame 59: 59 * 0.5 = 29.5, one step short of 30, so the state has not changed yet.
    run(57);
    EXPECT_EQ(f->getArmState(), HeavyFighter::OPENING);
    run(1);
    EXPECT_EQ(f->getArmOpening(), 30.0f);
    EXPECT_EQ(f->getArmState(), HeavyFighter::OPEN);
    // Frame 149. The two mines drop on frame 150 exactly, and the arms stay open until frame 350.
    run(89);
    EXPECT_EQ(count<BurstMine>(game), 0);
    run(1);
    EXPECT_EQ(count<BurstMine>(game), 2);
    EXPECT_EQ(f->getArmState(), HeavyFighter::OPEN);
    run(199);
    EXPECT_EQ(f->getArmState(), HeavyFighter::OPEN);
    run(1);
    EXPECT_EQ(f->getArmState(), HeavyFighter::CLOSING);
    // Frame 450: the glide is near its peak and the U-turn has not begun.
    run(100);
    EXPECT_NEAR(headingOf(f), 0.0f, 0.1f);
    // Frame 500: the craft has covered 900 units from its start at -400.
    run(50);
    EXPECT_NEAR(f->getPosition().x, -400.0f + 900.0f, 1e-2f);
    // Frame 525 is midway between 450, where the heading is still 0, and 600, where the turn is
    // complete, so it reads 90 degrees.
    run(25);
    EXPECT_NEAR(headingOf(f), 90.0f, 0.1f);
    run(75);
    EXPECT_NEAR(std::fabs(headingOf(f)), 180.0f, 0.1f);
    EXPECT_TRUE(c->isLeaving());
    EXPECT_EQ(count<BurstMissile>(game), 0);
    // Frame 601, the first after the turn ends: the four missiles go out once the craft faces
    // back.
    run(1);
    EXPECT_EQ(count<BurstMissile>(game), 4);
    run(268);
    EXPECT_FALSE(f->isDead());
    run(1);
    EXPECT_TRUE(f->isDead());
    // Dead but not destroyed: the craft ended its run by leaving, not by being shot down.
    EXPECT_FALSE(f->isDestroyed());
}

TEST_F(Heavies, LostSideHullsStopMinesAndSideMissilesButNotArmMissiles) {
    HeavyFighter* f = spawn(new HeavyFighter_PutMines);
    run(1);
    game.messenger()->destroy(nullptr, f->getPart(1), 1);
    game.messenger()->destroy(nullptr, f->getPart(2), 1);
    // Frame 150, when the mines would drop. With both side hulls gone there are none, and a lost
    // part reads as null.
    run(149);
    EXPECT_EQ(f->getPart(1), nullptr);
    EXPECT_EQ(count<BurstMine>(game), 0);
    // Frame 601 again: the exit volley is still four, so it does not depend on the side hulls.
    run(451);
    EXPECT_EQ(count<BurstMissile>(game), 4);

    HeavyFighter* g = spawn(new HeavyFighter_Missiles);
    run(1);
    game.messenger()->destroy(nullptr, g->getPart(1), 1);
    game.messenger()->destroy(nullptr, g->getPart(2), 1);
    // The first craft and its missiles share this game, so its volley has to be subtracted from
    // the later count.
    const int before = count<BurstMissile>(game);
    // 1 + 209 = 210 frames, that is 180 of approach and 30 of firing: the first volley. It brings
    // two missiles instead of the four of an intact craft.
    run(209);
    EXPECT_EQ(count<BurstMissile>(game) - before, 2);
}

TEST_F(Heavies, MissilesApproachThenVolleysAt30_90_150_210) {
    HeavyFighter* f = spawn(new HeavyFighter_Missiles);
    auto* c = controlerOf<HeavyFighter_Missiles>(f);
    run(180);
    EXPECT_NEAR(f->getPosition().x, 0.0f, 1e-2f);
    EXPECT_EQ(c->getPhase(), HeavyFighter_Missiles::FIRE);
    // The clock restarts at the end of the approach, so the volley times are relative to the FIRE
    // phase.
    int frame = 0;
    for (int at : {30, 90, 150, 210}) {
        const int added = runUntilMore<BurstMissile>(frame, 500);
        EXPECT_EQ(frame, at);
        EXPECT_EQ(added, 4);
    }
    // The last volley left frame at 210, so this runs 240 more and lands on frame 450 of the
    // phase.
    run(450 - frame);
    EXPECT_EQ(c->getPhase(), HeavyFighter_Missiles::EXIT);
    EXPECT_NEAR(std::fabs(headingOf(f)), 180.0f, 0.1f);
    run(199);
    EXPECT_FALSE(f->isDead());
    run(1);
    EXPECT_TRUE(f->isDead());
}

TEST_F(Heavies, Missiles2AimsForSixtyFrames) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    HeavyFighter* f = spawn(new HeavyFighter_Missiles2);
    auto* c = controlerOf<HeavyFighter_Missiles2>(f);
    run(180);
    EXPECT_EQ(c->getPhase(), HeavyFighter_Missiles2::AIM);
    const float before = headingOf(f);
    run(59);
    EXPECT_EQ(c->getPhase(), HeavyFighter_Missiles2::AIM);
    // 59 frames give 118: the count rises by two a frame, and the phase ends on the 60th.
    EXPECT_EQ(c->getCount(), 118);
    run(1);
    EXPECT_EQ(c->getPhase(), HeavyFighter_Missiles2::FIRE);
    // It has turned toward the player below it.
    EXPECT_LT(headingOf(f), before - 20.0f);
    int frame = 0;
    for (int at : {30, 90, 150, 210}) {
        EXPECT_EQ(runUntilMore<BurstMissile>(frame, 500), 4);
        EXPECT_EQ(frame, at);
    }
}

TEST_F(Heavies, LaserAmplifiersFireAtFiftyPlus150) {
    HeavyFighter* f = spawn(new HeavyFighter_Laser(false));
    auto* c = controlerOf<HeavyFighter_Laser>(f);
    run(1);
    LaserAmp* a = c->getAmp(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c->getAmp(1), nullptr);
    EXPECT_EQ(a->getParent(), f->getArm(0));
    EXPECT_EQ(a->getGroup(), f->getGroup());
    EXPECT_EQ(a->getRelativePosition().y, 55.0f);
    EXPECT_EQ(c->getAmp(1)->getRelativePosition().y, -55.0f);
    // Starts at 1 because one frame has already run to let the controller build the amplifiers.
    int frame = 1;
    while (!a->getLaser() && frame < 400) {
        run(1);
        ++frame;
    }
    // Built in the craft's first frame, updated the same frame.
    EXPECT_EQ(frame, 200);
    EXPECT_NE(c->getAmp(1)->getLaser(), nullptr);
    // The half turn ends at sweep frame 400.
    run(180 + 400 - frame);
    EXPECT_NEAR(std::fabs(headingOf(f)), 180.0f, 0.1f);
}

TEST_F(Heavies, LosingAllFivePiecesDestroysTheCraftWithAMediumImpact) {
    HeavyFighter* f = spawn(nullptr);
    run(1);
    // Effect counts are running totals, so the test compares with the value taken before the loss.
    const int64_t medium = seam::effectCounts().mediumImpacts;
    for (int i = 0; i < 3; ++i) game.messenger()->destroy(nullptr, f->getPart(i), 0);
    game.messenger()->destroy(nullptr, f->getArm(0), 0);
    // Four of five pieces are gone, yet the craft lives on; the fifth loss brings it down without
    // a hit on the craft itself.
    run(3);
    EXPECT_FALSE(f->isDead());
    game.messenger()->destroy(nullptr, f->getArm(1), 0);
    EXPECT_LE(runUntilDead(f, 3), 3);
    EXPECT_TRUE(f->isDestroyed());
    EXPECT_EQ(seam::effectCounts().mediumImpacts, medium + 1);
}

TEST_F(Heavies, PiecesCrushedByHugeSolidsOtherwiseScratched) {
    HeavyFighter* f = spawn(nullptr);
    test::CountingEnemy* big = new test::CountingEnemy;
    // cube() takes half the edge: 120 * 120 * 120 is 1,728,000, while the small one below is 20 *
    // 20 * 20 = 8000.
    big->setBox(test::cube(60));   // 1.7 million
    test::CountingEnemy* small = new test::CountingEnemy;
    small->setBox(test::cube(10));
    run(1);
    collide(big, f->getPart(0), vek::vector4(1, 0, 0));
    collide(small, f->getPart(1), vek::vector4(1, 0, 0));
    run(2);
    // A crushed piece may already have been let go by the craft, so null counts as destroyed too.
    EXPECT_TRUE(f->getPart(0) == nullptr || f->getPart(0)->isDestroyed());
    ASSERT_NE(f->getPart(1), nullptr);
    // 35 less 0.1 for one touch by the small solid.
    EXPECT_NEAR(f->getPart(1)->getLife(), 34.9f, 1e-5f);
}

TEST_F(Heavies, RollTurnsThePiecesAboutTheAxis) {
    HeavyFighter* f = spawn(nullptr);
    run(1);
    f->setRoll(90.0f);
    run(1);
    const vek::vector4 c = f->getPart(1)->getCenter();
    EXPECT_NEAR(c.y, 0.0f, 0.2f);
    // The side hull's sideways offset of 27.5 has moved from y into z. The absolute value leaves
    // the direction of the roll open.
    EXPECT_NEAR(std::fabs(c.z), 27.5f, 0.2f);
}

} // namespace
