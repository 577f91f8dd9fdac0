/*
 * Checks the two armoured ships, Turtle and FloatingTurret, by running a fake Game frame by frame
 * and reading their state between runs. A test places a ship, perhaps a player for the forts to
 * aim at, sends messages such as destroy, damage or accel, and then runs frames so that these take
 * effect. The forts are followed through their cycle of countdown, aim, charge and fire, and the
 * frame counts in the tests are tied to the lengths of those phases. The controller tests compare
 * a ship's position with the distance and time its controller was given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/armor.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

// Degrees from -180 to 180, so the difference of two results is a turn only while neither crosses
// the 180-degree line.
float angleOf(const vek::vector4& v) { return std::atan2(v.y, v.x) * 180.0f / 3.14159265f; }

int countLasers(test::BenchGame& g) {
    int n = 0;
    // A dead object can still be in the list for a frame, so it has to be left out of the count.
    for (GameObject* o : g.getObjects())
        if (dynamic_cast<Laser*>(o) && !o->isDead()) ++n;
    return n;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own Game and with the
// recorders of Bench emptied.
struct Turtles : ::testing::Test, Bench {
    Turtle* spawn(IControler* c = nullptr) {
        Turtle* t = new Turtle(RefPtr<IControler>(c));
        // At the origin, the world positions of the pieces and forts are simply their offsets from
        // the ship.
        t->setPosition(vek::vector4(0, 0, 0, 1));
        return t;
    }
    // The messenger wants the sender first; here it comes last so that it can default to null.
    void destroy(GameObject* o, GameObject* from = nullptr) { game.messenger()->destroy(from, o, 0); }
    // The fort's aim in world space.
    static vek::vector4 aimOf(ArmorShip::Fort* f) { return transformDirection(f->getParentMatrix(), f->getDirection()); }
};

TEST_F(Turtles, BuildsFourteenPiecesAndFourFortsInOneNewGroup) {
    const int64_t before = game.draws;
    Turtle* t = spawn();
    // Building a Turtle must take no random numbers, while a FloatingTurret takes three.
    EXPECT_EQ(game.draws, before);
    run(1);
    ASSERT_NE(t->getCore(), nullptr);
    EXPECT_EQ(t->getCore()->getLife(), 40.0f);
    EXPECT_EQ(t->getCore()->getCredit(), 150.0f);
    // Pieces 0 to 3 are the coloured corners, with 40 life and a fort each; 4 to 13 are plain ones
    // with 20. Index 14 is past the end and gives null.
    for (int i = 0; i < 14; ++i) {
        ArmorShip::Parts* p = t->getPiece(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->getLife(), i < 4 ? 40.0f : 20.0f) << i;
        EXPECT_EQ(p->getGroup(), t->getGroup()) << i;
        EXPECT_EQ(i < 4, dynamic_cast<Turtle::ColoredParts*>(p) != nullptr) << i;
    }
    EXPECT_EQ(t->getPiece(14), nullptr);
    EXPECT_EQ(t->getCore()->getGroup(), t->getGroup());
    EXPECT_NE(t->getGroup(), 0);
    const float bases[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        ArmorShip::Fort* f = t->getFort(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getParent(), t->getPiece(i));
        // The counter loses one a frame: 179 after the first frame means that aiming begins after
        // 180.
        EXPECT_EQ(f->getCounter(), 179);
        // (A unit x heading is nudged by 0.001 in y, on the ship and on the piece.)
        EXPECT_NEAR(f->getPosition().x, 100.0f * bases[i][0], 0.3f);
        EXPECT_NEAR(f->getPosition().y, 80.0f * bases[i][1], 0.3f);
        // The four bases are the diagonals: 45 degrees for fort 0, -45 for fort 1, 135 for fort 2
        // and -135 for fort 3. Later tests place their players by these angles.
        EXPECT_NEAR(f->getBaseDirection().x, bases[i][0] * std::sqrt(0.5f), 1e-6f);
        EXPECT_NEAR(f->getBaseDirection().y, bases[i][1] * std::sqrt(0.5f), 1e-6f);
    }
    // An explosion's push does not move it.
    game.messenger()->accel(nullptr, t, vek::vector4(10, 0, 0, 1));
    // The core is pushed as well, because a part can hand a push on to its ship, as the turret's
    // head does.
    game.messenger()->accel(nullptr, t->getCore(), vek::vector4(10, 0, 0, 1));
    run(3);
    EXPECT_EQ(t->getVel().length(), 0.0f);
    EXPECT_EQ(t->getPosition().x, 0.0f);
}

TEST_F(Turtles, FortTurnsInsideItsConeChargesNinetyFramesAndFires) {
    Turtle* t = spawn();
    ArmorShip::Fort* f = t->getFort(0);
    // 15 degrees left of the fort's 45-degree base.
    const vek::vector4 fp(100, 80, 0, 1);
    // The angle is measured from the fort at (100, 80), not from the ship's centre, which puts the
    // player near (350, 513).
    addPlayer(fp + vek::vector4(std::cos(60 * 3.14159265f / 180), std::sin(60 * 3.14159265f / 180), 0, 0) * 500.0f);
    run(180);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::AIM);
    const float a0 = angleOf(aimOf(f));
    EXPECT_NEAR(a0, 45.0f, 0.2f);
    run(10);
    // 4 degrees in ten frames is a turn of 0.4 degrees a frame.
    EXPECT_NEAR(angleOf(aimOf(f)) - a0, 4.0f, 1e-2f);
    int frames = 10;
    // The limit of 100 keeps a fort that never leaves AIM from hanging the test.
    while (f->getState() == ArmorShip::Fort::AIM && frames < 100) {
        run(1);
        ++frames;
    }
    // 15 degrees at 0.4 a frame is 37.5 steps: after 37 frames the fort has turned 14.8 degrees,
    // and the rest is less than one step. Hence also the tolerance of 0.4 below.
    EXPECT_EQ(frames, 37);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::CHARGE);
    EXPECT_NEAR(angleOf(aimOf(f)), 60.0f, 0.4f);
    run(89);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::CHARGE);
    // No laser exists while charging, nor yet when the state turns to FIRE; the frame after that
    // creates it.
    EXPECT_EQ(f->getLaser(), nullptr);
    run(1);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::FIRE);
    EXPECT_NEAR(f->getLineAlpha(), 1.0f, 1e-6f);
    run(1);
    Laser* l = f->getLaser();
    ASSERT_NE(l, nullptr);
    // Owner and parent differ: the corner piece owns the laser, but it hangs on the fort.
    EXPECT_EQ(l->getOwner(), t->getPiece(0));
    EXPECT_EQ(l->getParent(), f);
    EXPECT_EQ(l->radius, 30.0f);
    EXPECT_EQ(l->damage, 1.0f);
    EXPECT_EQ(l->growth, 20.0f);
    // The firing frame also starts the next countdown, at 150 instead of the first 180. After 90
    // more frames it stands at 60, where the laser is told to finish.
    EXPECT_EQ(f->getCounter(), 150);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::COUNTDOWN);
    // It fades when the countdown passes 60.
    run(90);
    EXPECT_TRUE(l->finished);
    EXPECT_EQ(f->getLineAlpha(), 0.0f);
}

TEST_F(Turtles, FortOutsideItsConeNeitherTurnsNorFires) {
    Turtle* t = spawn();
    ArmorShip::Fort* f = t->getFort(0);
    // Seen from fort 0 the player is at about -136 degrees, nearly opposite its base of 45. Seen
    // from fort 3 it is at about -133, within 2 degrees of that fort's base.
    addPlayer(vek::vector4(-400, -400, 0, 1));
    bool otherFired = false;
    for (int i = 0; i < 600; ++i) {
        run(1);
        // The result is latched, since a laser seen during the run may be gone by its end.
        otherFired = otherFired || t->getFort(3)->getLaser();
    }
    EXPECT_EQ(f->getState(), ArmorShip::Fort::AIM);
    EXPECT_NEAR(angleOf(aimOf(f)), 45.0f, 0.2f);
    EXPECT_EQ(f->getLaser(), nullptr);
    // The fort whose cone holds the player does fire.
    EXPECT_TRUE(otherFired);
}

TEST_F(Turtles, FortWhoseLaserLivesDoesNotFireASecond) {
    Turtle* t = spawn();
    ArmorShip::Fort* f = t->getFort(1);
    // Exactly on fort 1's base of -45 degrees, so hardly any time goes into turning.
    addPlayer(vek::vector4(100, -80, 0, 1) + vek::vector4(400, -400, 0, 0));
    int frames = 0;
    while (!f->getLaser() && frames < 400) {
        run(1);
        ++frames;
    }
    Laser* l = f->getLaser();
    ASSERT_NE(l, nullptr);
    // Kept alive past its fade: the next fire state comes while it lives.
    while (f->getState() != ArmorShip::Fort::FIRE && frames < 1000) {
        // Reset before each frame, because the fort marks its laser finished once the countdown
        // has passed 60.
        l->finished = false;
        l->fade = 1.0f;
        run(1);
        ++frames;
    }
    ASSERT_EQ(f->getState(), ArmorShip::Fort::FIRE);
    l->finished = false;
    run(1);
    // The fire state is used up without a new laser: the pointer is the same, yet the countdown
    // starts again at 150.
    EXPECT_EQ(f->getLaser(), l);
    EXPECT_EQ(f->getCounter(), 150);
    EXPECT_EQ(f->getState(), ArmorShip::Fort::COUNTDOWN);
    EXPECT_EQ(countLasers(game), 1);
}

TEST_F(Turtles, CoreDeathGlowsOrangeForHundredFramesThenTheShipGoesWithABigImpact) {
    Turtle* t = spawn();
    run(1);
    // Effects are compared as differences from here, so earlier ones do not matter.
    const seam::EffectCounts before = seam::effectCounts();
    destroy(t->getCore());
    run(2);
    EXPECT_EQ(t->getCore(), nullptr);
    EXPECT_EQ(seam::effectCounts().smallImpacts, before.smallImpacts + 1);
    EXPECT_EQ(t->getDyingCount(), 1);
    run(49);
    // Halfway through the hundred frames; piece 5 stands for the armour's colour at that count.
    EXPECT_EQ(t->getDyingCount(), 50);
    EXPECT_NEAR(t->getPiece(5)->getEmissionColor().x, 0.6f, 1e-5f);
    EXPECT_NEAR(t->getPiece(5)->getEmissionColor().y, 0.25f, 1e-5f);
    EXPECT_FALSE(t->isDead());
    run(49);
    // The count is 99 here, one frame short of the end.
    EXPECT_FALSE(t->isDestroyed());
    run(1);
    EXPECT_TRUE(t->isDestroyed());
    EXPECT_EQ(seam::effectCounts().bigImpacts, before.bigImpacts + 1);
    // The pieces follow their destroyed parent (in its frame: the next one
    // disposes them).
    EXPECT_TRUE(t->getPiece(4)->isDestroyed());
}

TEST_F(Turtles, LosingTheFourCornersRemovesBurnersAndFortsButNotTheShip) {
    Turtle* t = spawn();
    run(1);
    for (int i = 0; i < 4; ++i) destroy(t->getPiece(i));
    run(3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->getPiece(i), nullptr);
        EXPECT_EQ(t->getFort(i), nullptr);
    }
    EXPECT_FALSE(t->isDead());
    EXPECT_NE(t->getCore(), nullptr);
    // Three times the hundred frames that a dying ship lasts, so one that had begun to die would
    // be gone by now.
    run(300);
    EXPECT_FALSE(t->isDead());
}

TEST_F(Turtles, BeamsNeverHurtArmourOtherDamageDoes) {
    test::TestPlayer* p = addPlayer(vek::vector4(500, 500, 0, 1));
    Turtle* t = spawn();
    GLaser* g = new GLaser(p);
    Ray* r = new Ray(p, vek::vector4(400, 400, 0, 1), vek::vector4(0, 0, 0, 0), nullptr);
    Laser* l = new Laser(p);
    test::CountingEnemy* shot = new test::CountingEnemy;
    // The player sends each hit, and only the source differs. Each case has its own piece, 4 to 8,
    // with 20 life: a hit of 5 that counts leaves 15.
    struct Case {
        const char* name;
        GameObject* source;
        float life;
    } cases[] = {{"Laser", l, 20.0f}, {"GLaser", g, 20.0f}, {"Ray", r, 20.0f}, {"shot", shot, 15.0f},
                 {"explosion", nullptr, 15.0f}};
    // All sent at once: the beams need not outlive the frame.
    for (int i = 0; i < 5; ++i) game.messenger()->damage(p, t->getPiece(4 + i), 5.0f, cases[i].source);
    run(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t->getPiece(4 + i)->getLife(), cases[i].life) << cases[i].name;
}

TEST_F(Turtles, SlidingEases450In300FramesWithHalfTheScroll) {
    Turtle* t = spawn(new Turtle_Sliding(true));
    run(300);
    EXPECT_NEAR(t->getDirection().y, 1.0f, 1e-5f);
    EXPECT_NEAR(t->getPosition().x, -450.0f + 300 * 0.5f * scrollStep.x, 2e-3f);
    // The slide is over by now, so these ten frames may add only their half share of the scroll.
    run(10);
    EXPECT_NEAR(t->getPosition().x, -450.0f + 310 * 0.5f * scrollStep.x, 2e-3f);
}

TEST_F(Turtles, WaitMovesItsDistanceAlongItsHeadingIn240Frames) {
    Turtle* t = new Turtle(RefPtr<IControler>(new Turtle_Wait(300.0f, false)));
    t->setPosition(vek::vector4(0, 0, 0, 1));
    // The heading is set before the first frame, so the whole distance of 300 is covered
    // downwards.
    t->setDirection(vek::vector4(0, -1, 0));
    run(240);
    EXPECT_NEAR(t->getPosition().y, -300.0f, 2e-3f);
    // Ten more frames show that it stops there instead of drifting on.
    run(10);
    EXPECT_NEAR(t->getPosition().y, -300.0f, 2e-3f);
}

// Derives from Turtles only for its helpers; the Turtles tests are not run again for it.
struct Turrets : Turtles {
    FloatingTurret* spawnTurret(IControler* c = nullptr) {
        FloatingTurret* f = new FloatingTurret(RefPtr<IControler>(c));
        f->setPosition(vek::vector4(0, 0, 0, 1));
        return f;
    }
};

TEST_F(Turrets, BuildsHeadGunsRingAndAFortThatAlwaysTurnsToThePlayer) {
    const int64_t before = game.draws;
    FloatingTurret* f = spawnTurret();
    EXPECT_EQ(game.draws, before + 3);
    ASSERT_NE(f->getHead(), nullptr);
    EXPECT_EQ(f->getHead()->getLife(), 20.0f);
    EXPECT_EQ(f->getHead()->getCredit(), 50.0f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f->getGun(i)->getParent(), f->getHead());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f->getRingPiece(i)->getParent(), f->getRing());
        EXPECT_EQ(f->getRingPiece(i)->getGroup(), f->getGroup());
    }
    EXPECT_EQ(f->getFort()->getGroup(), f->getGroup());
    // 180 degrees to either side leaves no direction outside the cone.
    EXPECT_EQ(f->getFort()->getCone(), 180.0f);
    // The player right behind it: the fort turns all the way.
    addPlayer(vek::vector4(-300, 1, 0, 1));
    run(120);
    EXPECT_EQ(f->getFort()->getState(), ArmorShip::Fort::AIM);
    // At the 0.4 degrees a frame seen on the Turtle's fort, a half turn takes 450 frames, so 460
    // are enough. With the 120 before, this makes the 580 frames used for the ring's spin below.
    run(460);
    const vek::vector4 aim = aimOf(f->getFort());
    EXPECT_LT(aim.x, -0.99f);
    // The head turns with the aim.
    EXPECT_NEAR(f->getHead()->getDirection().x, f->getFort()->getDirection().x, 1e-2f);
    // The ring's spin eases toward 2 a frame.
    EXPECT_NEAR(f->getRing()->getRotateSpeed(), 2.0f * (1.0f - std::pow(0.995f, 580.0f)), 1e-3f);
}

TEST_F(Turrets, LaserTakesTheFortsGroupAndSparesTheTurret) {
    FloatingTurret* f = spawnTurret();
    addPlayer(vek::vector4(300, 0, 0, 1));
    int frames = 0;
    while (!f->getFort()->getLaser() && frames < 400) {
        run(1);
        ++frames;
    }
    Laser* l = f->getFort()->getLaser();
    ASSERT_NE(l, nullptr);
    // Here the turret itself is the owner, not a piece as on the Turtle.
    EXPECT_EQ(l->getOwner(), f);
    // The laser's group is read one frame after it first appears.
    run(1);
    EXPECT_EQ(l->getGroup(), f->getGroup());
    run(20);
    EXPECT_EQ(f->getHead()->getLife(), 20.0f);
}

TEST_F(Turrets, PushesMoveItByThreeTenthsAlsoThroughTheHead) {
    FloatingTurret* f = spawnTurret();
    run(1);
    game.messenger()->accel(nullptr, f->getHead(), vek::vector4(10, 0, 0, 1));
    // Two frames, so that the push can reach the head and be passed on to the turret: 10 * 0.3 =
    // 3.
    run(2);
    EXPECT_NEAR(f->getVel().x, 3.0f, 1e-5f);
}

TEST_F(Turrets, LosingTheHeadDestroysTheTurret) {
    FloatingTurret* f = spawnTurret();
    run(1);
    destroy(f->getHead());
    // There is no hundred-frame glow as after the loss of a Turtle's core.
    run(2);
    EXPECT_TRUE(f->isDestroyed());
}

TEST_F(Turrets, FallEasesThenSinksAndLeavesTheScreen) {
    FloatingTurret* f = spawnTurret(new FloatingTurret_Fall(vek::vector4(0, 100, 0, 0)));
    run(150);
    EXPECT_NEAR(f->getPosition().y, 100.0f, 1e-3f);
    EXPECT_NEAR(f->getAccel().y, -0.005f, 1e-7f);
    EXPECT_NEAR(f->getDirection().y, -1.0f, 1e-5f);
    run(150);
    EXPECT_EQ(f->getAccel().y, 0.0f);
    // 150 frames at -0.005 each give -0.75, and from then on the speed stays.
    EXPECT_NEAR(f->getVel().y, -0.75f, 1e-3f);
    const int n = runUntilDead(f, 2000);
    EXPECT_TRUE(f->isDead());
    // Leaving the screen makes it dead but not destroyed, which tells removal from a kill.
    EXPECT_FALSE(f->isDestroyed());
    EXPECT_LT(n, 2000);
}

TEST_F(Turrets, WaitRisesTwoHundredAndStays) {
    FloatingTurret* f = spawnTurret(new FloatingTurret_Wait);
    // Far below the visible edge at about -240. It must survive there even after its rise to -800
    // has ended.
    f->setPosition(vek::vector4(0, -1000, 0, 1));
    run(150);
    EXPECT_NEAR(f->getPosition().y, -800.0f, 1e-2f);
    run(100);
    EXPECT_FALSE(f->isDead());
}

} // namespace
