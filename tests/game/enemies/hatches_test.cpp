/*
 * Checks when hatches open, launch and close, where their launches start, and how hatches take
 * damage and go. Hatches hang on a turned layer, so most positions are compared in the layer's
 * coordinates and only some in the world's. A program object passed to the hatch decides the
 * timing, and frame numbers count from 1. Launches are found by watching the number of live
 * objects grow from one frame to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/bolt.h"
#include "game/enemies/fighter.h"
#include "game/enemies/hatches.h"
#include "game/enemies/mines.h"
#include "game/enemies/shell.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/launch.h"

using namespace strivalon;
using test::near;

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

struct Hatches : ::testing::Test, test::LaunchBench {
    // A small hatch at (200, 0, 0) of the turned layer, facing +y there: its
    // centre is (200, 25, 0) in the layer.
    template <class H = SmallHatch>
    H* mount(IControler* c) {
        // The program is wrapped in a counted reference that the hatch takes over. A null program
        // is allowed and gives a hatch that does nothing by itself.
        H* h = new H(RefPtr<IControler>(c));
        h->setParent(layer);
        h->setPosition(vek::vector4(200, 0, 0, 1));
        return h;
    }
    const vek::vector4 centre{200, 25, 0, 1};
};

// With a delay of 50 the hatch opens at 300, launches at 350 and closes at 411. Each cycle comes
// 301 frames after the last, so the third close would fall at 1013, past the end of the run.
TEST_F(Hatches, RushFighterCycleUnderATurnedLayer) {
    SmallHatch* h = mount(new Hatch_GenRushFighter(false, 50));
    std::vector<int> opened, closed, launched;
    Fighter* first = nullptr;
    int32_t firstGroupAtClose = 0;
    bool wasOpen = false;
    size_t fighters = 0;
    for (int f = 1; f <= 1000; ++f) {
        run(1);
        if (h->isOpen() != wasOpen) (h->isOpen() ? opened : closed).push_back(f);
        wasOpen = h->isOpen();
        const std::vector<Fighter*> now = all<Fighter>();
        // A rise in the number of fighters marks a launch, and the newest is taken from the back
        // of the list.
        if (now.size() > fighters) {
            launched.push_back(f);
            if (!first) {
                first = now.back();
                EXPECT_EQ(first->getParent(), layer);
                EXPECT_EQ(first->getGroup(), h->getGroup());
                // It has made the first step of its 90-unit exit along the hatch's heading.
                const float step = 90.0f * std::sin(3.0f * degToRad);
                // (A heading of exactly +y is drawn nudged by 0.001 in x: 0.025 on the centre.)
                EXPECT_TRUE(near(first->getRelativePosition(), vek::vector4(200, 25 + step, 0, 1), 0.03f));
                EXPECT_TRUE(near(first->getDirection(), vek::vector4(0, 1, 0, 0), 1e-5f));
                EXPECT_TRUE(near(first->getPosition(),
                                 vek::matrix44::transform(layer->getMatrix(), vek::vector4(200, 25 + step, 0, 1)),
                                 0.03f));
            }
        }
        fighters = now.size();
        // The 30-frame exit counts its launch frame.
        if (first && f == 350 + 28) {
            // While the exit lasts the fighter shares the hatch's group; it changes group in the
            // frame that completes the exit.
            EXPECT_EQ(first->getGroup(), h->getGroup());
        }
        if (first && f == 350 + 29) {
            EXPECT_NE(first->getGroup(), h->getGroup());
            EXPECT_TRUE(near(first->getRelativePosition(), vek::vector4(200, 115, 0, 1), 0.03f));
        }
        // The group is kept as a number, so the check after the loop does not touch a fighter that
        // may be gone by then.
        if (first && f == 350 + 61) firstGroupAtClose = first->getGroup();
    }
    EXPECT_EQ(launched, (std::vector<int>{350, 651, 952}));
    EXPECT_EQ(played("se023"), 3);
    EXPECT_EQ(opened, (std::vector<int>{300, 601, 902}));
    EXPECT_EQ(closed, (std::vector<int>{411, 712}));
    // The exit is over by the close: the fighter flies in a group of its own.
    EXPECT_NE(firstGroupAtClose, 0);
    EXPECT_NE(firstGroupAtClose, h->getGroup());
}

// A stage's programs on the family interfaces: a hatch program that launches
// by the hatch's launch rule, and a fighter program that mirrors every
// direction it gives through its family's setDirection.
class MirroredFighter : public Fighter_Controler {
public:
    // The call goes through the override below, so the direction given as (0.6, 0.8) arrives as
    // (0.6, -0.8).
    void onConstruct(ConstructMessage*) override { setDirection(vek::vector4(0.6f, 0.8f, 0)); }
    void setDirection(const vek::vector4& d) override {
        Fighter_Controler::setDirection(vek::vector4(d.x, -d.y, d.z, 1));
    }
};
class LaunchOnce : public Hatch_Controler {
public:
    void onUpdate(UpdateMessage*) override {
        // The fifth update launches. place() sets no position here by hand: parent, group and
        // starting point come from the hatch's rule.
        if (++count_ == 5) place(new Fighter(RefPtr<IControler>(new MirroredFighter)));
    }
};

TEST_F(Hatches, StageProgramsLaunchByTheRuleAndOverrideTheFamilyOperations) {
    SmallHatch* h = mount(new LaunchOnce);
    run(6);
    const std::vector<Fighter*> f = all<Fighter>();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0]->getParent(), layer);
    EXPECT_EQ(f[0]->getGroup(), h->getGroup());
    EXPECT_TRUE(near(f[0]->getRelativePosition(), centre, 0.03f));
    EXPECT_TRUE(near(f[0]->getDirection(), vek::vector4(0.6f, -0.8f, 0, 0), 1e-5f));
}

// The first launch comes at the period itself and the next 121 frames later, as the count starts
// over after a launch. A third, at 362, would lie past the run.
TEST_F(Hatches, MissileShellsAtTheirOwnPeriod) {
    mount<LargeHatch>(new Hatch_GenMissileShell(120, 0, false));
    EXPECT_EQ(growthFrames<Shell>(300), (std::vector<int>{120, 241}));
}

TEST_F(Hatches, LidOpensAndClosesOnceWhateverTheCalls) {
    struct Case {
        bool large;
        int32_t frames;
    };
    for (const Case& c : {Case{false, 30}, Case{true, 45}}) {
        SCOPED_TRACE(c.large ? "large" : "small");
        // The two branches give different hatch types, so one is cast to the shared base to let
        // the conditional compile.
        HatchBase* h = c.large ? static_cast<HatchBase*>(mount<LargeHatch>(nullptr)) : mount(nullptr);
        h->close();
        run(5);
        EXPECT_FALSE(h->isLidMoving());
        EXPECT_EQ(h->getLidHeight(), 0.0f);
        h->open();
        run(10);
        // A second open() must not restart the movement: for the small lid 10 + 19 frames still
        // show it moving, and the thirtieth ends it.
        h->open();
        run(c.frames - 11);
        EXPECT_TRUE(h->isLidMoving());
        run(1);
        EXPECT_FALSE(h->isLidMoving());
        EXPECT_NEAR(h->getLidHeight(), 25.0f, 1e-4f);
        h->close();
        h->close();
        run(c.frames);
        EXPECT_FALSE(h->isLidMoving());
        EXPECT_EQ(h->getLidHeight(), 0.0f);
        EXPECT_FALSE(h->isOpen());
    }
}

// The program counts n from the end of its delay and launches at n = 60, 90 and so on to 600,
// which makes nineteen. With a delay of 7, n = 0 falls in frame 8, so the first bolt comes in
// frame 68 and the last in 608.
TEST_F(Hatches, BoltsNineteenFromSixtyToSixHundred) {
    for (bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "Hatch_Bolt2" : "Hatch_Bolt");
        const int sounds = played("se023");
        IControler* c = straight ? new Hatch_Bolt2(7) : new Hatch_Bolt(7);
        SmallHatch* h = mount(c);
        std::vector<int> expected;
        for (int n = 60; n <= 600; n += 30) expected.push_back(7 + n + 1);
        run(7);
        EXPECT_FALSE(h->isOpen());
        run(1);
        EXPECT_TRUE(h->isOpen());
        std::vector<int> frames = growthFrames<Bolt>(700 - 8);
        // growthFrames() counts from its own start, and 8 frames had already run.
        for (int& f : frames) f += 8;
        EXPECT_EQ(frames, expected);
        // The rush bolts leave with a sound, the straight ones silently.
        EXPECT_EQ(played("se023") - sounds, straight ? 0 : 19);
        std::vector<Bolt*> bolts = all<Bolt>();
        Bolt* b = bolts.back();
        EXPECT_EQ(b->getParent(), layer);
        EXPECT_EQ(b->getGroup(), h->getGroup());
        EXPECT_EQ(dynamic_cast<Bolt_Straight*>(b->getControler().get()) != nullptr, straight);
        EXPECT_FALSE(h->isOpen());
        // Closed at n = 650.
        h->kill();
        run(1);
        for (Bolt* x : bolts) x->kill();
        run(2);
    }
}

TEST_F(Hatches, BoltStartsItsJumpAtTheHatchCentre) {
    mount(new Hatch_Bolt2(0));
    // Without a delay the first bolt appears in frame 60 + 1, so this stops on the bolt's first
    // frame.
    run(61);
    std::vector<Bolt*> bolts = all<Bolt>();
    ASSERT_EQ(bolts.size(), 1u);
    // Its first frame: one scroll step from the centre (the jump starts on
    // the clock's next frame).
    const vek::vector4 s = transformDirection(layer->getInverseMatrix(), scrollStep);
    const vek::vector4 r = bolts[0]->getRelativePosition();
    EXPECT_NEAR(r.x, 200.025f + s.x, 1e-3f);
    EXPECT_NEAR(r.y, 25.0f + s.y, 1e-3f);
    EXPECT_TRUE(near(bolts[0]->getDirection(), vek::vector4(0, 1, 0, 0), 1e-5f));
}

TEST_F(Hatches, MiniMinesFiveThrownAtFourAlongTheHeading) {
    SmallHatch* h = mount(new Hatch_MiniMine(0));
    std::vector<int> frames;
    size_t n = 0;
    for (int f = 1; f <= 700; ++f) {
        run(1);
        std::vector<MiniBurstMine*> mines = all<MiniBurstMine>();
        if (mines.size() > n) {
            frames.push_back(f);
            MiniBurstMine* m = mines.back();
            EXPECT_EQ(m->getParent(), layer);
            EXPECT_EQ(m->getGroup(), h->getGroup());
            // Thrown at 4 along +y of the layer; its first frame slows it by 5 %
            // and the chase bends it a little.
            EXPECT_NEAR(m->getVel().y, 3.8f, 0.05f);
            EXPECT_NEAR(m->getVel().x, 0.0f, 0.05f);
        }
        // The number is taken anew in each frame, so mines that vanish do not hide a later throw.
        n = mines.size();
        // The hatch shuts in the same frame as the fifth throw.
        if (f == 601) {
            EXPECT_FALSE(h->isOpen());
        }
        if (f == 600) {
            EXPECT_TRUE(h->isOpen());
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{121, 241, 361, 481, 601}));
}

TEST_F(Hatches, LaserFiresOnceFiftyFramesAfterOpening) {
    SmallHatch* h = mount(new Hatch_Laser(10));
    Hatch_Laser* c = static_cast<Hatch_Laser*>(h->getControler().get());
    // A delay of 10 opens the hatch in frame 11, and fifty frames later, in frame 61, the laser
    // exists. Before that getLaser() answers null.
    run(10);
    EXPECT_FALSE(h->isOpen());
    run(1);
    EXPECT_TRUE(h->isOpen());
    run(49);
    EXPECT_EQ(c->getLaser(), nullptr);
    run(1);
    Laser* l = c->getLaser();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getOwner(), h);
    EXPECT_EQ(l->getParent(), h);
    EXPECT_EQ(l->radius, 25.0f);
    EXPECT_EQ(l->damage, 0.5f);
    EXPECT_EQ(l->growth, 20.0f);
    run(300);
    EXPECT_EQ(count<Laser>(), 1u);
}

// A body hit costs the small hatch 0.2 and the large one 0.1. The ground costs the large one 3,
// which leaves 76.9, but destroys the small one outright with an impact effect. The large hatch's
// destruction by message adds no medium impact.
TEST_F(Hatches, CollisionsAndDestruction) {
    StaticGround* ground = new StaticGround;
    test::CountingEnemy* enemy = new test::CountingEnemy;
    SmallHatch* small = mount(nullptr);
    LargeHatch* large = mount<LargeHatch>(nullptr);
    run(1);
    const seam::EffectCounts before = seam::effectCounts();
    collide(enemy, small, vek::vector4(1, 0, 0, 0));
    collide(enemy, large, vek::vector4(1, 0, 0, 0));
    collide(ground, large, vek::vector4(1, 0, 0, 0));
    run(1);
    EXPECT_NEAR(small->getLife(), 30.0f - 0.2f, 1e-5f);
    EXPECT_NEAR(large->getLife(), 80.0f - 0.1f - 3.0f, 1e-5f);
    EXPECT_FALSE(small->isDead());
    collide(ground, small, vek::vector4(1, 0, 0, 0));
    run(1);
    EXPECT_TRUE(small->isDestroyed());
    EXPECT_EQ(seam::effectCounts().smallImpacts, before.smallImpacts + 1);
    game.messenger()->destroy(nullptr, large, 1);
    run(1);
    EXPECT_TRUE(large->isDestroyed());
    EXPECT_EQ(seam::effectCounts().mediumImpacts, before.mediumImpacts);
}

// Going by the cycle above, a hatch without a delay would launch near frame 300, so the 600 frames
// after its end cover that moment. The hatch also lets go of its program as it dies.
TEST_F(Hatches, ADestroyedHatchStopsLaunchingAtOnce) {
    SmallHatch* h = mount(new Hatch_GenRushFighter(false, 0));
    run(100);
    game.messenger()->destroy(nullptr, h, 0);
    run(1);
    EXPECT_TRUE(h->isDead());
    EXPECT_FALSE(h->getControler());
    run(600);
    EXPECT_EQ(count<Fighter>(), 0u);
}

TEST_F(Hatches, OnlyAnUnparentedHatchLeavesByItsBound) {
    SmallHatch* loose = new SmallHatch;
    loose->setPosition(vek::vector4(2000, 0, 0, 1));
    SmallHatch* mounted = mount(nullptr);
    // The same numbers mean a place in the layer here, and a parented hatch stays alive where the
    // loose one dies in its first frame.
    mounted->setPosition(vek::vector4(2000, 0, 0, 1));
    EXPECT_EQ(runUntilDead(loose, 5), 1);
    run(1);
    EXPECT_FALSE(mounted->isDead());
}

} // namespace
