/*
 * Runs the stage effects frame by frame: arrows with their captions, the gravity source and the
 * mine burst. Arrows and captions are looked up in the live list of their current ParticleSet,
 * while gravity and burst are judged by the messages that Target objects record. Many checks
 * depend on exact frame counts, so an added or dropped update shifts the expected values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/stageeffects.h"
#include "tests/game/objects/targets.h"

using namespace strivalon;
using test::Target;

namespace {

struct StageEffects : ::testing::Test {
    test::FakeGame game;
    void run(int frames) {
        for (int i = 0; i < frames; ++i) game.update();
    }
    // A set may not exist before its first particle, which counts as 0. Names other than "arrow"
    // and "break" count the ArrowShoot set.
    static size_t live(const char* which) {
        const std::string w = which;
        if (w == "arrow") return ParticleSet<Arrow>::getCurrent() ? ParticleSet<Arrow>::getCurrent()->live.size() : 0;
        if (w == "break")
            return ParticleSet<ArrowBreak>::getCurrent() ? ParticleSet<ArrowBreak>::getCurrent()->live.size() : 0;
        return ParticleSet<ArrowShoot>::getCurrent() ? ParticleSet<ArrowShoot>::getCurrent()->live.size() : 0;
    }
};

TEST_F(StageEffects, ArrowCaptionKinds) {
    struct Case {
        int32_t kind;
        size_t breaks, shoots;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        // Particles of earlier cases may still be live, so only the growth during this case is
        // compared.
        const size_t a0 = live("arrow"), b0 = live("break"), s0 = live("shoot");
        Arrow* a = spawnArrow(vek::vector4(1, 2, 3), 30, 45.0f, 0.5f, c.kind);
        EXPECT_FLOAT_EQ(a->getScale().x, 64.0f);
        EXPECT_FLOAT_EQ(a->getRotate().x, 45.0f);
        EXPECT_EQ(live("arrow") - a0, 1u);
        EXPECT_EQ(live("break") - b0, c.breaks) << c.kind;
        EXPECT_EQ(live("shoot") - s0, c.shoots) << c.kind;
    }
}

TEST_F(StageEffects, ArrowLifeAndFade) {
    struct Case {
        // Unsigned, so the rows shorter than the fade also guard against a start of fading
        // computed below zero.
        uint32_t lifetime;
        int killOwnerAt;        // -1: no owner
        int firstFading, deadAfter;
    } cases[] = {
        {100, -1, 87, 100},
        {10, -1, 1, 10},        // shorter than the fade: fades from the start
        {100, 20, 21, 34},      // owner gone in frame 20: 15 frames from then
        {100, 90, 87, 104},     // late: the last 15 frames start again
        {5, 2, 1, 6},           // owned and short: from age 0, no wrap
    };
    for (const Case& c : cases) {
        Target* owner = new Target(vek::vector4(100, 0, 0), 1);
        Arrow* a = c.killOwnerAt < 0 ? spawnArrow(vek::vector4(0, 0, 0), c.lifetime, 0, 1, 0)
                                     : spawnArrowAt(owner, vek::vector4(0, 10, 0), 0, c.lifetime);
        int fadingFrom = -1, frame = 0;
        const auto& set = ParticleSet<Arrow>::getCurrent()->live;
        // The pointer is only searched for, and a->fading is read only while the arrow is still
        // listed, because a dead arrow must not be dereferenced. The limit of 400 turns an arrow
        // that never dies into a failure instead of a hang.
        while (std::find(set.begin(), set.end(), a) != set.end() && frame < 400) {
            ++frame;
            // Posted before the update, so the loss of the owner counts for this same frame.
            if (frame == c.killOwnerAt) game.messenger()->kill(nullptr, owner);
            game.update();
            const bool alive = std::find(set.begin(), set.end(), a) != set.end();
            if (alive && a->fading && fadingFrom < 0) fadingFrom = frame;
        }
        EXPECT_EQ(fadingFrom, c.firstFading) << c.lifetime << " " << c.killOwnerAt;
        // Without an owner the arrow ends at its lifetime. In the rows with lifetime 100, losing
        // the owner moves the end to 14 frames after the kill: 20 gives 34, and 90 gives 104.
        EXPECT_EQ(frame, c.deadAfter) << c.lifetime << " " << c.killOwnerAt;
        game.destroyAllObjects();
    }
}

TEST_F(StageEffects, OwnedArrowFollowsAndCaptionStaysVisibleUntilItFades) {
    Target* owner = new Target(vek::vector4(100, 0, 0), 1);
    spawnArrowAt(owner, vek::vector4(0, 10, 0), 0, 100);
    ArrowShoot* s = ParticleSet<ArrowShoot>::getCurrent()->live.back();
    Arrow* a = ParticleSet<Arrow>::getCurrent()->live.back();
    // The arrow's offset (0, 10, 0) is added to the owner's new place, so x becomes 50 and y
    // becomes 5 + 10 = 15.
    owner->setPosition(vek::vector4(50, 5, 0));
    game.update();
    EXPECT_FLOAT_EQ(s->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(s->getPosition().y, 15.0f);
    Sprite sp;
    s->writeSprite(sp);
    EXPECT_EQ(sp.color[3], 255);   // |sin(1.57075)| stays
    a->writeSprite(sp);
    a->writeSprite(sp);
    // |sin(0.6)| is about 0.565, which truncates to 143 of 255. The value belongs to the second of
    // the two writes.
    EXPECT_EQ(sp.color[3], static_cast<int>(std::fabs(std::sin(0.6f)) * 255.0f));
}

TEST_F(StageEffects, GravityPullsInsideItsRadiusIncludingTheBoundary) {
    Gravity* g = new Gravity;
    game.addObject(g);
    g->setPosition(vek::vector4(0, 0, 0));
    // Exactly at the radius of 300, which still counts as inside; the target at 300.5 does not.
    Target* edge = new Target(vek::vector4(300, 0, 0), 1);
    Target* diagonal = new Target(vek::vector4(0, -30, 40), 1);
    Target* outside = new Target(vek::vector4(0, 300.5f, 0), 1);
    Target* effect = new Target(vek::vector4(10, 0, 0), 1, TYPE_EFFECT);
    game.update();
    ASSERT_EQ(edge->accels.size(), 1u);
    EXPECT_FLOAT_EQ(edge->accels[0].x, -0.035f);
    EXPECT_FLOAT_EQ(edge->accels[0].y, 0.0f);
    ASSERT_EQ(diagonal->accels.size(), 1u);
    // The pull has the same strength at distance 50 as at 300. The direction to the centre is (0,
    // 0.6, -0.8), but only x and y are applied, so z stays 0.
    EXPECT_FLOAT_EQ(diagonal->accels[0].y, 0.6f * 0.035f);
    EXPECT_FLOAT_EQ(diagonal->accels[0].z, 0.0f);
    EXPECT_TRUE(outside->accels.empty());
    EXPECT_TRUE(effect->accels.empty());
    // With the update above this makes 359 frames, the last at which the source still lives.
    run(358);
    EXPECT_FALSE(g->isDead());
    run(1);   // the 360th pull
    EXPECT_TRUE(g->isDead());
    EXPECT_EQ(edge->accels.size(), 360u);
}

TEST_F(StageEffects, MineBurstDamagesOnFrames1To59AndSparesFragments) {
    MineBurst* b = new MineBurst;
    game.addObject(b);
    Target* near = new Target(vek::vector4(0, 25, 0), 10);
    Target* far = new Target(vek::vector4(29, 29, 0), 10);   // in the box, 41 away
    // It sits at the centre of the burst, so only its fragment type can spare it.
    Target* fragment = new Target(vek::vector4(0, 0, 0), 10, TYPE_SOLID | TYPE_FRACTION);
    run(59);
    EXPECT_EQ(near->hits, 59);
    // Each of the 59 hits does 0.5, 29.5 in all.
    EXPECT_FLOAT_EQ(near->damage, 59 * 0.5f);
    EXPECT_EQ(near->damageFrom[0], b);
    // Frame 60 must add no hit, although the burst itself lives on until frame 65.
    run(1);
    EXPECT_EQ(near->hits, 59);
    EXPECT_EQ(far->hits, 0);
    EXPECT_EQ(fragment->hits, 0);
    run(4);
    EXPECT_FALSE(b->isDead());
    run(1);   // 65
    EXPECT_TRUE(b->isDead());
}

} // namespace
