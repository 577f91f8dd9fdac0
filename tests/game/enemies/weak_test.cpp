/*
 * Tests the WeakIterator, a core cube with four guards on two turning layers, first bare and then
 * under its Sliding and Defense controllers. Damage to a guard is passed on to the core, with
 * exceptions for beams and red rays. The controllers move the cube, start a fan that shoots laser
 * bits at fixed frames, and take the cube away again. Bits are found by serial number: a test
 * draws a fresh serial as a mark and later collects those with a higher one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/weak.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

// A fragment stand-in that counts its destructions.
class Shard : public test::CountingEnemy {
public:
    int32_t getType() override { return TYPE_SOLID | TYPE_FRACTION; }
};

struct Weak : ::testing::Test, Bench {
    WeakIterator* spawn(IControler* c, const vek::vector4& at = vek::vector4(0, 0, 0, 1)) {
        WeakIterator* w = new WeakIterator(RefPtr<IControler>(c));
        w->setPosition(at);
        return w;
    }
    // The laser bits made since the serial `after`, oldest first.
    std::vector<LaserBit*> bitsAfter(int32_t after) {
        // Only bits still in the object list are found, so a count taken late can miss those
        // already disposed of.
        std::vector<LaserBit*> out;
        for (GameObject* o : game.getObjects())
            if (LaserBit* b = dynamic_cast<LaserBit*>(o))
                if (b->getSerial() > after) out.push_back(b);
        return out;
    }
    // Returns the first fan found, or null, so the tests also use it to ask whether a fan is
    // running.
    ParallelLaserFan* fan() {
        for (GameObject* o : game.getObjects())
            if (auto* f = dynamic_cast<ParallelLaserFan*>(o)) return f;
        return nullptr;
    }
};

TEST_F(Weak, BuildsWithNineDrawsAndFourGuardsOnTwoLayers) {
    const int64_t before = game.draws;
    WeakIterator* w = spawn(nullptr);
    EXPECT_EQ(game.draws, before + 9);
    EXPECT_EQ(w->getLife(), 50.0f);
    EXPECT_EQ(w->getCredit(), 200.0f);
    EXPECT_EQ(w->getRotateSpeed(), 0.3f);
    EXPECT_NEAR(w->getAxis().x, std::sqrt(1.0f / 3.0f), 1e-6f);
    EXPECT_EQ(w->getLayerA()->getRotateSpeed(), 0.5f);
    EXPECT_EQ(w->getLayerB()->getRotateSpeed(), 0.7f);
    EXPECT_NEAR(w->getLayerB()->getAxis().z, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(w->getLayerB()->getParent(), w->getLayerA());
    // Guards 0 and 1 ride on layer A, 2 and 3 on layer B. B hangs under A, so its guards carry A's
    // turn on top of their own.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(w->getGuard(i), nullptr);
        EXPECT_EQ(w->getGuard(i)->getLife(), 9999.0f);
        EXPECT_EQ(w->getGuard(i)->getGroup(), w->getGroup());
        EXPECT_EQ(w->getGuard(i)->getParent(),
                  i < 2 ? static_cast<GameObject*>(w->getLayerA()) : static_cast<GameObject*>(w->getLayerB()));
    }
    w->setGroup(77);
    EXPECT_EQ(w->getGuard(3)->getGroup(), 77);
    // Layer A sits on the cube but turns on its own.
    w->setPosition(vek::vector4(30, 40, 0, 1));
    // Two frames at 0.5 degrees give the turn of 1.0 checked below.
    run(2);
    EXPECT_EQ(w->getLayerA()->getRelativePosition().x, 30.0f);
    EXPECT_NEAR(w->getLayerA()->getRotate(), 1.0f, 1e-6f);
    w->reverseRotation();
    EXPECT_EQ(w->getLayerA()->getRotateSpeed(), -0.5f);
    EXPECT_EQ(w->getLayerB()->getRotateSpeed(), -0.7f);
}

TEST_F(Weak, SlidingFanShootsEightBitsEveryFifteenFramesFromFrame280) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    WeakIterator* w = spawn(new WeakIterator_Sliding(false), vek::vector4(-700, 100, 0, 1));
    const int32_t mark = Object::newSerial();
    run(279);
    EXPECT_EQ(fan(), nullptr);
    run(1);
    ParallelLaserFan* f = fan();
    ASSERT_NE(f, nullptr);
    std::vector<int> shotFrames;
    size_t seen = 0;
    // Frame 280 has already run, so the first pass only looks. The eight shots end at 280 + 7 * 15
    // = 385, and the loop goes on to 420 to show that no ninth follows.
    for (int n = 280; n <= 420; ++n) {
        if (n > 280) run(1);
        const size_t now = bitsAfter(mark).size();
        if (now != seen) shotFrames.push_back(n);
        seen = now;
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{280, 295, 310, 325, 340, 355, 370, 385}));
    std::vector<LaserBit*> bits = bitsAfter(mark);
    ASSERT_EQ(bits.size(), 8u);
    // Offsets 360, 270, ... -270 along the side step.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(bits[k]->travel, 40);
        EXPECT_EQ(bits[k]->getOwner(), w);
    }
    // Neighbours are 90 apart, and the first and last bit 7 * 90 = 630.
    const vek::vector4 step = bits[0]->destination - bits[1]->destination;
    EXPECT_NEAR(step.length(), 90.0f, 1e-3f);
    EXPECT_NEAR((bits[0]->destination - bits[7]->destination).length(), 630.0f, 1e-2f);
    // The fan is gone after its last shot.
    EXPECT_EQ(fan(), nullptr);
    // It is in place, then slides out 400 up and is removed.
    EXPECT_NEAR(w->getPosition().x, 0.0f, 1e-2f);
    EXPECT_NEAR(w->getPosition().y, 0.0f, 1e-2f);
    // The way out takes frames 421 to 840. The cube is then dead but not destroyed: it has left
    // and was not shot down.
    run(419);
    EXPECT_FALSE(w->isDead());
    run(1);
    EXPECT_NEAR(w->getPosition().y, 400.0f, 1e-2f);
    EXPECT_TRUE(w->isDead());
    EXPECT_FALSE(w->isDestroyed());
}

TEST_F(Weak, FanAimsAcrossThePlayersLine) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    WeakIterator* w = spawn(nullptr);
    run(1);
    auto* f = new WeakIterator_Sliding::ShootPararelLaser(w, vek::vector4(0, -300, 0, 1), false);
    EXPECT_NEAR(f->getAimDirection().y, -1.0f, 1e-6f);
    // The base point lies 50 behind the cube as seen along the aim, 350 from the target at y =
    // -300.
    EXPECT_NEAR(f->getBasePoint().y, 50.0f, 1e-4f);
    // -90 degrees from straight down is toward -x.
    EXPECT_NEAR(f->getSideStep().x, -1.0f, 1e-6f);
    // With the last argument true the side step points the other way, so the fan is swept from the
    // opposite side.
    auto* g = new WeakIterator_Sliding::ShootPararelLaser(w, vek::vector4(0, -300, 0, 1), true);
    EXPECT_NEAR(g->getSideStep().x, 1.0f, 1e-6f);
}

TEST_F(Weak, FanWhoseOwnerDiesStopsShooting) {
    WeakIterator* w = spawn(nullptr);
    run(1);
    const int32_t mark = Object::newSerial();
    // This fan shoots four bits in its full course, so after 20 frames two are out and two are
    // still due when the owner is killed.
    new WeakIterator_Defense::ShootPararelLaser(w, vek::vector4(0, -300, 0, 1));
    run(20);
    EXPECT_EQ(bitsAfter(mark).size(), 2u);
    game.messenger()->kill(nullptr, w);
    run(60);
    EXPECT_EQ(fan(), nullptr);
    // The bits of a dead owner go too; none was added.
    for (LaserBit* b : bitsAfter(mark)) EXPECT_TRUE(b->isDead());
}

TEST_F(Weak, GuardsPassNinetyPercentToTheCoreCreditedToTheAttacker) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    WeakIterator* w = spawn(nullptr);
    test::CountingEnemy* shot = new test::CountingEnemy;
    run(1);
    // Nine tenths of 10 reach the core, 50 - 9 = 41, while the guard's own life stays as it was.
    // The second frame is there because the guard has to hand the damage on.
    game.messenger()->damage(p, w->getGuard(0), 10.0f, shot);
    run(2);
    EXPECT_EQ(w->getGuard(0)->getLife(), 9999.0f);
    EXPECT_NEAR(w->getLife(), 41.0f, 1e-5f);
    // 0.9 * 50 = 45 is more than the 41 left, so the core dies and its 200 go to the player,
    // though the hit landed on a guard.
    game.messenger()->damage(p, w->getGuard(2), 50.0f, shot);
    run(2);
    EXPECT_TRUE(w->isDestroyed());
    EXPECT_EQ(p->getCharge(), 200.0f);
}

TEST_F(Weak, BeamsDoNotHurtTheCoreOrPassThroughGuards) {
    test::TestPlayer* p = addPlayer(vek::vector4(500, -300, 0, 1));
    WeakIterator* w = spawn(nullptr);
    GLaser* g = new GLaser(p);
    Ray* r = new Ray(p, vek::vector4(400, 400, 0, 1), vek::vector4(0, 0, 0, 0), nullptr);
    // Beams placed where their own casts hit nothing.
    Laser* l = new Laser(p);
    l->setPosition(vek::vector4(0, 900, 0, 1));
    game.messenger()->damage(p, w, 5.0f, g);
    game.messenger()->damage(p, w, 5.0f, r);
    GameObject* beams[3] = {g, r, l};
    // Each guard gets a different kind of beam. If one leaked through, the core would lose 4.5 and
    // the exact check for 50 would fail.
    for (int i = 0; i < 3; ++i) game.messenger()->damage(p, w->getGuard(i), 5.0f, beams[i]);
    run(3);
    EXPECT_EQ(w->getLife(), 50.0f);
    // The enemies' own laser does hurt the core.
    test::CountingEnemy* e = new test::CountingEnemy;
    Laser* l2 = new Laser(e);
    l2->setPosition(vek::vector4(0, 900, 0, 1));
    // A direct hit on the core counts in full, 50 - 5 = 45; the nine tenths apply to hits taken by
    // a guard.
    game.messenger()->damage(e, w, 5.0f, l2);
    run(1);
    EXPECT_EQ(w->getLife(), 45.0f);
}

TEST_F(Weak, BlocksTouchingAGuardTake04AndFragmentsTouchingTheCoreVanish) {
    WeakIterator* w = spawn(nullptr);
    MediumBlock* m = new MediumBlock;
    m->setPosition(vek::vector4(300, 300, 0, 1));
    LargeBlock* big = new LargeBlock;
    big->setPosition(vek::vector4(-300, 300, 0, 1));
    Shard* s = new Shard;
    s->setBox(test::cube(2));
    run(1);
    const float ml = m->getLife(), bl = big->getLife();
    collide(m, w->getGuard(0), vek::vector4(0, 1, 0));
    collide(big, w->getGuard(1), vek::vector4(0, 1, 0));
    collide(s, w, vek::vector4(0, 1, 0));
    // Stops as soon as the shard is dead, because it can be read only until it is disposed of. The
    // later run(2 - n) brings the total to two frames, which the block damage is checked against.
    const int n = runUntilDead(s, 2);
    EXPECT_EQ(s->destroys, 1);
    // No destroyer is named, so nobody is credited for the fragment.
    EXPECT_EQ(s->lastDestroyer, nullptr);
    run(2 - n);
    EXPECT_NEAR(m->getLife(), ml - 0.4f, 1e-5f);
    EXPECT_NEAR(big->getLife(), bl - 0.4f, 1e-5f);
}

TEST_F(Weak, DefenseSwallowsRedRaysForTenEachCreditedToTheDeflector) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    WeakIterator* w = spawn(new WeakIterator_Defense);
    run(1);
    RedRay* a = new RedRay(nullptr);
    a->setPosition(vek::vector4(200, 200, 0, 1));
    RedRay* b = new RedRay(nullptr);
    b->setPosition(vek::vector4(-200, 200, 0, 1));
    run(1);
    collide(a, w->getGuard(1), vek::vector4(0, 1, 0));
    // A dead object is disposed a frame later: read it in its last frame.
    int n = runUntilDead(a, 3);
    EXPECT_TRUE(a->isDestroyed());
    // A ray swallowed by a guard costs the core the full 10, 50 to 40, without the guards' nine
    // tenths.
    run(3 - n);
    EXPECT_EQ(w->getLife(), 40.0f);
    // Pre-damaged to 10: the deflected ray finishes it and the deflector gets the value.
    game.messenger()->damage(nullptr, w, 30.0f, nullptr);
    // The push makes the player the ray's pusher, which must be in place before the ray touches
    // the core; the credit is found through it.
    game.messenger()->accel(p, b, vek::vector4(0.1f, 0, 0, 1));
    run(2);
    ASSERT_EQ(b->getPusher(), p);
    collide(b, w, vek::vector4(0, 1, 0));
    n = runUntilDead(b, 3);
    EXPECT_TRUE(b->isDestroyed());
    // The cube's death is waited for within what remains of the same three frames, and both
    // objects are read before they are disposed of.
    n += runUntilDead(w, 3 - n);
    EXPECT_TRUE(w->isDestroyed());
    run(3 - n);
    EXPECT_EQ(p->getCharge(), 200.0f);
}

TEST_F(Weak, DefenseComesHoldsFiresFourAndGoesBack) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    WeakIterator* w = spawn(new WeakIterator_Defense, vek::vector4(0, 400, 0, 1));
    w->setDirection(vek::vector4(0, -1, 0));
    auto* c = static_cast<WeakIterator_Defense*>(w->getControler().get());
    const int32_t mark = Object::newSerial();
    // The cube comes down 500 in 180 frames, from 400 to -100, and holds there. The fan starts at
    // frame 280, a hundred frames into the hold.
    run(180);
    EXPECT_NEAR(w->getPosition().y, -100.0f, 1e-2f);
    EXPECT_EQ(c->getPhase(), WeakIterator_Defense::HOLD);
    run(99);
    EXPECT_EQ(fan(), nullptr);
    run(1);
    EXPECT_NE(fan(), nullptr);
    run(60);
    std::vector<LaserBit*> bits = bitsAfter(mark);
    ASSERT_EQ(bits.size(), 4u);
    // Four bits leave three gaps of 180, twice the spacing of the sliding fan.
    EXPECT_NEAR((bits[0]->destination - bits[3]->destination).length(), 540.0f, 1e-2f);
    // Frame 480 starts the retreat. The same 500 is covered back up in 240 frames, and the cube is
    // removed at frame 720.
    run(140);
    EXPECT_EQ(c->getPhase(), WeakIterator_Defense::RETREAT);
    run(239);
    EXPECT_FALSE(w->isDead());
    run(1);
    EXPECT_NEAR(w->getPosition().y, 400.0f, 1e-2f);
    EXPECT_TRUE(w->isDead());
}

TEST_F(Weak, DestroyedCubeTakesGuardsAndLayersWithAMediumImpact) {
    WeakIterator* w = spawn(nullptr);
    run(1);
    // The effect counter may already hold earlier impacts, so only the difference is checked.
    const int64_t medium = seam::effectCounts().mediumImpacts;
    // These pointers are fetched beforehand because the cube's layer getters return null in the
    // very frame it is destroyed, while the objects can still be read.
    WeakIterator::Guard* g = w->getGuard(3);
    RotLayer* a = w->getLayerA();
    ChildRotLayer* b = w->getLayerB();
    game.messenger()->destroy(nullptr, w, 0);
    run(1);
    EXPECT_TRUE(w->isDestroyed());
    EXPECT_EQ(seam::effectCounts().mediumImpacts, medium + 1);
    EXPECT_TRUE(a->isDead());
    EXPECT_TRUE(b->isDead());
    // The guard counts as destroyed along with the cube; for the layers only being dead is
    // checked.
    EXPECT_TRUE(g->isDestroyed());
    EXPECT_EQ(w->getLayerA(), nullptr);
    EXPECT_EQ(w->getLayerB(), nullptr);
}

} // namespace
