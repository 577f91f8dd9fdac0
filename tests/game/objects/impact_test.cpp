#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/fraction.h"
#include "game/objects/impact.h"
#include "game/objects/sparks.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/stacks.h"
#include "vek/glstate.h"

using namespace strivalon;
using test::FakeGame;

namespace {

struct Impacts : ::testing::Test {
    vek::ViewState saved = vek::viewState();
    FakeGame game;
    void SetUp() override {
        vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
        scrollAccel = vek::vector4(0, 0, 0, 0);
    }
    void TearDown() override { vek::viewState() = saved; }
};

TEST_F(Impacts, LaterImpactsDimByTheCubeOfTheLiveOnes) {
    ImpactBase* a = createMediumImpact(vek::vector4());
    // Made in the same frame: the first's entry is still 0.
    ImpactBase* same = createMediumImpact(vek::vector4());
    EXPECT_EQ(a->getBrightness(), 1.0f);
    EXPECT_EQ(same->getBrightness(), 1.0f);
    EXPECT_EQ(ImpactBase::getTotalIntensity(), 0.0f);
    for (int i = 0; i < 10; ++i) game.update();
    // Each entry is the fade before the update times the brightness: 1 - 9/100.
    const float entry = 1.0f - 9.0f / 100.0f;
    EXPECT_FLOAT_EQ(ImpactBase::getMaxIntensity(), entry);
    EXPECT_FLOAT_EQ(ImpactBase::getTotalIntensity(), 2.0f * entry * entry * entry);
    ImpactBase* later = createSmallImpact(vek::vector4());
    EXPECT_FLOAT_EQ(later->getBrightness(), 0.9f * (1.0f - 2.0f * entry * entry * entry));
    EXPECT_EQ(createBossDestroyImpact(vek::vector4())->getBrightness(), 0.99f);
    EXPECT_EQ(ParticleSet<RedRing>::getCurrent()->live.size(), 4u);
}

TEST_F(Impacts, OnlyTheNewestIsTheZoomingOneAndEachEndsAfterItsLifetime) {
    ImpactBase* old = createSmallImpact(vek::vector4());
    game.update();
    ImpactBase* newest = createSmallImpact(vek::vector4(10, 0, 0));
    EXPECT_EQ(ImpactBase::getLastImpact(), newest);
    EXPECT_NE(ImpactBase::getLastImpact(), old);
    EXPECT_EQ(newest->getDrawPriority(), 20.0f);
    for (int i = 1; i < 60; ++i) game.update();
    EXPECT_FALSE(old->isDead());
    game.update();   // the 61st update: age 61 > lifetime 60
    EXPECT_TRUE(old->isDead());
    EXPECT_TRUE(old->isDestroyed());
    EXPECT_FALSE(newest->isDead());
    game.update();   // old disposed, its entry gone; the newest ends
    EXPECT_TRUE(newest->isDead());
    EXPECT_EQ(ImpactBase::getLastImpact(), newest);   // still the newest made
    game.update();
    EXPECT_EQ(ImpactBase::getTotalIntensity(), 0.0f);
}

TEST_F(Impacts, PushesFragmentsAwayFromTheExplosion) {
    Fraction* f = TCache<Fraction>::getInstance().create();
    f->setPosition(vek::vector4(100, 0, 0));
    game.update();
    createSmallImpact(vek::vector4());   // radius 200, power 1
    game.update();
    // The push, (1 - 100 / 200) along +x, reached the fragment on its worker side.
    EXPECT_NEAR(f->getVel()->x, 0.5f, 1e-6f);
    EXPECT_NEAR(f->getVel()->y, 0.0f, 1e-6f);
}

TEST_F(Impacts, DirectionalImpactAndDamageFlashLifetimes) {
    DirectionalImpact* d = new DirectionalImpact(vek::vector4(), vek::vector4(1, 0, 0, 0));
    EXPECT_EQ(d->getIntensity(), 1.0f);
    EXPECT_EQ(ImpactBase::getMaxIntensity(), 1.0f);
    for (int i = 0; i < 60; ++i) game.update();
    EXPECT_FALSE(d->isDead());
    game.update();
    EXPECT_TRUE(d->isDead());

    test::Follower* ship = new test::Follower;
    DamageFlash* flash = new DamageFlash(ship);
    flash->intensity = 0.1f;
    game.update();
    EXPECT_FLOAT_EQ(flash->intensity, 0.06f);
    game.messenger()->kill(nullptr, ship);
    game.update();   // the ship dies first, the flash sees it in the same frame
    EXPECT_TRUE(flash->isDead());
}

TEST(Ripple, PointsAheadOfTheHeadingMoveAndShowOthersStay) {
    std::vector<RippleVertex> grid;
    buildRipple(grid, vek::vector2(320, 240), vek::vector4(1, 0, 0, 0), 0.5f, 1.0f, 1.0f);
    ASSERT_EQ(grid.size(), 32u * 24u);
    for (int j = 0; j < 24; ++j) {
        for (int i = 0; i < 16; ++i) {   // left of the impact point: behind the heading
            const RippleVertex& v = grid[static_cast<size_t>(j * 32 + i)];
            EXPECT_EQ(v.color[3], 0);
            EXPECT_FLOAT_EQ(v.x, static_cast<float>(i) * 640.0f / 31.0f);
        }
    }
    const RippleVertex& ahead = grid[11 * 32 + 16];
    EXPECT_EQ(ahead.color[3], 127);   // alpha min(30 k, 1) x strength
    EXPECT_GT(ahead.x, 16.0f * 640.0f / 31.0f);
    EXPECT_EQ(grid[0].v, 1.0f);
    EXPECT_EQ(grid[23 * 32 + 31].u, 1.0f);
    // Made while the impacts' total was above 1: the points still move, none shows.
    std::vector<RippleVertex> dim;
    buildRipple(dim, vek::vector2(320, 240), vek::vector4(1, 0, 0, 0), -0.5f, 1.0f, 1.0f);
    for (size_t n = 0; n < dim.size(); ++n) {
        EXPECT_EQ(dim[n].color[3], 0) << n;
        EXPECT_EQ(dim[n].x, grid[n].x);
    }
}

TEST_F(Impacts, ShineGrowsOutOfItsParentAndEndsWithIt) {
    test::Follower* boss = new test::Follower;
    Shine* s = new Shine(boss);
    EXPECT_NEAR(s->getDirection().length(), 1.0f, 1e-5f);
    EXPECT_LE(std::fabs(s->getDirection().z), 0.6f / std::sqrt(1.36f) + 1e-5f);   // z in [-0.6, 0.6) before normalising
    for (int i = 0; i < 200; ++i) game.update();
    EXPECT_EQ(s->getLength(), 402.0f);   // grows by 3 while below 400
    EXPECT_NEAR(s->getAlpha(), 1.0f, 1e-5f);
    game.messenger()->kill(nullptr, boss);
    game.update();
    EXPECT_TRUE(s->isDead());
}

} // namespace
