/*
 * Exercises the enemy and ground classes by queuing messages and reading the objects back after a
 * frame. In the tests on FakeGame, objects are made with new and join the current game, a call on
 * game.messenger() posts a message, and game.update() delivers it. A check placed before that
 * update would still see the old state. The last two tests run on the real game through
 * GameFixture, because they need collisions and the draw list, which FakeGame does not provide.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "game/frame/play/game.h"
#include "tests/game/objects/solids.h"
#include "vek/scheduler.h"
#include "tests/game/frame/play/game_fixture.h"

using namespace strivalon;
using test::CountingEnemy;
using test::FakeGame;
using test::TestPlayer;
using test::cube;

namespace {

struct Enemies : ::testing::Test {
    // Built afresh for each test before its body runs, so a current game exists when the first
    // object is constructed. Its destructor disposes whatever the test leaves behind, which is why
    // no test deletes its objects.
    FakeGame game;
};

TEST_F(Enemies, DestructionThrowsFragmentsAndExplosionsByVolumeAndLevel) {
    struct Case {
        bool ground;
        vek::vector4 half;
        int32_t level, value;
        int64_t fractions, explodes;
    } cases[] = {
        {false, vek::vector4(37.5f, 37.5f, 37.5f), 2, 0, 240, 52},   // a 75 box
        {false, vek::vector4(37.5f, 37.5f, 37.5f), 2, 1, 0, 52},     // value 1: no fragments
        {false, vek::vector4(37.5f, 37.5f, 37.5f), 4, 0, 720, 52},
        {true, vek::vector4(50, 5, 5), 0, 0, 1, 0},                  // 100 x 10 x 10 ground
    };
    for (const Case& c : cases) {
        game.level = c.level;
        // The spawn counts keep running from case to case, so each case takes a copy first and
        // checks only the difference.
        const SpawnCounts before = spawnCounts();
        GameObject* o;
        if (c.ground) {
            BasicGround* g = new BasicGround;
            g->setBox(vek::Box(c.half));
            o = g;
        } else {
            BasicEnemy* e = new BasicEnemy;
            e->setBox(vek::Box(c.half));
            o = e;
        }
        // The last argument is the value that decides about fragments: with the same box at level
        // 2, value 0 gives 240 fragments and value 1 gives none, while the explosions stay at 52.
        // The object may still be read after the update, since FakeGame disposes the dead one
        // frame later.
        game.messenger()->destroy(nullptr, o, c.value);
        game.update();
        EXPECT_TRUE(o->isDead());
        EXPECT_TRUE(o->isDestroyed());
        EXPECT_EQ(spawnCounts().fractions - before.fractions, c.fractions) << c.level << " " << c.value;
        EXPECT_EQ(spawnCounts().explodes - before.explodes, c.explodes) << c.level << " " << c.value;
    }
}

TEST_F(Enemies, CreditGoesToADestroyingPlayerOnly) {
    TestPlayer* player = new TestPlayer;
    player->charge = 10.0f;
    CountingEnemy* parent = new CountingEnemy;
    parent->setBox(cube(5));
    parent->setCredit(5.0f);
    CountingEnemy* child = new CountingEnemy;
    child->setBox(cube(5));
    child->setCredit(7.0f);
    child->setParent(parent);
    game.update();
    // The player starts at 10 and gains the parent's credit of 5, which makes 15. Were the child
    // credited to the player as well, its 7 would bring the charge to 22.
    game.messenger()->destroy(player, parent, 0);
    game.update();
    EXPECT_EQ(player->charge, 15.0f);
    // The child, updated after its parent, follows in the same frame: no
    // sender, no credit.
    EXPECT_EQ(child->destroys, 1);
    EXPECT_EQ(child->lastDestroyer, nullptr);
    EXPECT_TRUE(child->isDead());
    EXPECT_EQ(player->charge, 15.0f);
}

TEST_F(Enemies, DamageDestroysOnceAndCreditsTheHittingPlayer) {
    TestPlayer* player = new TestPlayer;
    CountingEnemy* e = new CountingEnemy;
    e->setBox(cube(5));
    e->setLife(10.0f);
    game.update();
    // The player's hit is not the last, but it is the one credited.
    game.messenger()->damage(player, e, 4.0f, nullptr);
    // With the player's hit this queues four hits of 4 on a life of 10. They run 10, 6, 2, -2, and
    // the third destroys the enemy. The fourth must not count, or life would end at -6 and damage
    // at 16.
    for (int i = 0; i < 3; ++i) game.messenger()->damage(nullptr, e, 4.0f, nullptr);
    game.update();
    EXPECT_EQ(e->getLife(), -2.0f);
    EXPECT_EQ(e->getDamage(), 12.0f);
    EXPECT_EQ(e->destroys, 1);
    EXPECT_EQ(e->lastDestroyer, player);

    // Damage of 0 or less changes nothing.
    BasicEnemy* f = new BasicEnemy;
    f->setLife(3.0f);
    game.update();
    game.messenger()->damage(nullptr, f, 0.0f, nullptr);
    game.messenger()->damage(nullptr, f, -1.0f, nullptr);
    game.update();
    EXPECT_EQ(f->getLife(), 3.0f);
    EXPECT_FALSE(f->isDamaged());
    EXPECT_EQ(f->getLastHitFrame(), 0);
    // boost::any_cast wants the exact stored type and converts nothing, so an int32_t passed where
    // a float is expected throws. Callers by name have to pass 3.0f.
    EXPECT_THROW(f->call("setLife", boost::any(int32_t(3))), boost::bad_any_cast);
}

TEST_F(Enemies, BoundIsStrictAtItsFaceAndChildrenAreNotTested) {
    struct Case {
        float x;
        bool child;
        bool dies;
    } cases[] = {{1499.0f, false, false}, {1500.0f, false, true}, {1600.0f, true, false}};
    // An enemy lives at 1499 and dies at exactly 1500, so the face itself counts as outside. The
    // child enemy at 1600 is well beyond it and still lives.
    for (const Case& c : cases) {
        BasicEnemy* e = c.child ? static_cast<BasicEnemy*>(new ChildEnemy) : new BasicEnemy;
        e->setBox(cube(1));
        e->setPosition(vek::vector4(c.x, 0, 0));
        game.update();
        EXPECT_EQ(e->isDead(), c.dies) << c.x;
        game.messenger()->kill(nullptr, e);
    }
    // Grounds reach to 2000.
    BasicGround* g = new BasicGround;
    g->setBox(cube(1));
    // At 1999 an enemy would be past its limit of 1500, so survival here shows that grounds use
    // their own, wider one.
    g->setPosition(vek::vector4(0, 1999, 0));
    game.update();
    EXPECT_FALSE(g->isDead());
}

TEST_F(Enemies, DumpOrderOfTheEnemyStack) {
    BasicEnemy* e = new BasicEnemy;
    e->setLife(2.5f);
    e->setPosition(vek::vector4(1, 2, 3));
    // Compared as one whole string, so adding, moving or reformatting a dumped field fails here.
    // Floats are written with two decimals.
    EXPECT_EQ(e->dump(),
              "strivalon::BasicEnemy\n  life: 2.50\n  pos: 1.00, 2.00, 3.00\n  controler: none\n"
              "  relpos: 1.00, 2.00, 3.00\n  parent: none\n");
    Enemy* under = new Enemy;
    // An Enemy that was given no parent reports the globals object, not null, so callers can't use
    // a null check to find out whether a parent was set.
    EXPECT_EQ(under->getParent(), getGlobals());
    BasicGround* g = new BasicGround;
    // Only the place of dir, straight after the parent, is checked, not its value.
    EXPECT_NE(g->dump().find("  parent: none\n  dir: "), std::string::npos) << g->dump();
}

TEST_F(Enemies, HitFlashTintsAndInvincibleGlow) {
    struct Tint {
        int32_t count;
        float damage;
        vek::vector4 colour;
    } tints[] = {
        {0, 1.0f, vek::vector4(0.8f, 0.3f, 0, 1)},
        {1, 1.5f, vek::vector4(1, 0, 0, 1)},
        {2, 1.5f, vek::vector4(0.5f, 0.3f, 0, 1)},
        {3, 0.5f, vek::vector4(0.5f, 0.3f, 0, 1)},
        {4, 0.5f, vek::vector4(0.8f, 0.3f, 0, 1)},
    };
    // Counts 0 and 4 share one tint and counts 2 and 3 another. The colours are compared exactly,
    // so they have to be constants rather than blended values.
    for (const Tint& t : tints) {
        const vek::vector4 c = hitFlashColour(t.count, t.damage);
        EXPECT_EQ(c.x, t.colour.x) << t.count;
        EXPECT_EQ(c.y, t.colour.y) << t.count;
        EXPECT_EQ(c.z, t.colour.z) << t.count;
    }

    typedef HaveInvincibleMode<Enemy> Core;
    Core* core = new Core;
    core->setLife(5.0f);
    // The mode is on from construction, without a call to setInvincible.
    EXPECT_TRUE(core->isInvincible());
    game.update();
    EXPECT_FLOAT_EQ(core->getGlowColor().x, 0.02f);
    EXPECT_FLOAT_EQ(core->getGlowColor().z, 0.025f);
    core->flashGlow(true);   // already invincible: unchanged
    EXPECT_FLOAT_EQ(core->getGlowColor().x, 0.02f);
    // This hit of 2 is dropped and life stays at 5. The same hit after setInvincible(false) takes
    // it to 3.
    game.messenger()->damage(nullptr, core, 2.0f, nullptr);
    game.update();
    EXPECT_EQ(core->getLife(), 5.0f);
    core->setInvincible(false);
    // With the mode off the flash takes hold: red jumps to 2.0 at once, without a frame, and the
    // next update lowers it to 1.9.
    core->flashGlow(false);
    EXPECT_EQ(core->getGlowColor().x, 2.0f);
    game.update();
    EXPECT_FLOAT_EQ(core->getGlowColor().x, 1.9f);
    EXPECT_EQ(core->getGlowColor().z, 0.0f);
    game.messenger()->damage(nullptr, core, 2.0f, nullptr);
    game.update();
    EXPECT_EQ(core->getLife(), 3.0f);
    EXPECT_NE(core->dump().find("  invincible: false\n"), std::string::npos);
}

TEST_F(Enemies, PartsHandTheirHitsToTheParent) {
    typedef HaveMarunageAttrib<ChildEnemy> Part;
    TestPlayer* player = new TestPlayer;
    BasicEnemy* shell = new BasicEnemy;
    shell->setLife(20.0f);
    Part* part = new Part;
    part->setLife(4.0f);
    ChildEnemy::joinParent(shell, part);
    EXPECT_EQ(part->getGroup(), shell->getGroup());
    game.update();
    // The hit of 5 is more than the part's own life of 4, so a part that kept it would be
    // destroyed. Passed on, it leaves the shell with 20 - 5 = 15. The forwarded hit is a new
    // message, which is why it takes a second update to arrive.
    game.messenger()->damage(player, part, 5.0f, player);
    game.update();   // the part forwards
    game.update();   // the shell takes it
    EXPECT_EQ(part->getLife(), 4.0f);
    EXPECT_EQ(shell->getLife(), 15.0f);
}

TEST_F(Enemies, FreeFunctions) {
    EXPECT_FLOAT_EQ(cosineEase(0.5f), 0.5f);
    EXPECT_EQ(cosineEase(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(cosineEase(1.0f), 1.0f);
    // FakeGame has no players, and the search must then give null rather than fail.
    EXPECT_EQ(getClosestPlayer(vek::vector4()), nullptr);

    // Pushes from accelInRadius: strength max(0, power - distance / radius).
    test::Mover* near = new test::Mover;
    near->setPosition(vek::vector4(10, 0, 0));
    test::Mover* far = new test::Mover;
    far->setPosition(vek::vector4(0, 60, 0));
    test::Mover* outside = new test::Mover;
    outside->setPosition(vek::vector4(0, 0, 101));
    game.update();
    // With radius 100 and power 0.5, the mover at distance 10 gets 0.5 - 10/100 = 0.4, directed
    // away from the centre. At 60 the result would be -0.1, which is cut to 0 so that nothing is
    // pulled inwards.
    accelInRadius(game.messenger(), vek::vector4(), 100.0f, 0.5f);
    game.update();
    EXPECT_FLOAT_EQ(near->getVel().x, 0.4f);
    EXPECT_EQ(far->getVel().y, 0.0f);   // at radius x power or more: no push
    EXPECT_EQ(outside->getVel().z, 0.0f);

    // Crashes hurt from enemies and grounds, never from fragments.
    struct Case {
        int32_t type;
        float damage;
    } cases[] = {{TYPE_SOLID | TYPE_GROUND, 2.0f}, {TYPE_SOLID | TYPE_ENEMY, 2.0f},
                 {TYPE_SOLID | TYPE_ENEMY | TYPE_FRACTION, 0.0f}, {TYPE_ENEMY, 0.0f}};
    // Damage needs TYPE_SOLID together with ground or enemy, and TYPE_FRACTION cancels it.
    // TYPE_ENEMY without TYPE_SOLID does nothing.
    for (const Case& c : cases) {
        BasicEnemy* e = new BasicEnemy;
        e->setLife(10.0f);
        test::Obstacle* o = new test::Obstacle;
        o->type = c.type;
        game.update();
        // Filled in by hand because FakeGame finds no collisions. The enemy and the obstacle may
        // therefore share a position without adding damage of their own.
        CollideMessage m;
        m.from = o;
        takeCollisionDamage(&m, e, 2.0f);
        game.update();
        EXPECT_EQ(e->getDamage(), c.damage) << c.type;
    }

    // destroyAllEnemies: value 1, so no fragments.
    const SpawnCounts before = spawnCounts();
    BasicEnemy* e = new BasicEnemy;
    e->setBox(cube(40));
    game.update();
    destroyAllEnemies(game.messenger());
    game.update();
    EXPECT_TRUE(e->isDestroyed());
    EXPECT_EQ(spawnCounts().fractions, before.fractions);
}

TEST_F(Enemies, GroundsTravelWithTheScroll) {
    Ground* g = new Ground;
    // The scroll is global state, which FakeGame resets when it is built and when it goes. Two
    // frames at -2 move both grounds to x -4, and the MoveGround adds its own velocity of 1 a
    // frame, reaching y 2.
    setScroll(-2, 0, 0);
    MoveGround* m = new MoveGround;
    m->setVel(vek::vector4(0, 1, 0));
    game.update();
    game.update();
    EXPECT_EQ(g->getRelativePosition().x, -4.0f);
    EXPECT_EQ(m->getRelativePosition().x, -4.0f);
    EXPECT_EQ(m->getRelativePosition().y, 2.0f);
}

// ---- with the real Game and its parallel phase

using InGame = test::GameFixture;

TEST_F(InGame, OneGroupNeverCollidesAndNormalsPointAway) {
    CountingEnemy* parent = new CountingEnemy;
    parent->setBox(cube(10));
    CountingEnemy* part = new CountingEnemy;
    part->setBox(cube(10));
    // Parent and part stand only 5 apart and overlap, so the shared group is all that keeps them
    // out of each other's hits.
    part->setGroup(parent->getGroup());
    part->setPosition(vek::vector4(5, 0, 0));
    CountingEnemy* other = new CountingEnemy;
    other->setBox(cube(4));
    other->setPosition(vek::vector4(-12, 0, 0));
    for (int i = 0; i < 3; ++i) frame();
    for (GameObject* h : parent->hits) EXPECT_NE(h, part);
    for (GameObject* h : part->hits) EXPECT_NE(h, parent);
    // ASSERT rather than EXPECT, since front() on an empty list is undefined and the test has to
    // stop here.
    ASSERT_FALSE(other->hits.empty());
    EXPECT_EQ(other->hits.front(), parent);
    EXPECT_LT(other->normals.front().x, 0.0f);    // away from the parent at x = 0
    ASSERT_FALSE(parent->hits.empty());
    EXPECT_GT(parent->normals.front().x, 0.0f);
}

TEST_F(InGame, BoxModelsStayOutOfTheDrawListAndFailedConstructionsAreForgotten) {
    Enemy* owner = new Enemy;
    owner->setBox(cube(10));
    BoxModel* model = new BoxModel(owner);
    model->setBox(cube(2));
    frame();
    const ObjectList& draw = game->getDrawList();
    EXPECT_NE(std::find(draw.begin(), draw.end(), owner), draw.end());
    EXPECT_EQ(std::find(draw.begin(), draw.end(), model), draw.end());

    struct Zab : BasicEnemy {};
    struct Fighter : BasicEnemy {
        explicit Fighter(RefPtr<IControler> c) { setControler(c); }
    };
    const size_t before = game->getObjects().size();
    // The throw comes from the body of Fighter's constructor, when its BasicEnemy base is complete
    // and already in the game's list. C++ then destroys the base and frees the memory, so the
    // entry has to leave the list too.
    EXPECT_THROW(new Fighter(new TControler<Zab>), std::runtime_error);
    EXPECT_EQ(game->getObjects().size(), before);
    // An entry left behind would be a dangling pointer, and these frames would run into it.
    frame();
    frame();
    EXPECT_EQ(game->getObjects().size(), before);
}

} // namespace
