/*
 * Checks how particles are created, updated, drawn and recycled. Each type has a cache that hands
 * out its objects and a set that lists the live ones. A game update advances the live particles,
 * and those that die leave the set and return to the cache for reuse. The set ends with the play,
 * while the cache and its objects outlast it. A pointer to a particle is therefore good only while
 * the set still lists it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/objects/sparks.h"
#include "game/objects/spawn.h"
#include "tests/game/objects/fakegame.h"

using namespace strivalon;
using test::FakeGame;

namespace {

struct Particles : ::testing::Test {
    FakeGame game;
};

// A cached particle type of its own, so the counts start at 0.
class TestSpark : public Cached<TestSpark> {
public:
    typedef SpriteDrawer<TestSpark> Drawer;
    static const char* texture() { return "flare.png"; }
    // A spark enters its set here, and getInstance makes the set if the play has none yet.
    TestSpark() { ParticleSet<TestSpark>::getInstance().live.push_back(this); }
    void sync() override {
        // With a life of 1 the first update already ends it, which lets a whole batch die in one
        // frame.
        if (--life <= 0) dead = true;
    }
    int life = 1;
};

TEST_F(Particles, FlashShrinksByTwoAndIsRetiredOnTheEighthUpdate) {
    Flash* f = spawnFlash(vek::vector4(1, 2, 3), 16.0f);
    ParticleSet<Flash>* set = ParticleSet<Flash>::getCurrent();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getDrawPriority(), 5.0f);
    std::vector<float> drawn;
    for (int u = 1; u <= 8; ++u) {
        game.update();
        // Looks at the set before reading the size, because a retired flash belongs to the cache
        // again. From 16 the size is 2 after seven updates, and the eighth brings it to 0, so only
        // seven sizes are recorded.
        if (set->live.empty()) {
            EXPECT_EQ(u, 8);
            break;
        }
        drawn.push_back(f->size);
    }
    EXPECT_EQ(drawn, (std::vector<float>{14, 12, 10, 8, 6, 4, 2}));
    EXPECT_TRUE(set->live.empty());
    // Size 2 (or 0): gone after the first update.
    for (float size : {2.0f, 0.0f}) {
        spawnFlash(vek::vector4(), size);
        game.update();
        EXPECT_TRUE(set->live.empty()) << size;
    }
}

TEST_F(Particles, LargeRedRingStaysOpaqueThenFadesAndGoesOnThe76thUpdate) {
    RedRing* r = spawnLargeRedRing(vek::vector4());
    ParticleSet<RedRing>* set = ParticleSet<RedRing>::getCurrent();
    int retiredAt = 0;
    for (int u = 1; u <= 100 && !retiredAt; ++u) {
        // Sampled before the update, so at u = 26 it shows the state after 25 updates. The test
        // for an empty set comes first to keep r from being read once retired.
        const bool opaque = !set->live.empty() && r->alpha >= 1.0f;
        if (u <= 26) {
            EXPECT_TRUE(opaque) << u;   // after 25 updates the alpha is still 1
        }
        game.update();
        if (set->live.empty()) retiredAt = u;
    }
    EXPECT_EQ(retiredAt, 76);
    BlueRing* b = spawnBlueRing(vek::vector4(5, 0, 0));
    Sprite s;
    b->alpha = 0.5f;
    b->writeSprite(s);
    // 0.5 x 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(s.color[3], 127);
    EXPECT_EQ(b->growth, 3.5f);
}

TEST_F(Particles, CacheReusesLastInFirstOutAndReports) {
    std::vector<TestSpark*> made;
    for (int i = 0; i < 12; ++i) made.push_back(TCache<TestSpark>::getInstance().create());
    // The full report indents each type's line by two spaces, while getInfo gives the line alone.
    EXPECT_NE(cacheReport().find("  (anonymous namespace)::TestSpark : 12\n"), std::string::npos) << cacheReport();
    EXPECT_EQ(TCache<TestSpark>::getInstance().getInfo(), "(anonymous namespace)::TestSpark : 12\n");
    // All die in one frame and are disposed in their order: the last is reused first.
    game.update();
    EXPECT_EQ(TCache<TestSpark>::getInstance().getFreeCount(), 12u);
    EXPECT_EQ(TCache<TestSpark>::getInstance().create(), made.back());
    EXPECT_EQ(TCache<TestSpark>::getInstance().create(), made[10]);
    // Still 12 owned: both sparks came from the free ones and nothing new was allocated.
    EXPECT_EQ(TCache<TestSpark>::getInstance().getOwnedCount(), 12u);
    // The play ends: live sparks go back, the set is gone, the next spark makes a new one.
    ParticleSet<TestSpark>* set = ParticleSet<TestSpark>::getCurrent();
    EXPECT_EQ(set->live.size(), 2u);
    game.destroyAllObjects();
    EXPECT_EQ(ParticleSet<TestSpark>::getCurrent(), nullptr);
    // The 10 left free and the 2 returned when the play ended make 12 again.
    EXPECT_EQ(TCache<TestSpark>::getInstance().getFreeCount(), 12u);
    TCache<TestSpark>::getInstance().create();
    ASSERT_NE(ParticleSet<TestSpark>::getCurrent(), nullptr);
    EXPECT_EQ(game.getObjects().back(), ParticleSet<TestSpark>::getCurrent());
}

TEST_F(Particles, ExplosionsDriftThroughTheirAtlasFrames) {
    // The counts run on across tests, so only the difference is checked.
    const SpawnCounts before = spawnCounts();
    vek::matrix44 m;
    m.translate(100, 0, 0);
    // A box whose corners coincide leaves a single spawn point, (3, 4, 5), which the matrix moves
    // to x = 103. The call for 0 explosions must add nothing to the count.
    spawnExplodes(5, vek::Box(vek::vector4(3, 4, 5), vek::vector4(3, 4, 5)), m);
    spawnExplodes(0, vek::Box(), m);
    EXPECT_EQ(spawnCounts().explodes - before.explodes, 5);
    ParticleSet<Explode>* set = ParticleSet<Explode>::getCurrent();
    ASSERT_EQ(set->live.size(), 5u);
    for (Explode* e : set->live) {
        EXPECT_FLOAT_EQ(e->getPosition().x, 103.0f);
        EXPECT_FLOAT_EQ(e->getPosition().y, 4.0f);
        EXPECT_LE(std::fabs(e->velocity.x), 1.125f);
        EXPECT_LE(std::fabs(e->velocity.z), 0.75f);
        EXPECT_EQ(e->getScale().x, 50.0f);
    }
    Explode* e = set->live.front();
    // A known velocity replaces the spawned one, so that drift and scroll can be told apart: 18
    // updates add 18 to x by velocity and take 18 from y by scroll.
    e->velocity = vek::vector4(1, 0, 0, 1);
    setScroll(0, -1, 0);
    Sprite s;
    e->writeSprite(s);   // before its first update: frame 0
    EXPECT_EQ(s.uMin, 0.0f);
    EXPECT_EQ(s.uMax, 1.0f / 16);
    for (int i = 0; i < 18; ++i) game.update();
    e->writeSprite(s);   // frame 18: index 17, column 1 of row 1
    EXPECT_EQ(s.uMin, 1.0f / 16);
    EXPECT_EQ(s.vMin, 1.0f / 8);
    EXPECT_EQ(s.vMax, 2.0f / 8);
    EXPECT_FLOAT_EQ(e->getPosition().x, 103.0f + 18.0f);
    EXPECT_FLOAT_EQ(e->getPosition().y, 4.0f - 18.0f);
    // Brings the total to 96 updates, the last at which the explosions are still live.
    for (int i = 18; i < 96; ++i) game.update();
    EXPECT_EQ(set->live.size(), 5u);
    game.update();   // frame 97
    EXPECT_TRUE(set->live.empty());
}

TEST_F(Particles, BlueSparkFadesInTenFramesAndQuadsLieInTheLocalYZPlane) {
    TCache<BlueParticle>::getInstance().create();
    ParticleSet<BlueParticle>* set = ParticleSet<BlueParticle>::getCurrent();
    for (int i = 0; i < 9; ++i) game.update();
    EXPECT_EQ(set->live.size(), 1u);
    game.update();
    EXPECT_TRUE(set->live.empty());

    Sprite s;
    s.uMin = 0.25f;
    s.vMax = 0.5f;
    std::vector<SpriteVertex> v;
    // Only uMin and vMax were changed, so the other edges show the defaults uMax = 1 and vMin = 0.
    // The corners with z = 1 take uMin and those with y = 1 take vMin; x is 0 throughout, which
    // puts the quad in the YZ plane.
    buildSpriteQuad(v, s);
    ASSERT_EQ(v.size(), 4u);
    const float corners[4][3] = {{0, 1, 1}, {0, -1, 1}, {0, -1, -1}, {0, 1, -1}};
    const float tex[4][2] = {{0.25f, 0}, {0.25f, 0.5f}, {1, 0.5f}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, corners[i][1]);
        EXPECT_EQ(v[i].z, corners[i][2]);
        EXPECT_EQ(v[i].u, tex[i][0]);
        EXPECT_EQ(v[i].v, tex[i][1]);
        EXPECT_EQ(v[i].color[3], 255);
    }
}

} // namespace
