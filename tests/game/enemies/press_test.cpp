/*
 * Checks presses frame by frame: their closing rhythm, where plates, shaft and housing stand for a
 * given extension, who is hurt, and when a press is removed. The Gate tests go on to a gate of
 * sub-presses, where turning a gear fills a gauge and the filled thirds jam presses. A test feeds
 * in collisions, messages or gear speeds, runs a fixed number of frames and then reads the state,
 * so moving a run() call shifts the checks after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/enemies/press.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/gimmick_bench.h"

using namespace strivalon;
using test::TypedEnemy;

namespace {

struct Presses : ::testing::Test, test::GimmickBench {
    // Lengths of the runs of equal states over n frames.
    std::vector<std::pair<int, int>> stateRuns(Press* p, int n) {
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < n; ++i) {
            run(1);
            // A new run starts at zero and the shared increment below counts its first frame. The
            // state is sampled after the frame, so a change made in frame 70 leaves the old run at
            // 69.
            if (runs.empty() || runs.back().first != p->getState()) runs.push_back({p->getState(), 0});
            ++runs.back().second;
        }
        return runs;
    }
};

// The angle steps are the float values of pi/40 and pi/120: closing takes 21
// frames and opening 61 (not 20 and 60), so a cycle is 202 frames.
TEST_F(Presses, OneRhythmCycleWithItsDelayAndOneSlamSoundPerClosing) {
    Press* p = new Press(25, false, false, true);
    p->place(vek::vector4(0, 0, 0, 1));
    // The sum is 428 frames and ends exactly with the second opening, so no ninth run appears. The
    // first open stretch lasts 59 frames past the delay, one less than the later ones of 60.
    const auto runs = stateRuns(p, 25 + 59 + 21 + 60 + 61 + 60 + 21 + 60 + 61);
    const std::vector<std::pair<int, int>> expected = {
        {Press::OPEN, 25 + 59}, {Press::CLOSING, 21}, {Press::SHUT, 60}, {Press::OPENING, 61},
        {Press::OPEN, 60},      {Press::CLOSING, 21}, {Press::SHUT, 60}, {Press::OPENING, 61}};
    EXPECT_EQ(runs, expected);
    // Both closings fall inside the 428 frames. The sounds are read before the second press
    // exists, so its own cannot mix in.
    EXPECT_EQ(test::soundPlays(), (std::vector<std::string>{"se030", "se030"}));

    // Started shut: shut for delay + 60, then it opens.
    Press* s = new Press(10, true, false, false);
    // 132 frames are two more than the 69 shut and 61 opening ones, so the opening run is ended by
    // the next state and not cut off by the end of the test.
    const auto shut = stateRuns(s, 71 + 61);
    ASSERT_GE(shut.size(), 2u);
    EXPECT_EQ(shut[0], std::make_pair(int(Press::SHUT), 69));
    EXPECT_EQ(shut[1], std::make_pair(int(Press::OPENING), 61));
}

TEST_F(Presses, PlatesFollowTheExtensionAndTheScroll) {
    setScroll(-0.5f, 0.0f, 0.0f);
    Press* down = new Press(0, false, false, true);
    Press* up = new Press(0, false, false, false);
    down->place(vek::vector4(100, 0, 0, 1));
    up->place(vek::vector4(-100, 0, 0, 1));
    float widest = 0.0f;
    // One whole cycle, so full extension is reached. At an extension of 0.5 the plates stand at
    // -60 or 60 and the downward shaft ends at -90. The expected x holds only the scroll, -0.5
    // after the first frame and -101 after the last; the placed 100 is not part of the relative
    // position.
    for (int i = 0; i < 202; ++i) {
        run(1);
        const float e = down->extension;
        const float x = -0.5f * static_cast<float>(i + 1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(down->getPlate(k)->getRelativePosition().y, -120.0f * e, 1e-3f);
            EXPECT_NEAR(up->getPlate(k)->getRelativePosition().y, 120.0f * e, 1e-3f);
            EXPECT_NEAR(down->getPlate(k)->getRelativePosition().x, x, 1e-3f);
        }
        EXPECT_NEAR(down->getShaft()->getBox().min.y, -30.0f - 120.0f * e, 1e-3f);
        EXPECT_NEAR(down->getHousing()->getRelativePosition().x, x, 1e-3f);
        widest = std::max(widest, e);
    }
    EXPECT_FLOAT_EQ(widest, 1.0f);
}

TEST_F(Presses, PlatesHurtOnlyPlayers) {
    test::GimmickPlayer* player = addGimmickPlayer(vek::vector4(0, -60, 0, 1));
    Press* p = new Press(0, false, false, true);
    TypedEnemy* e = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY);
    TypedEnemy* f = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY | TYPE_FRACTION);
    run(1);
    collide(player, p->getPlate(1), vek::vector4(0, 1, 0));
    collide(e, p->getPlate(1), vek::vector4(0, 1, 0));
    collide(f, p->getPlate(2), vek::vector4(0, 1, 0));
    collide(player, p->getHousing(), vek::vector4(0, 1, 0));
    collide(player, p->getShaft(), vek::vector4(0, 1, 0));
    run(2);
    // A single entry of 6 means the plate hit once, and that the housing and the shaft, touched in
    // the same frame, added nothing.
    EXPECT_EQ(player->damage, std::vector<float>{6.0f});
    EXPECT_EQ(e->getLife(), 5000.0f);
    EXPECT_EQ(f->getLife(), 5000.0f);
}

TEST_F(Presses, DrivenPressesTakeTheirExtensionAndNeverLeave) {
    setScroll(-5.0f, 0.0f, 0.0f);
    Press* down = new Press(0, true, true, true);
    Press* up = new Press(0, true, true, false);
    EXPECT_EQ(down->getPlateCount(), 2);
    // A driven press is moved by writing its extension from outside. Its own timing must leave the
    // value alone: after 1000 frames the plates still stand where 0.5 puts them.
    down->extension = 0.5f;
    up->extension = 0.5f;
    // The scroll covers -5000 in this time, far past the -2000 at which a rhythm press is removed.
    run(1000);
    EXPECT_FALSE(down->isDead());
    EXPECT_NEAR(down->getPlate(1)->getRelativePosition().y, -85.0f, 1e-4f);
    // The moving end of the shaft lies 30 below the plate's offset: -115 for the downward press
    // and 75 for the upward one, whose other end stays at -40.
    EXPECT_NEAR(down->getShaft()->getBox().min.y, -30.0f - 85.0f, 1e-4f);
    EXPECT_NEAR(up->getPlate(0)->getRelativePosition().y, 105.0f, 1e-4f);
    EXPECT_NEAR(up->getShaft()->getBox().max.y, -30.0f + 105.0f, 1e-4f);
    EXPECT_NEAR(up->getShaft()->getBox().min.y, -40.0f, 1e-4f);
    EXPECT_EQ(played("se030"), 0);
}

TEST_F(Presses, RhythmPressLeavesItsBoundWithTheScroll) {
    setScroll(-1.0f, 0.0f, 0.0f);
    Press* p = new Press(0, false, false, true);
    p->place(vek::vector4(-1990, 0, 0, 1));
    // Its centre plus the scroll offset reaches -2000 after ten frames.
    EXPECT_EQ(runUntilDead(p, 20), 10);
}

// A gate is already built when the test body starts, so a test that counts draws has to reset the
// counter and build its own.
struct Gate : Presses {
    Gate() { gate = new PressTypeB(30); }
    PressTypeB_Sub* sub() { return gate->getSub(0); }
    // Runs until the upper sub-press is free.
    void release() {
        // The limit of 2000 frames turns a gate that stays locked into a failed assert, not an
        // endless loop. ASSERT_EQ returns from this helper only; the calling test carries on.
        for (int i = 0; i < 2000 && sub()->getState() != PressTypeB_Sub::FREE; ++i) run(1);
        ASSERT_EQ(sub()->getState(), PressTypeB_Sub::FREE);
        run(1);
    }
    // Turns the gear by `speed` degrees in each of n frames; returns the
    // total turned that the sub-press has seen (it reads the angle a frame late).
    float turn(float speed, int n) {
        float seen = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float before = sub()->getGear()->getRotate();
            sub()->getGear()->setRotateSpeed(speed);
            run(1);
            // The last step is left out because the sub-press has not read it yet. With steps of 4
            // degrees over 5 frames the result is 16, not 20.
            if (i < n - 1) seen += std::fabs(sub()->getGear()->getRotate() - before);
        }
        return seen;
    }
    PressTypeB* gate;
};

TEST_F(Gate, TwelveDrawsAndTheLayout) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.draws = 0;
    PressTypeB* g = new PressTypeB(10);
    EXPECT_EQ(game.draws, 12);
    g->place(vek::vector4(100, 200, 0, 1));
    run(1);
    // (Grounds facing +x lean by a thousandth of a radian.)
    EXPECT_NEAR(g->getSub(1)->getPosition().y, 200.0f - 310.0f, 1e-3f);
    EXPECT_NEAR(g->getSub(0)->getPress(2)->getRelativePosition().x, 160.0f, 1e-4f);
    // World positions are checked to 0.5 because of the lean: across 310 units, a thousandth of a
    // radian shifts a point by about 0.31.
    EXPECT_NEAR(g->getSub(0)->getPress(2)->getPosition().x, 160.0f, 0.5f);
    EXPECT_NEAR(g->getSub(0)->getPress(2)->getPosition().y, 160.0f, 0.5f);
    EXPECT_NEAR(g->getSub(1)->getPress(0)->getPosition().y, 200.0f - 310.0f - 120.0f, 0.5f);
    EXPECT_NEAR(g->getSub(0)->getGear()->getPosition().x, -100.0f, 0.5f);
    EXPECT_NEAR(g->getSub(0)->getGear()->getPosition().y, 0.0f, 0.5f);
    EXPECT_EQ(g->getBlock(0)->getLife(), 40.0f);
}

TEST_F(Gate, LockedThenSpinDownThenRunOutThenFree) {
    // Beam and player are parked 3000 units away, so the contacts come from the calls below.
    Laser* beam = new Laser(new TypedEnemy(TYPE_SOLID | TYPE_ENEMY));
    beam->setPosition(vek::vector4(0, 3000, 0, 1));
    test::GimmickPlayer* player = addGimmickPlayer(vek::vector4(0, -3000, 0, 1));
    run(360);
    EXPECT_EQ(sub()->getState(), PressTypeB_Sub::LOCKED);
    EXPECT_EQ(sub()->getGauge(), 1.0f);
    // Locked: hits and pushes do nothing.
    collide(beam, sub()->getGear()->getTooth(0), vek::vector4(0, 1, 0));
    accel(player, sub()->getGear()->getTooth(0), vek::vector4(0, 5, 0));
    // Frame 361 changes the state but not yet the speed; frame 362 shows -15 * 0.99 = -14.85. By
    // frame 391 the gauge is down to 0.71, and frame 392 is the first in RUN_OUT, which still
    // counts as locked.
    run(1);
    EXPECT_EQ(sub()->getState(), PressTypeB_Sub::SPIN_DOWN);
    EXPECT_EQ(sub()->getGear()->getRotateSpeed(), 0.0f);
    run(1);
    EXPECT_FLOAT_EQ(sub()->getGear()->getRotateSpeed(), -15.0f * 0.99f);
    run(29);
    EXPECT_EQ(sub()->getState(), PressTypeB_Sub::SPIN_DOWN);
    EXPECT_NEAR(sub()->getGauge(), 1.0f - 0.01f * 29.0f, 1e-5f);
    run(1);
    EXPECT_EQ(sub()->getState(), PressTypeB_Sub::RUN_OUT);
    EXPECT_TRUE(sub()->isLocked());
    // The presses stayed open all along.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sub()->getPress(i)->extension, 0.0f);
    release();
    EXPECT_FALSE(sub()->isLocked());
    EXPECT_EQ(sub()->getGear()->getRotateSpeed(), 0.0f);
    // The same beam hit that the locked gear ignored now gives it a speed of 0.3.
    collide(beam, sub()->getGear()->getTooth(0), vek::vector4(0, 1, 0));
    run(1);
    EXPECT_NEAR(sub()->getGear()->getRotateSpeed(), 0.3f, 1e-5f);
}

TEST_F(Gate, EveryDegreeBothWaysFillsTheGaugeSmallChangesNothing) {
    release();
    EXPECT_EQ(sub()->getGauge(), 0.0f);
    // Press 0 stays open for its first 30 frames.
    // Each turn's last step is read in the next frame.
    const float seen = turn(4.0f, 5) + turn(-4.0f, 5);
    sub()->getGear()->setRotateSpeed(0.0f);
    run(2);
    EXPECT_NEAR(sub()->getGauge(), 0.0002f * (seen + 8.0f), 1e-5f);
    const float g = sub()->getGauge();
    turn(0.005f, 5);
    EXPECT_EQ(sub()->getGauge(), g);
}

TEST_F(Gate, ThirdsJamTheirPressesAndAShutPressHoldsTheGauge) {
    release();
    // Two short steps leave the gauge above zero but below the first third. That is enough to stop
    // press 0 at 0.533, while presses 1 and 2 still close fully.
    turn(5.0f, 2);
    ASSERT_GT(sub()->getGauge(), 0.0f);
    ASSERT_LT(sub()->getGauge(), 1.0f / 3.0f);
    float widest[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        run(1);
        for (int k = 0; k < 3; ++k) widest[k] = std::max(widest[k], sub()->getPress(k)->extension);
    }
    EXPECT_FLOAT_EQ(widest[0], 0.533f);
    EXPECT_EQ(widest[1], 1.0f);
    EXPECT_EQ(widest[2], 1.0f);

    // While press k is shut the gauge stops at k/3 and the rest waits as reserve.
    bool held = false;
    // The speed is set again before each frame to keep the gear turning. At 15 degrees a frame
    // adds 0.003, so a third takes about 111 frames without holds, and 3000 frames leave ample
    // room for them.
    for (int i = 0; i < 3000; ++i) {
        sub()->getGear()->setRotateSpeed(15.0f);
        run(1);
        const float g = sub()->getGauge();
        EXPECT_LE(g, 1.0f);
        EXPECT_NEAR(sub()->getGaugeBar()->getBox().getWidth(), 180.0f * g, 1e-3f);
        // The rhythm must be past the 0.533 jam limit, the reserve must hold something, and the
        // gauge must equal k / 3 exactly. At k = 1 the bar is then 60 wide.
        for (int k = 1; k < 3; ++k)
            if (sub()->getRhythm(k).extension > 0.55f && sub()->getReserve() > 0.0f &&
                g == static_cast<float>(k) / 3.0f)
                held = true;
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(sub()->getGauge(), 1.0f);
    // With the gauge full, all three presses have to stay within the jam limit.
    for (int i = 0; i < 300; ++i) {
        run(1);
        for (int k = 0; k < 3; ++k) EXPECT_LE(sub()->getPress(k)->extension, 0.533f);
    }
}

TEST_F(Gate, NothingRemovesItAndItsPiecesCanGoFirst) {
    setScroll(-3.0f, 0.0f, 0.0f);
    gate->place(vek::vector4(0, 0, 0, 1));
    run(100);
    // Once destroyed, a piece is reported as null by its getter, and the gate has to run 1500 more
    // frames without it. It drifts to -4800 in the 1600 frames and is still alive.
    game.messenger()->destroy(nullptr, sub()->getGear(), 1);
    game.messenger()->destroy(nullptr, sub()->getPress(1), 1);
    run(1500);
    EXPECT_FALSE(gate->isDead());
    EXPECT_EQ(sub()->getGear(), nullptr);
    EXPECT_EQ(sub()->getPress(1), nullptr);
    EXPECT_NEAR(gate->getPosition().x, -3.0f * 1600.0f, 1e-1f);
}

} // namespace
