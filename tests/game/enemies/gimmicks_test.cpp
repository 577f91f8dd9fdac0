/*
 * Runs doors, fences, filter gates and wheels frame by frame and compares the positions, timers,
 * speeds and lifetimes of their parts with worked values. Pushes and contacts are sent by hand
 * through the bench, and a push without a sender stands for an explosion. Fence, Gate and Rolling
 * each build their gimmick in the constructor, on top of a fixture that clears the scroll. A
 * destroyed part leaves its owner's accessors only some frames later, so short runs come before
 * the null checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gimmicks.h"
#include "game/enemies/hatches.h"
#include "game/enemies/wheel.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/gimmick_bench.h"

using namespace strivalon;
using test::TypedEnemy;

namespace {

struct Gimmicks : ::testing::Test, test::GimmickBench {
    // The scroll is shared state that outlives a test, and the door test sets it to -0.5, so each
    // test starts by clearing it.
    Gimmicks() { setScroll(0.0f, 0.0f, 0.0f); }
};

// ---- door

TEST_F(Gimmicks, DoorLeavesSlide140In140FramesThenGo) {
    setScroll(-0.5f, 0.0f, 0.0f);
    for (int delay : {0, 30}) {
        Door* d = new Door(delay);
        d->place(vek::vector4(100, 50, 0, 1));
        Door::PartsGround* a = d->getLeaf(0);
        Door::PartsGround* b = d->getLeaf(1);
        // A delay of 0 and one of 1 would look the same here: the first frame is the earliest in
        // which the door can begin to open.
        const int opensAt = delay == 0 ? 1 : delay;
        run(opensAt - 1);
        // Waiting: only the scroll moves them.
        if (opensAt > 1) {
            EXPECT_FLOAT_EQ(a->getPosition().x, 100.0f - 0.5f * static_cast<float>(opensAt - 1));
        }
        EXPECT_EQ(a->getOpening(), 0);
        // n also counts the frames spent waiting, because the scroll moves the leaves from the
        // first frame on.
        int n = opensAt - 1;
        float lastA = 0.0f, lastB = 0.0f;
        // The cap of 500 turns a door that never finishes into a failed check instead of an
        // endless loop.
        while (!a->isDead() && n < 500) {
            lastA = a->getPosition().x;
            lastB = b->getPosition().x;
            run(1);
            ++n;
        }
        // With a delay of 30 the leaves die in frame 170. The scroll is then -85, so the leaves
        // end at 100 - 85 - 140 = -125 and 100 - 85 + 140 = 155. One frame earlier each was 139
        // from the base.
        EXPECT_EQ(n, opensAt + 140) << delay;
        EXPECT_TRUE(b->isDead());
        // The last frame drew them 140 apart from their base, on the scroll.
        const float scroll = -0.5f * static_cast<float>(n);
        EXPECT_FLOAT_EQ(a->getPosition().x, 100.0f + scroll - 140.0f) << delay;
        EXPECT_FLOAT_EQ(b->getPosition().x, 100.0f + scroll + 140.0f) << delay;
        EXPECT_FLOAT_EQ(lastB - lastA, 2.0f * 139.0f) << delay;
        run(2);
        // The door outlives its leaves, and its accessor answers null for a leaf that is gone.
        EXPECT_EQ(d->getLeaf(0), nullptr);
        EXPECT_FALSE(d->isDead());
    }
}

// ---- exband

struct Fence : Gimmicks {
    Fence() {
        // The count is taken around the constructor alone, before place(), so it holds only what
        // building the fence draws.
        game.draws = 0;
        e = new Exband;
        draws = game.draws;
        e->place(vek::vector4(0, 0, 0, 1));
    }
    // Measured between the two blocks, so a drift that moves both alike cancels out: after ten
    // frames block 0 is at 10 while the gap is still 340.
    float gap() { return e->getBlock(1)->getRelativePosition().x - e->getBlock(0)->getRelativePosition().x; }
    Exband* e;
    int64_t draws;
};

TEST_F(Fence, DrawsThreeAndDriftsByOneWithoutAnOffset) {
    EXPECT_EQ(draws, 3);
    run(10);
    EXPECT_FLOAT_EQ(e->getBlock(0)->getRelativePosition().x, 10.0f);
    EXPECT_FLOAT_EQ(gap(), 340.0f);
    e->setOffset(vek::vector4(0, 0, 0, 1));
    run(10);
    EXPECT_FLOAT_EQ(e->getBlock(0)->getRelativePosition().x, 10.0f);
}

// A player's push sets the timer, which loses 2 a frame: 138 after the first frame, 138 - 60 = 78
// after thirty more. A second push sets it back to the same start and does not add to what is
// left. From 138 it takes 69 frames to reach 0, and the slide then eases back over a longer time.
TEST_F(Fence, PlayerPushesRestartTheTimerExplosionsDoNothing) {
    test::GimmickPlayer* p = addGimmickPlayer(vek::vector4(0, -500, 0, 1));
    e->setOffset(vek::vector4(0, 0, 0, 1));
    run(1);
    accel(nullptr, e->getBlock(0), vek::vector4(5, 0, 0));
    run(1);
    EXPECT_EQ(e->getBlock(0)->getPushTimer(), 0.0f);
    EXPECT_EQ(e->getBlock(0)->getSlide(), 0.0f);
    accel(p, e->getBlock(0), vek::vector4(5, 0, 0));
    run(1);
    EXPECT_EQ(e->getBlock(0)->getPushTimer(), 138.0f);
    run(30);
    EXPECT_EQ(e->getBlock(0)->getPushTimer(), 78.0f);
    accel(p, e->getBlock(0), vek::vector4(5, 0, 0));
    run(1);
    EXPECT_EQ(e->getBlock(0)->getPushTimer(), 138.0f);
    run(69);
    EXPECT_EQ(e->getBlock(0)->getPushTimer(), 0.0f);
    EXPECT_GT(e->getBlock(0)->getSlide(), 0.0f);
    run(500);
    EXPECT_NEAR(e->getBlock(0)->getSlide(), 0.0f, 0.2f);
}

// Both blocks are knocked and pushed towards each other in every frame. The upper bound of 181
// matters as much as the lower one: it shows that the blocks really closed from 340 to the stop.
TEST_F(Fence, KnocksNeverCloseTheGapBelow180) {
    test::GimmickPlayer* p = addGimmickPlayer(vek::vector4(0, -500, 0, 1));
    e->setOffset(vek::vector4(0, 0, 0, 1));
    float least = 340.0f;
    for (int i = 0; i < 300; ++i) {
        collide(p, e->getBlock(0), vek::vector4(1, 0, 0));
        collide(p, e->getBlock(1), vek::vector4(-1, 0, 0));
        accel(p, e->getBlock(0), vek::vector4(5, 0, 0));
        accel(p, e->getBlock(1), vek::vector4(-5, 0, 0));
        run(1);
        least = std::fmin(least, gap());
    }
    EXPECT_GE(least, 180.0f);
    EXPECT_LT(least, 181.0f);
}

TEST_F(Fence, EachLauncherCarriesOneBeamAtTheOther) {
    run(5);
    for (int i = 0; i < 2; ++i) {
        int beams = 0;
        for (GameObject* o : game.getObjects()) {
            Laser* l = dynamic_cast<Laser*>(o);
            // Beams are told apart by the launcher they hang on, since the game's object list
            // holds both.
            if (!l || l->getParent() != e->getLauncher(i)) continue;
            ++beams;
            EXPECT_EQ(l->radius, 10.0f);
        }
        EXPECT_EQ(beams, 1) << i;
    }
    EXPECT_GT(e->getLauncher(1)->getPosition().x, 300.0f);
}

// ---- filter

struct Gate : Gimmicks {
    Gate() {
        f = new Filter;
        f->setPosition(vek::vector4(0, 0, 0, 1));
        // The rows are made in the filter's first frame, so they can be fetched only after it.
        run(1);
        upper = f->getRow(0);
        lower = f->getRow(1);
    }
    // Measured from the row's own plate, which leaves where the row itself stands out of the
    // result.
    float offset(FilterObj* r, int block) {
        return r->getBlock(block)->getRelativePosition().x - r->getPlate()->getRelativePosition().x;
    }
    Filter* f;
    FilterObj* upper;
    FilterObj* lower;
};

// Blocks stand 240 apart, so block 0 at -420 puts block 2 at 60. The lower row starts with block 0
// at -60, which is the other end of the same travel of 360.
TEST_F(Gate, RowsLayOutAtOppositeEnds) {
    ASSERT_TRUE(upper && lower);
    EXPECT_FLOAT_EQ(offset(upper, 0), -420.0f);
    EXPECT_FLOAT_EQ(offset(upper, 2), 60.0f);
    EXPECT_FLOAT_EQ(offset(lower, 0), -60.0f);
    EXPECT_FLOAT_EQ(lower->getPlate()->getRelativePosition().y, -40.0f);
    EXPECT_FLOAT_EQ(upper->getGear()->getRelativePosition().x, 210.0f);
    EXPECT_FLOAT_EQ(lower->getGear()->getRelativePosition().x, -210.0f);
    EXPECT_FLOAT_EQ(lower->getGear()->getRelativePosition().y, -125.0f);
}

TEST_F(Gate, LaserHitsSlideTheRowAgainstTheSpinAndItStopsAtTheEnds) {
    TypedEnemy* owner = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY);
    owner->setPosition(vek::vector4(0, 3000, 0, 1));
    Laser* beam = new Laser(owner);
    beam->setPosition(vek::vector4(0, 3000, 0, 1));
    run(1);
    // The upper row's teeth turn it backward; the row slides toward +x.
    collide(beam, upper->getGear()->getTooth(0), vek::vector4(1, 0, 0));
    collide(owner, upper->getGear()->getTooth(1), vek::vector4(0, 1, 0));
    run(1);
    EXPECT_NEAR(upper->getGear()->getRotateSpeed(), -0.3f, 1e-6f);
    // The row moves by -0.05 times the gear's speed: a speed of -0.3 shifts it by +0.015 in the
    // next frame. The body hit on tooth 1 added nothing.
    const float before = offset(upper, 0);
    run(1);
    EXPECT_NEAR(offset(upper, 0) - before, 0.05f * 0.3f, 1e-4f);

    // 0.05 a frame per degree of speed.
    upper->getGear()->setRotateSpeed(-10.0f);
    const float at = offset(upper, 0);
    run(1);
    EXPECT_NEAR(offset(upper, 0) - at, 0.5f, 1e-4f);
    // 360 units at 0.75 a frame; at the end it snaps back every other frame.
    for (int i = 0; i < 600; ++i) {
        // The speed is set again in each frame because it decays and because the end stop clears
        // it. At 0.75 a frame the 360 units take 480 frames, so 600 are enough.
        upper->getGear()->setRotateSpeed(-15.0f);
        run(1);
    }
    // The loop may end on a frame that overshot or on one that snapped back. One more frame
    // settles both on the stop with the gear at rest.
    run(1);
    EXPECT_FLOAT_EQ(offset(upper, 0), -60.0f);
    EXPECT_FLOAT_EQ(offset(upper, 2), 420.0f);
    EXPECT_EQ(upper->getGear()->getRotateSpeed(), 0.0f);
    // The other way moves it again.
    upper->getGear()->setRotateSpeed(4.0f);
    run(1);
    EXPECT_NEAR(offset(upper, 0), -60.2f, 1e-3f);

    // Pushed past its far end, the lower row snaps back and stops its gear.
    lower->getGear()->setRotateSpeed(-2.0f);
    run(1);
    EXPECT_NEAR(offset(lower, 0), -59.9f, 1e-3f);
    run(1);
    EXPECT_FLOAT_EQ(offset(lower, 0), -60.0f);
    EXPECT_EQ(lower->getGear()->getRotateSpeed(), 0.0f);
}

// With block 0 gone, the limits must still hold for the others. Block 1 stands 240 further on, so
// its travel runs from -420 + 240 = -180 to -60 + 240 = 180. The tolerance of 0.8 leaves room for
// one overshoot of 0.75.
TEST_F(Gate, RowWithoutItsFirstBlockMeasuresFromAnother) {
    game.messenger()->destroy(nullptr, upper->getBlock(0), 1);
    run(2);
    EXPECT_EQ(upper->getBlock(0), nullptr);
    for (int i = 0; i < 50; ++i) {
        upper->getGear()->setRotateSpeed(15.0f);
        run(1);
    }
    // Held at the start of its travel: block 1 at -180 (the snap) or just past it.
    EXPECT_NEAR(offset(upper, 1), -180.0f, 0.8f);
    for (int i = 0; i < 600; ++i) {
        upper->getGear()->setRotateSpeed(-15.0f);
        run(1);
    }
    run(1);
    EXPECT_FLOAT_EQ(offset(upper, 1), 180.0f);
}

// ---- wheel

struct Rolling : Gimmicks {
    Rolling() {
        w = new Wheel;
        // It ends 2620 further on, inside its bound of 2000.
        w->start = vek::vector4(-1500, 0, 0, 1);
        player = addGimmickPlayer(vek::vector4(0, -600, 0, 1));
    }
    Wheel* w;
    test::GimmickPlayer* player;
};

TEST_F(Rolling, WaitsRollsTo2620BurstsSevenTimesThenDestroysItsBlocksAndHatches) {
    run(800);
    EXPECT_EQ(w->getPhase(), Wheel::WAITING);
    EXPECT_TRUE(cues.plays.empty());
    run(1);
    EXPECT_EQ(w->getPhase(), Wheel::ROLLING);
    EXPECT_EQ(cues.plays, std::vector<std::string>{"se032"});
    int frames = 0;
    // The frame cap keeps a wheel that never arrives from looping forever; the phase check after
    // the loop then fails.
    while (w->getPhase() == Wheel::ROLLING && frames < 5000) {
        run(1);
        ++frames;
    }
    ASSERT_EQ(w->getPhase(), Wheel::BURSTING);
    EXPECT_GE(w->getRolled(), 2620.0f);
    EXPECT_LT(w->getRolled(), 2622.0f);
    EXPECT_NEAR(w->getRelativePosition().x, -1500.0f + w->getRolled(), 1e-3f);
    // Ten steps of 0.1 end just above 1: from then on the speed swings
    // between 0.9 and 1 (0.95 on average), 1.3 units a frame at speed 1.
    EXPECT_GT(frames, 2620 / 1.3);
    EXPECT_LT(frames, 2620 / (1.3 * 0.9));
    // The effect counts are shared between tests, so only the difference is compared.
    const int64_t impacts = seam::effectCounts().mediumImpacts;
    run(61);
    EXPECT_EQ(w->getPhase(), Wheel::DONE);
    EXPECT_EQ(seam::effectCounts().mediumImpacts - impacts, 7);
    EXPECT_EQ(w->getImpacts(), 7);
    run(2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->getBlock(i), nullptr) << i;
        EXPECT_EQ(w->getHatch(i), nullptr) << i;
    }
    // The cue is never stopped by the wheel itself.
    EXPECT_EQ(cues.stops, 0);
    run(100);
    EXPECT_FALSE(w->isDead());
}

// Each contact costs 1110 life. The enemy is hit once and keeps 3890; the fragment is hit by a
// spoke and a piece and keeps 2780.
TEST_F(Rolling, PiecesCrushEnemiesAndFragmentsButNeverPlayers) {
    TypedEnemy* e = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY);
    TypedEnemy* f = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY | TYPE_FRACTION);
    run(1);
    collide(e, w->getPiece(5), vek::vector4(0, 1, 0));
    collide(f, w->getSpoke(0), vek::vector4(0, 1, 0));
    collide(f, w->getPiece(13), vek::vector4(0, 1, 0));
    collide(player, w->getPiece(0), vek::vector4(0, 1, 0));
    collide(player, w->getSpoke(1), vek::vector4(0, 1, 0));
    run(2);
    EXPECT_EQ(e->getLife(), 5000.0f - 1110.0f);
    EXPECT_EQ(f->getLife(), 5000.0f - 2220.0f);
    EXPECT_TRUE(player->damage.empty());
}

// A push is scaled by (level + 1) x 0.0307692, so 10 at level 2 adds about 0.923. The second
// player push in the same frame and the one without a sender add nothing. The wheel is still
// waiting, so its speed is made of pushes alone.
TEST_F(Rolling, OnePlayerPushAFrameScaledByTheChargeLevel) {
    player->level = 2;
    run(2);
    EXPECT_EQ(w->getRim(0)->getStoredLevel(), 2);
    accel(player, w->getRim(0), vek::vector4(10, 0, 0));
    accel(player, w->getRim(1), vek::vector4(10, 0, 0));
    accel(nullptr, w->getRim(2), vek::vector4(10, 0, 0));
    run(1);
    EXPECT_FLOAT_EQ(w->getSpinSpeed(), 10.0f * 0.092307694f);
    player->level = 3;
    // A frame passes after each change of level so that the rims can store the new one before the
    // push arrives.
    run(1);
    accel(player, w->getRim(3), vek::vector4(-30, 0, 0));
    run(1);
    EXPECT_FLOAT_EQ(w->getSpinSpeed(), 10.0f * 0.092307694f - 30.0f * 0.12307692f);
    player->level = 1;
    run(1);
    accel(player, w->getRim(3), vek::vector4(0, -13, 0));
    run(1);
    EXPECT_FLOAT_EQ(w->getSpinSpeed(), 10.0f * 0.092307694f - 30.0f * 0.12307692f + 13.0f * 0.06153846f);
}

TEST_F(Rolling, StrongBackwardPushRollsItBack) {
    w->waitTime = 0;
    player->level = 3;
    run(100);
    const float rolled = w->getRolled();
    // At level 3 this push takes off about 7.4, much more than the rolling speed of about 1.
    // Regaining it in steps of 0.1 needs fewer than 80 frames, so 200 are enough.
    accel(player, w->getRim(0), vek::vector4(-60, 0, 0));
    run(2);
    EXPECT_LT(w->getSpinSpeed(), 0.0f);
    EXPECT_LT(w->getRolled(), rolled);
    run(200);
    EXPECT_GT(w->getSpinSpeed(), 0.9f);
}

// The hatches hang on pieces 12 to 15 and not on the blocks, so losing a block takes no hatch with
// it.
TEST_F(Rolling, HatchesRideTheArmsAndOutliveTheirBlocks) {
    run(1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w->getHatch(i)->getParent(), w->getPiece(12 + i)) << i;
    game.messenger()->destroy(nullptr, w->getBlock(0), 0);
    run(3);
    EXPECT_EQ(w->getBlock(0), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_NE(w->getHatch(i), nullptr) << i;
}

TEST_F(Rolling, AGoneWheelTakesItsRimsAlong) {
    run(2);
    Wheel::PartsGround2* rim = w->getRim(0);
    game.messenger()->kill(nullptr, w);
    // The push reaches a rim whose wheel has been killed in the same step, before either has been
    // disposed. The rim pointer may be read after the next frame but not after the later ones.
    accel(player, rim, vek::vector4(10, 0, 0));
    run(1);
    EXPECT_TRUE(rim->isDead());
    // Both are disposed after the next frame; nothing reads the wheel again.
    run(3);
    for (GameObject* o : game.getObjects()) EXPECT_EQ(dynamic_cast<Wheel::PartsGround2*>(o), nullptr);
}

} // namespace
