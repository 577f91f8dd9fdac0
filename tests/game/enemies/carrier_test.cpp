/*
 * Takes the large carrier through damage, destruction and its launch programs, under a turned
 * layer so that relative and world coordinates differ. The hatches are objects of their own, and
 * the carrier notices a dead one only on its next frame, so several checks wait one frame more
 * than the message itself needs. The launch cases build a table from frame number to objects
 * launched and compare it whole, which catches a launch that is missing, early or extra.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "game/enemies/carrier.h"
#include "game/enemies/fighter.h"
#include "game/enemies/hatches.h"
#include "game/enemies/shell.h"
#include "game/objects/spawn.h"
#include "tests/game/enemies/launch.h"

using namespace strivalon;
using test::near;

namespace {

const float degToRad = 3.14159265358979f / 180.0f;

struct Carriers : ::testing::Test, test::LaunchBench {
    // Under the turned layer, heading 45 degrees up-right in it.
    LargeCarrier* spawn(IControler* c) {
        // A null controller is accepted and leaves the carrier without a launch program, which
        // suits the cases about damage and destruction.
        LargeCarrier* l = new LargeCarrier(RefPtr<IControler>(c));
        l->setParent(layer);
        l->setPosition(vek::vector4(-100, 0, 0, 1));
        l->setDirection(vek::vector4(1, 1, 0));
        return l;
    }
    void destroyHatch(LargeCarrier* c, int i) { game.messenger()->destroy(nullptr, c->getHatch(i), 1); }
};

TEST_F(Carriers, UnhurtWhileAnyHatchLivesThenFlashesYellow) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    LargeCarrier* c = spawn(nullptr);
    EXPECT_EQ(c->getCredit(), 100.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c->getHatch(i)->getGroup(), c->getGroup());
    // Hatch 5 is left alive, and that one is enough to keep the carrier invincible.
    for (int i = 0; i < 5; ++i) destroyHatch(c, i);
    game.messenger()->damage(game.player, c, 10.0f, nullptr);
    run(3);
    EXPECT_EQ(c->getLife(), 70.0f);
    EXPECT_EQ(played("se017"), 0);
    EXPECT_EQ(c->getHatch(0), nullptr);
    EXPECT_TRUE(c->isInvincible());
    // While invincible the glow eases toward (0.4, 0.4, 0.5).
    EXPECT_GT(c->getGlowColor().z, 0.0f);
    EXPECT_LT(c->getGlowColor().z, 0.5f);
    destroyHatch(c, 5);
    // Sent in the same frame as the destruction of the last hatch. The carrier still counts that
    // hatch as alive, so the 10 points are lost and its life stays at 70.
    game.messenger()->damage(game.player, c, 10.0f, nullptr);
    run(1);
    EXPECT_EQ(c->getLife(), 70.0f);
    // The hatch is seen dead on the carrier's next frame.
    run(1);
    EXPECT_FALSE(c->isInvincible());
    EXPECT_TRUE(near(c->getGlowColor(), vek::vector4(2, 2, 0, 1), 0.0f));
    run(1);
    EXPECT_TRUE(near(c->getGlowColor(), vek::vector4(1.9f, 1.9f, 0, 1), 1e-6f));
    game.messenger()->damage(game.player, c, 10.0f, nullptr);
    run(1);
    EXPECT_EQ(c->getLife(), 60.0f);
    EXPECT_EQ(played("se017"), 1);
}

TEST_F(Carriers, DestructionThrowsHundredSparksEvenWithoutEffects) {
    game.level = 4;
    for (int value : {1, 0}) {
        SCOPED_TRACE(value);
        LargeCarrier* c = spawn(nullptr);
        run(1);
        // The counters run on through both passes, so only differences from this snapshot mean
        // anything.
        const SpawnCounts before = spawnCounts();
        const int64_t big = seam::effectCounts().bigImpacts;
        game.messenger()->destroy(nullptr, c, value);
        run(1);
        ASSERT_TRUE(c->isDestroyed());
        // 60 sparks of the core (its volume), 20 in each of the five hull
        // pieces; the six hatches go with it in the same frame (37 sparks and
        // 512 fragments each: their parent's destruction has effects).
        EXPECT_EQ(spawnCounts().explodes - before.explodes, 60 + 100 + 6 * 37);
        // The hatches give 3072 fragments either way. With value 0 the carrier adds its own 819,
        // which makes 3891; with value 1 it adds none.
        EXPECT_EQ(spawnCounts().fractions - before.fractions, (value ? 0 : 819) + 6 * 512);
        EXPECT_EQ(seam::effectCounts().bigImpacts - big, value ? 0 : 1);
        run(2);
        EXPECT_EQ(count<LargeHatch>(), 0u);
    }
}

TEST_F(Carriers, FighterHatchesStaggeredByFifty) {
    LargeCarrier* c = spawn(new LargeCarrier_GenFighter);
    std::map<int, std::vector<Fighter*>> launches;
    vek::vector4 before = c->getRelativePosition();
    size_t n = 0;
    for (int f = 1; f <= 420; ++f) {
        // Launches read the carrier's matrix of the frame before.
        const vek::matrix44 carrier = c->getMatrix();
        run(1);
        if (f == 299) {
            // 500 along its heading, eased, then the drift.
            EXPECT_TRUE(near(c->getRelativePosition(),
                             vek::vector4(-100, 0, 0, 1) +
                                 c->getDirection() * (500.0f * std::sin(90.0f * degToRad * 299.0f / 300.0f)),
                             1e-2f));
            before = c->getRelativePosition();
        }
        if (f == 300) {
            // Only the drift is added at frame 300. The last 0.007 of the eased glide is not made
            // up, and this tolerance would show it.
            EXPECT_TRUE(near(c->getRelativePosition(), before + vek::vector4(-0.3f, 0, 0, 0), 1e-4f));
        }
        // The this-> is needed: inside its own initializer the plain name all would already mean
        // the local vector.
        const std::vector<Fighter*> all = this->all<Fighter>();
        // Entries past n are taken as this frame's launches, so older fighters must stay alive and
        // keep their places at the front of the list.
        for (size_t i = n; i < all.size(); ++i) {
            launches[f].push_back(all[i]);
            if (f != 300) continue;
            // Hatch 0 or 3: its centre and heading, through the carrier's turn, in the layer.
            Fighter* x = all[i];
            EXPECT_EQ(x->getParent(), layer);
            // The carrier heads along (1, 1) in the layer, so its left is (-1, 1) and its right
            // (1, -1). The sign of x is enough to tell the two hatches apart.
            const bool left = x->getDirection().x < 0.0f;
            const vek::vector4 centre(105.0f, left ? 55.0f : -55.0f, 0.0f, 1.0f);
            const vek::vector4 world = vek::matrix44::transform(carrier, centre);
            const vek::vector4 inLayer = vek::matrix44::transform(layer->getInverseMatrix(), world);
            const vek::vector4 heading = transformDirection(c->getMatrix(), vek::vector4(0, left ? 1.0f : -1.0f, 0, 0));
            EXPECT_TRUE(near(x->getDirection(), transformDirection(layer->getInverseMatrix(), heading), 1e-3f));
            // The fighter has already made one eased step of its 90 exit: 90 degrees over 30
            // frames is 3 a frame, and 90 * sin(3 degrees) is about 4.7.
            EXPECT_TRUE(near(x->getRelativePosition(),
                             inLayer + x->getDirection() * (90.0f * std::sin(3.0f * degToRad)), 0.1f));
        }
        n = all.size();
    }
    std::map<int, size_t> sizes;
    for (const auto& l : launches) sizes[l.first] = l.second.size();
    EXPECT_EQ(sizes, (std::map<int, size_t>{{300, 2}, {350, 2}, {400, 2}}));
    EXPECT_EQ(played("se023"), 6);
}

TEST_F(Carriers, MissileShellCarrierGlides450AndStaggersByEighty) {
    // With no scroll the carrier must stand still once its glide ends, so frames 300 and 301
    // expect the same position.
    scrollStep = vek::vector4(0, 0, 0, 0);
    LargeCarrier* c = spawn(new LargeCarrier_GenMissileShell(true));
    std::map<int, size_t> launches;
    size_t n = 0;
    for (int f = 1; f <= 500; ++f) {
        run(1);
        const size_t m = count<Shell>();
        // Only a rise in the count is recorded, so a shell vanishing in a launch frame would hide
        // part of that launch.
        if (m > n) launches[f] = m - n;
        n = m;
        if (f == 300) {
            EXPECT_TRUE(near(c->getRelativePosition(), vek::vector4(-550, 0, 0, 1), 1e-2f));
        }
        if (f == 301) {
            EXPECT_TRUE(near(c->getRelativePosition(), vek::vector4(-550, 0, 0, 1), 1e-2f));
        }
    }
    EXPECT_TRUE(near(c->getDirection(), vek::vector4(0, 1, 0, 0), 1e-5f));
    EXPECT_EQ(launches, (std::map<int, size_t>{{300, 2}, {380, 2}, {460, 2}}));
    // The shells come out silently; each opens its pods once ("se024").
    EXPECT_EQ(played("se023"), 0);
    EXPECT_GE(played("se024"), 2);
    for (Shell* s : all<Shell>()) EXPECT_NE(dynamic_cast<Shell_BurstMissile*>(s->getControler().get()), nullptr);
}

TEST_F(Carriers, AHatchShotDownStopsLaunching) {
    LargeCarrier* c = spawn(new LargeCarrier_GenFighter);
    destroyHatch(c, 0);
    // Stops well before frame 350, when the next pair of hatches is due.
    run(301);
    // Hatch 3 alone at frame 300.
    EXPECT_EQ(count<Fighter>(), 1u);
}

} // namespace
