#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/fraction.h"
#include "game/objects/sparks.h"
#include "tests/game/objects/solids.h"
#include "vek/glstate.h"

using namespace strivalon;
using test::FakeGame;
using test::TestPlayer;

namespace {

// A wall that records the damage it takes.
class Wall : public test::Obstacle {
public:
    void onDamage(DamageMessage* m) override {
        taken += m->amount;
        source = m->source;
    }
    float taken = 0.0f;
    GameObject* source = nullptr;
};

struct Fragments : ::testing::Test {
    vek::ViewState saved = vek::viewState();
    FakeGame game;
    void SetUp() override {
        // A camera that sees -320..320 x -240..240 of the play plane.
        vek::viewState().modelview = vek::matrix44();
        vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
        scrollAccel = vek::vector4(0, 0, 0, 0);   // no drift unless a test asks
    }
    void TearDown() override { vek::viewState() = saved; }

    Fraction* make(const vek::vector4& p, const vek::vector4& v = vek::vector4(0, 0, 0, 1)) {
        Fraction* f = TCache<Fraction>::getInstance().create();
        f->setPosition(p);
        f->setVel(v);
        return f;
    }
    void collide(GameObject* from, Fraction* f, const vek::vector4& n, float depth = 1.0f) {
        game.messenger()->collide(from, f, vek::vector4(), n, depth);
    }
};

TEST_F(Fragments, DriftSpinAndGlowWhenFast) {
    setScroll(0, 0, 0);
    scrollAccel = vek::vector4(0.5f, 0, 0, 0);
    Fraction* f = make(vek::vector4(0, 0, 0));
    scrollAccel = vek::vector4(0, 0, 0, 0);
    EXPECT_TRUE(isFraction(f));
    EXPECT_EQ(f->getType(), 0xC02);
    EXPECT_EQ(f->getRadius(), 6.0f);
    game.update();
    EXPECT_EQ(f->getVel()->x, 0.5f);
    EXPECT_EQ(f->getPosition().x, 0.5f);
    EXPECT_EQ(f->getTotal(), 1.0f);   // one degree a frame
    // A push above 5: no radius, glowing, counted as alive by the lock-on.
    EXPECT_FALSE(f->call("accel", boost::any(vek::vector4(0, 10, 0))));
    EXPECT_EQ(f->getRadius(), 0.0f);
    EXPECT_EQ(f->getLife(), 100.0f);
    game.update();
    EXPECT_FLOAT_EQ(f->getHeat(), 0.12f);
    game.update();   // the draw reads what sync took
    EXPECT_FLOAT_EQ(f->getDrawHeat(), 0.12f);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Fragments, SyncTestsTheModelWhereTheFragmentStands) {
    // Moved after its update, to another place or only to the other zero:
    // the collisions find the model exactly where sync found the fragment.
    Fraction* f = make(vek::vector4(0, 0, 0));
    auto* model = static_cast<vek::IPointCollisionModel*>(f->getCollisionModel());
    for (const vek::vector4& p : {vek::vector4(40, -30, 0), vek::vector4(-0.0f, 0, 0)}) {
        f->setPosition(vek::vector4(0, 0, 0));
        game.update();
        f->setPosition(p);
        f->sync();
        EXPECT_EQ(std::signbit(model->getPosition().x), std::signbit(p.x));
        EXPECT_EQ(model->getPosition().y, p.y);
        const vek::Box& b = model->getBoundingBox();
        EXPECT_EQ(b.min.x, p.x - 6.0f);
        EXPECT_EQ(b.max.y, p.y + 6.0f);
    }
}

TEST_F(Fragments, FastHitsDamageByLevelAndDestroy) {
    const float table[5] = {4.0f, 2.7f, 2.0f, 1.4f, 0.9f};
    for (int level = 0; level < 5; ++level) {
        game.level = level;
        Wall* w = new Wall;
        Fraction* f = make(vek::vector4(0, 0, 0), vek::vector4(8, 0, 0, 0));
        collide(w, f, vek::vector4(-1, 0, 0, 0));
        game.update();
        EXPECT_TRUE(f->isDestroyed()) << level;
        EXPECT_FALSE(f->isScored());   // no owner
        game.update();
        EXPECT_FLOAT_EQ(w->taken, table[level]) << level;
        EXPECT_EQ(w->source, f);
        game.messenger()->kill(nullptr, w);
    }
}

TEST_F(Fragments, SqueezedBetweenOppositeNormalsOrBouncingWithFortyPercent) {
    Wall* a = new Wall;
    Wall* b = new Wall;
    Fraction* squeezed = make(vek::vector4(0, 0, 0));
    collide(a, squeezed, vek::vector4(1, 0, 0, 0));
    collide(b, squeezed, vek::vector4(-1, 0, 0, 0));
    // Moving into the contact: mirrored, 40 % kept.
    Fraction* into = make(vek::vector4(50, 0, 0), vek::vector4(-3, 1, 0, 0));
    collide(a, into, vek::vector4(1, 0, 0, 0), 2.0f);
    // Moving away: pushed out by the depth and nudged along the normal.
    Fraction* away = make(vek::vector4(-50, 0, 0), vek::vector4(1, 0, 0, 0));
    collide(a, away, vek::vector4(1, 0, 0, 0), 2.0f);
    game.update();
    EXPECT_TRUE(squeezed->isDestroyed());
    EXPECT_FALSE(into->isDestroyed());
    EXPECT_NEAR(into->getVel()->x, 1.2f, 1e-5f);
    EXPECT_NEAR(into->getVel()->y, 0.4f, 1e-5f);
    // Pushed out to x 52, then moved by the new velocity.
    EXPECT_NEAR(into->getPosition().x, 53.2f, 1e-4f);
    EXPECT_NEAR(away->getVel()->x, 1.5f, 1e-5f);
    EXPECT_NEAR(away->getPosition().x, -50.0f + 2.0f + 1.5f, 1e-4f);
}

TEST_F(Fragments, PlayerDestroyingOneGainsChargeAndScore) {
    TestPlayer* player = new TestPlayer;
    player->charge = 3.0f;
    Fraction* hit = make(vek::vector4(0, 0, 0));
    game.update();
    game.messenger()->damage(player, hit, 1.0f, nullptr);
    game.update();   // destroyed on the worker side
    EXPECT_TRUE(hit->isDestroyed());
    EXPECT_EQ(player->charge, 3.0f);
    game.update();   // the serial sync shows it
    EXPECT_EQ(player->charge, 4.0f);
    EXPECT_EQ(game.score, 1.0f);
    EXPECT_EQ(game.hits, 0);
    EXPECT_FALSE(ParticleSet<CubeExplode>::getCurrent()->live.empty());

    // A player's push makes it the owner; its fast impact then scores.
    Wall* w = new Wall;
    Fraction* flung = make(vek::vector4(0, 0, 0));
    game.messenger()->accel(player, flung, vek::vector4(9, 0, 0, 1));
    game.update();
    EXPECT_EQ(flung->getOwner(), player);
    collide(w, flung, vek::vector4(-1, 0, 0, 0));
    game.update();
    EXPECT_TRUE(flung->isScored());
    game.update();
    EXPECT_EQ(game.hits, 1);
}

TEST_F(Fragments, DrawerGoesWithItsLastFragmentAndIsNeverJoinedAfter) {
    Fraction* f = make(vek::vector4(0, 0, 0));
    Fraction::Drawer* first = static_cast<Fraction::Drawer*>(BatchDrawer<Fraction>::getCurrent());
    ASSERT_NE(first, nullptr);
    game.update();
    std::vector<float> batch;
    first->buildBatch(batch);
    EXPECT_EQ(batch.size(), 24u * 10u);   // one cube, C4F_N3F_V3F
    // Outside the screen by more than 300: killed.
    f->setPosition(vek::vector4(700, 0, 0));
    game.update();
    EXPECT_TRUE(f->isDead());
    game.update();   // the drawer sees no member and goes
    EXPECT_TRUE(first->isDead());
    EXPECT_EQ(BatchDrawer<Fraction>::getCurrent(), nullptr);
    make(vek::vector4(0, 0, 0));
    EXPECT_NE(BatchDrawer<Fraction>::getCurrent(), nullptr);
    EXPECT_NE(BatchDrawer<Fraction>::getCurrent(), static_cast<BatchDrawer<Fraction>*>(first));
}

TEST_F(Fragments, DrawerDropsTheDeadAndKeepsLaterJoinersInOrder) {
    std::vector<Fraction*> made;
    for (int i = 0; i < 10; ++i) made.push_back(make(vek::vector4(static_cast<float>(i), 0, 0)));
    BatchDrawer<Fraction>* d = BatchDrawer<Fraction>::getCurrent();
    game.update();
    for (int i : {0, 3, 4, 9}) made[i]->setPosition(vek::vector4(700, 0, 0));
    game.update();   // killed off-screen
    for (int i : {0, 3, 4, 9}) ASSERT_TRUE(made[i]->isDead());
    // Two join before the drawer's update.
    Fraction* late1 = make(vek::vector4(1, 1, 0));
    Fraction* late2 = make(vek::vector4(2, 1, 0));
    game.update();
    const std::vector<Fraction*> want = {made[1], made[2], made[5], made[6], made[7], made[8], late1, late2};
    EXPECT_EQ(d->members, want);

    // One killed outside its own update.
    game.messenger()->kill(nullptr, made[5]);
    made[5]->processMessages();
    game.update();
    const std::vector<Fraction*> rest = {made[1], made[2], made[6], made[7], made[8], late1, late2};
    EXPECT_EQ(d->members, rest);
}

TEST_F(Fragments, EnemyDestructionThrowsRealFragments) {
    game.level = 2;
    BasicEnemy* e = new BasicEnemy;
    e->setBox(vek::Box(vek::vector4(37.5f, 37.5f, 37.5f)));
    game.update();
    const size_t before = TCache<Fraction>::getInstance().getOwnedCount();
    game.messenger()->destroy(nullptr, e, 0);
    game.update();
    EXPECT_EQ(BatchDrawer<Fraction>::getCurrent()->members.size(), 240u);
    EXPECT_GE(TCache<Fraction>::getInstance().getOwnedCount(), before);
    EXPECT_EQ(ParticleSet<Explode>::getCurrent()->live.size(), 52u);
    for (Fraction* f : BatchDrawer<Fraction>::getCurrent()->members) {
        EXPECT_LE(std::fabs(f->getPosition().x), 37.5f);
        EXPECT_LE(std::fabs(f->getPosition().y), 37.5f);
    }
}

} // namespace
