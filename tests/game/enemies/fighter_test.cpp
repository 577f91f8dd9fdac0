/*
 * Checks the fighter's flight programs frame by frame, then what happens when it loses wings, rams
 * something or is removed. A rush runs in three phases, 30 frames of exit for a length of 90, 40
 * of turning and then the dive, and the run counts are set to land on those borders. Wings are
 * parts with their own life; the fighter reacts to a lost one a frame later by dropping its
 * controller, after which it only drifts or rolls.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/enemies/blocks.h"
#include "game/enemies/fighter.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

struct Fighters : ::testing::Test, Bench {
    Fighter* spawn(IControler* c, const vek::vector4& p, const vek::vector4& d) {
        Fighter* f = new Fighter(RefPtr<IControler>(c));
        // A wide bound leaves room for the long flights below, such as the start at x = 600 and
        // the dive past the player.
        f->setBound(vek::Box(vek::vector4(-600, -1000, -1000), vek::vector4(1500, 1000, 1000)));
        f->setPosition(p);
        f->setDirection(d);
        return f;
    }
};

TEST_F(Fighters, StraightFliesAtItsSpeed) {
    Fighter* f = spawn(new Fighter_Straight(1.6f, false), vek::vector4(600, 0, 0, 1), vek::vector4(-1, 0, 0));
    for (int n = 1; n <= 100; ++n) {
        run(1);
        ASSERT_NEAR(f->getPosition().x, 600.0f - 1.6f * static_cast<float>(n), 5e-3f) << n;
    }
    EXPECT_EQ(f->getLife(), 5.0f);
    EXPECT_EQ(f->getCredit(), 15.0f);
    EXPECT_EQ(f->getDrawPriority(), 1.1f);
}

TEST_F(Fighters, StraightFollowsTheScrollOnlyWhenAsked) {
    Fighter* a = spawn(new Fighter_Straight(0.0f, true), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    Fighter* b = spawn(new Fighter_Straight(0.0f, false), vek::vector4(0, 100, 0, 1), vek::vector4(-1, 0, 0));
    // Straight2 gets the same false flag as b and yet moves with the scroll: ten frames of -2 take
    // it to -20, while b stays at 0.
    Fighter* c = spawn(new Fighter_Straight2(0.0f, false), vek::vector4(0, 200, 0, 1), vek::vector4(-1, 0, 0));
    scrollStep = vek::vector4(-2, 0, 0, 0);
    run(10);
    EXPECT_NEAR(a->getPosition().x, -20.0f, 1e-4f);
    EXPECT_NEAR(b->getPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(c->getPosition().x, -20.0f, 1e-4f);
}

TEST_F(Fighters, AnotherClassRefusesTheController) {
    // Held in a RefPtr here because the refused setObject leaves no fighter to own the controller.
    RefPtr<IControler> c(new Fighter_Straight(1.0f, false));
    MediumBlock* b = new MediumBlock;
    EXPECT_THROW(c->setObject(b), std::runtime_error);
}

TEST_F(Fighters, RushExitTurnAndDive) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    Fighter* f = spawn(new Fighter_Rush(90.0f, false), vek::vector4(300, 0, 0, 1), vek::vector4(0, 1, 0));
    const int32_t group = f->getGroup();
    // A borrowed pointer, good only while the fighter keeps its controller. Losing a wing releases
    // it, so this must not be read after such a loss.
    Fighter_Rush* rush = static_cast<Fighter_Rush*>(f->getControler().get());
    run(29);
    EXPECT_EQ(rush->getPhase(), Fighter_Rush::EXIT);
    EXPECT_EQ(f->getGroup(), group);
    run(1);
    // Exactly 90 along the launch direction in 30 frames.
    EXPECT_NEAR(f->getPosition().y, 90.0f, 1e-3f);
    EXPECT_NEAR(f->getPosition().x, 300.0f, 0.1f);
    EXPECT_EQ(rush->getPhase(), Fighter_Rush::TURN);
    // The fighter shares its launch group through the exit and takes a new one as the turn starts;
    // its parts have to change with it.
    EXPECT_NE(f->getGroup(), group);
    EXPECT_EQ(f->getPart(0)->getGroup(), f->getGroup());
    run(39);
    EXPECT_EQ(rush->getPhase(), Fighter_Rush::TURN);
    run(1);
    EXPECT_EQ(rush->getPhase(), Fighter_Rush::DIVE);
    // Turned toward the player below and to the left.
    EXPECT_LT(f->getDirection().x, 0.0f);
    EXPECT_LT(f->getDirection().y, 0.0f);
    // The dive gains 0.1 a frame up to the cap of 20.
    run(1);
    EXPECT_NEAR(f->getVel().length(), 0.1f, 1e-4f);
    float last = 0.0f;
    for (int i = 0; i < 400 && !f->isDead(); ++i) {
        run(1);
        // The dive can end within these 400 frames, so the speed is read only while the fighter
        // lives and otherwise keeps its last value.
        if (!f->isDead()) last = f->getVel().length();
        ASSERT_LE(last, 20.0f + 1e-3f);
    }
}

TEST_F(Fighters, RushWithNoPlayerAimsAtTheDefaultTarget) {
    game.defaultTarget = vek::vector4(-500, 0, 0, 1);
    Fighter* f = spawn(new Fighter_Rush(90.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(0, 1, 0));
    // 30 frames of exit and 40 of turning, so the heading is checked just as the dive begins.
    run(70);
    EXPECT_LT(f->getDirection().x, -0.5f);
}

TEST_F(Fighters, ExitStepsNeverDivideByZero) {
    EXPECT_EQ(exitFrames(90.0f), 30);
    // A third of the length with the fraction dropped: 100 / 3 gives 33. For a length of 2 that
    // would be 0, so the result is held at 1 and the whole exit is made in one frame.
    EXPECT_EQ(exitFrames(100.0f), 33);
    EXPECT_EQ(exitFrames(200.0f), 66);
    EXPECT_EQ(exitFrames(2.0f), 1);
    Fighter* f = spawn(new Fighter_Rush(2.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(0, 1, 0));
    run(1);
    EXPECT_NEAR(f->getPosition().y, 2.0f, 1e-5f);
}

TEST_F(Fighters, LosingAWingReleasesTheProgramAndRolls) {
    Fighter* f = spawn(new Fighter_Straight(1.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    scrollAccel = vek::vector4(0, -0.01f, 0, 0);
    game.messenger()->damage(nullptr, f->getPart(1), 5.0f, nullptr);
    run(1);  // the wing dies
    EXPECT_NE(f->getControler().get(), nullptr);
    // Read after the wing has died but before the fighter notices, so the next frame's change in y
    // is a single scrollAccel of -0.01.
    const vek::vector4 v = f->getVel();
    run(1);  // the fighter sees it
    EXPECT_EQ(f->getControler().get(), nullptr);
    EXPECT_EQ(f->getPart(1), nullptr);
    EXPECT_NEAR(f->getRoll(), -0.1f, 1e-6f);
    EXPECT_NEAR(f->getVel().y, v.y - 0.01f, 1e-6f);
    run(1);
    EXPECT_NEAR(f->getRoll(), -0.2f, 1e-6f);
    run(40);
    // The roll grows by 0.1 a frame and would stand at -4.2 after these 42 frames, so the exact -3
    // shows that it is clamped.
    EXPECT_EQ(f->getRoll(), -3.0f);
}

TEST_F(Fighters, LosingBothWingsDriftsWithoutRoll) {
    Fighter* f = spawn(new Fighter_Straight(1.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    game.messenger()->damage(nullptr, f->getPart(0), 5.0f, nullptr);
    // Both wings go in the same frame, so the fighter never sees itself with only one, and the
    // roll stays at 0.
    game.messenger()->damage(nullptr, f->getPart(1), 5.0f, nullptr);
    const vek::vector4 d = f->getDirection();
    run(3);
    EXPECT_EQ(f->getControler().get(), nullptr);
    EXPECT_EQ(f->getRoll(), 0.0f);
    EXPECT_NEAR(f->getDirection().x, d.x, 1e-6f);
    EXPECT_NEAR(f->getDirection().y, d.y, 1e-6f);
}

TEST_F(Fighters, RammingThePlayerHurtsHimAndCreditsHim) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, 0, 0, 1));
    Fighter* f = spawn(new Fighter_Straight(0.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    collide(p, f, vek::vector4(1, 0, 0));
    EXPECT_LE(runUntilDead(f, 3), 2);
    EXPECT_TRUE(f->isDestroyed());
    // The charge equals the fighter's own credit of 15, paid even though it died by ramming.
    EXPECT_EQ(p->charge, 15.0f);
    EXPECT_EQ(played("explosion2"), 1);
    // A wing ramming a solid enemy deals it 2.
    test::CountingEnemy* e = new test::CountingEnemy;
    e->setBox(test::cube(5));
    e->setLife(10.0f);
    Fighter* g = spawn(new Fighter_Straight(0.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    collide(e, g->getPart(0), vek::vector4(1, 0, 0));
    run(2);
    EXPECT_EQ(e->getLife(), 8.0f);
    // After two frames the fighter may already have cleared its pointer to the wing, so null
    // counts as lost too.
    EXPECT_TRUE(g->getPart(0) == nullptr || g->getPart(0)->isDestroyed());
    EXPECT_EQ(played("explosion2"), 1);  // not for a wing
    // A destroy with no sender credits nothing.
    const float charge = p->charge;
    Fighter* h = spawn(new Fighter_Straight(0.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    // Unlike the kill further down, destroy sets isDestroyed and plays the explosion even with a
    // null sender; the sender matters only for the credit.
    game.messenger()->destroy(nullptr, h, 0);
    run(1);
    EXPECT_TRUE(h->isDestroyed());
    EXPECT_EQ(p->charge, charge);
    EXPECT_EQ(played("explosion2"), 2);
    // A fighter removed silently plays nothing.
    Fighter* k = spawn(new Fighter_Straight(0.0f, false), vek::vector4(0, 0, 0, 1), vek::vector4(-1, 0, 0));
    run(1);
    game.messenger()->kill(nullptr, k);
    EXPECT_LE(runUntilDead(k, 3), 2);
    EXPECT_FALSE(k->isDestroyed());
    EXPECT_EQ(played("explosion2"), 2);
}

} // namespace
