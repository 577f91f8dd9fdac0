// The stage 1 boss in a Game with a player: its factory, the entry, the
// escape timer under the shield, the phase switch and the end states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage1.h"
#include "game/enemies/blocks.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage1::Boss;

namespace {

class Stage1Boss : public ::testing::Test {
protected:
    void SetUp() override {
        boss = dynamic_cast<Boss*>(stage1::createBoss());
        ASSERT_NE(boss, nullptr);
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    // Frames until the boss is dead (at most limit).
    int framesUntilDead(int limit) { return h.framesUntilDead(boss, limit); }
    // Through the entry into the first attack.
    void enterAttack() {
        h.frames(500);
        ASSERT_TRUE(boss->inAttack1());
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

// The lasers fired since the last call, in creation order.
std::vector<Boss::BoundLaser*> newLasers(Game& g, int32_t& lastSerial) {
    std::vector<Boss::BoundLaser*> found;
    for (GameObject* o : g.getObjects()) {
        auto* l = dynamic_cast<Boss::BoundLaser*>(o);
        if (!l || l->getSerial() <= lastSerial) continue;
        found.push_back(l);
        lastSerial = l->getSerial();
    }
    return found;
}

TEST_F(Stage1Boss, TheFactoryBossLivesUntilItsKillMessage) {
    h.frames(20);
    EXPECT_FALSE(boss->isDead());
    messenger()->kill(nullptr, boss);
    h.frame();
    EXPECT_TRUE(boss->isDead());
}

// Invincible (and unhurt) through the 500 entry frames; the first attack
// begins at entry frame 500 and clears the flag in its first frame.
TEST_F(Stage1Boss, TheCoreIsInvincibleThroughTheEntry) {
    Boss::Core* core = boss->getStage1Core();
    const float life = core->getLife();
    EXPECT_EQ(life, 1900.0f);   // level 1
    for (int f = 1; f < 500; ++f) {
        messenger()->damage(nullptr, core, 10.0f, nullptr);
        h.frame();
        ASSERT_TRUE(boss->inEntry()) << f;
        ASSERT_EQ(boss->getStateFrame(), f);
        ASSERT_TRUE(core->isCoreInvincible()) << f;
    }
    EXPECT_EQ(core->getLife(), life);
    h.frame();
    EXPECT_TRUE(boss->inAttack1());
    EXPECT_EQ(boss->getStateFrame(), 0);
    EXPECT_TRUE(core->isCoreInvincible());
    h.frame();
    EXPECT_FALSE(core->isCoreInvincible());
    messenger()->damage(nullptr, core, 10.0f, nullptr);
    h.frame();
    EXPECT_EQ(core->getLife(), life - 10.0f);
}

// The timer stands while generator 0's part is shielded and runs once the
// shield is off or the part is gone, whatever generator 1 does.
TEST_F(Stage1Boss, TheEscapeTimerStandsWhileGeneratorZeroIsShielded) {
    h.frames(450);
    EXPECT_EQ(boss->getEscapeTimer(), 7200);
    EXPECT_TRUE(boss->getGenerator(0)->isShielded());
    h.frames(100);
    EXPECT_FALSE(boss->getGenerator(0)->isShielded());
    EXPECT_LT(boss->getEscapeTimer(), 7200);
    EXPECT_GT(boss->getEscapeTimer(), 7200 - 100);

    // Shielded again: stands; generator 0's part gone: runs.
    boss->shieldGenerators(1000);
    h.frame();
    const int32_t held = boss->getEscapeTimer();
    messenger()->kill(nullptr, boss->getGenerator(1)->getCollision());
    h.frames(10);
    EXPECT_EQ(boss->getEscapeTimer(), held);
    messenger()->kill(nullptr, boss->getGenerator(0)->getCollision());
    h.frame();   // the boss has run before the part went
    h.frames(10);
    EXPECT_EQ(boss->getEscapeTimer(), held - 10);
}

// Both parts destroyed come back unshielded 300 frames later.
TEST_F(Stage1Boss, DestroyedGeneratorsComeBackAfter300Frames) {
    enterAttack();
    h.frames(10);
    for (int i = 0; i < 2; ++i) messenger()->kill(nullptr, boss->getGenerator(i)->getCollision());
    h.frame();   // the parts go after the boss's update
    int n = 0;
    while (!boss->getGenerator(0)->getCollision() && n < 400) {
        h.frame();
        ++n;
    }
    EXPECT_EQ(n, 300);
    EXPECT_NE(boss->getGenerator(1)->getCollision(), nullptr);
    EXPECT_FALSE(boss->getGenerator(0)->isShielded());
}

// The blade state begins in the frame that sees 55 % life, then the second
// attack 181 frames later with five blade generators on the arms.
TEST_F(Stage1Boss, ThePhaseSwitchesAt55PercentLife) {
    enterAttack();
    Boss::Core* core = boss->getStage1Core();
    core->setLife(0.551f * 1900.0f);
    h.frames(5);
    EXPECT_TRUE(boss->inAttack1());
    core->setLife(0.55f * 1900.0f);
    h.frame();
    EXPECT_TRUE(boss->inBlades());
    EXPECT_TRUE(boss->getGenerator(0)->isShielded());
    h.frames(2);
    EXPECT_EQ(boss->getBladeGeneratorCount(), 5);
    h.frames(180);
    EXPECT_TRUE(boss->inAttack2());
}

// Each blade generator makes its blade at once; the blade slides out to 70;
// a lost blade comes back 240 frames later.
TEST_F(Stage1Boss, BladesSlideOutAndComeBack) {
    enterAttack();
    boss->getStage1Core()->setLife(0.5f * 1900.0f);
    h.frames(3);
    Boss::BladeGenerator* g = boss->getBladeGenerator(0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->getBlade(), nullptr);
    EXPECT_EQ(g->getBlade()->getGroup(), boss->getGroup());
    h.frames(300);
    ASSERT_NE(g->getBlade(), nullptr);
    EXPECT_EQ(g->getBlade()->getRelativePosition().y, 70.0f);
    messenger()->kill(nullptr, g->getBlade());
    h.frames(2);
    EXPECT_EQ(g->getBlade(), nullptr);
    int n = 0;
    while (!g->getBlade() && n < 400) {
        h.frame();
        ++n;
    }
    EXPECT_EQ(n, 240);
}

// A defeat runs the destroyed state to the kill at its frame 430 with the
// seconds left; an escape ends at its frame 360 with none.
TEST_F(Stage1Boss, TheDestroyedStateEndsAt430AndTheEscapeAt360) {
    enterAttack();
    h.frames(30);
    const int32_t timer = boss->getEscapeTimer();
    boss->getStage1Core()->setLife(0.0f);
    h.game->setBossTimeLeft(-1);
    // The arms go one by one: the state frame at which the boss sees each gone.
    int32_t gone[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    while (!boss->isDead() && n < 1000) {
        h.frame();
        ++n;
        for (int i = 0; i < 6; ++i)
            if (!gone[i] && !boss->getArm(i)) gone[i] = boss->getStateFrame();
    }
    EXPECT_EQ(n, 431);   // state frames 0 to 430
    const int32_t expected[6] = {401, 341, 251, 391, 371, 301};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gone[i], expected[i]) << "arm " << i;
    EXPECT_EQ(h.game->getBossTimeLeft(), secondsLeft(timer));
}

TEST_F(Stage1Boss, TheEscapeEndsAt360WithoutTimeLeft) {
    enterAttack();
    boss->setEscapeTimer(1);
    h.game->setBossTimeLeft(-1);
    h.frame();
    EXPECT_TRUE(boss->inEscapeState());
    EXPECT_EQ(framesUntilDead(1000), 360);
    EXPECT_EQ(h.game->getBossTimeLeft(), -1);
}

// Even shots come from generator 0, odd ones from generator 1 mirrored
// across the boss's horizontal axis; a missing part passes its turn to the
// other (generator 0's) or skips it (generator 1's); the fan turns on by 8
// degrees a shot either way.
TEST_F(Stage1Boss, TheLaserFanAlternatesAndMirrors) {
    enterAttack();
    int32_t last = 0;
    newLasers(*h.game, last);
    Boss::GeneratorCollision* g0 = boss->getGenerator(0)->getCollision();
    Boss::GeneratorCollision* g1 = boss->getGenerator(1)->getCollision();
    ASSERT_TRUE(g0 && g1);
    const int32_t n0 = boss->getShotCount();
    const float pi = 3.14159265f;
    auto expectShot = [&](int32_t n, GameObject* owner, float ySign) {
        const std::vector<Boss::BoundLaser*> l = newLasers(*h.game, last);
        ASSERT_EQ(l.size(), owner ? 1u : 0u) << n;
        if (!owner) return;
        const float a = 8.0f * static_cast<float>(n) * pi / 180.0f;
        EXPECT_EQ(l[0]->getOwner(), owner) << n;
        EXPECT_NEAR(l[0]->getVelocity().x, -3.0f * std::cos(a), 1e-4f) << n;
        EXPECT_NEAR(l[0]->getVelocity().y, ySign * -3.0f * std::sin(a), 1e-4f) << n;
    };
    const bool evenFirst = n0 % 2 == 0;
    boss->shootBoundLaser();
    expectShot(n0, evenFirst ? g0 : g1, evenFirst ? 1.0f : -1.0f);
    boss->shootBoundLaser();
    expectShot(n0 + 1, evenFirst ? g1 : g0, evenFirst ? -1.0f : 1.0f);

    messenger()->kill(nullptr, g1);
    h.frame();
    newLasers(*h.game, last);
    const int32_t n = boss->getShotCount();
    boss->shootBoundLaser();
    boss->shootBoundLaser();
    std::vector<Boss::BoundLaser*> l = newLasers(*h.game, last);
    ASSERT_EQ(l.size(), 1u) << "generator 1's turn is skipped";
    EXPECT_EQ(l[0]->getOwner(), g0);
    EXPECT_EQ(boss->getShotCount(), n + 2);

    messenger()->kill(nullptr, g0);
    boss->regenerateGenerators();   // generator 1 only: 0's part is still there this frame
    h.frame();
    boss->regenerateGenerators();
    Boss::GeneratorCollision* g1b = boss->getGenerator(1)->getCollision();
    Boss::GeneratorCollision* g0b = boss->getGenerator(0)->getCollision();
    ASSERT_NE(g1b, nullptr);
    messenger()->kill(nullptr, g0b);
    h.frame();
    newLasers(*h.game, last);
    const int32_t m = boss->getShotCount();
    boss->shootBoundLaser();
    expectShot(m, g1b, -1.0f);
    boss->shootBoundLaser();
    expectShot(m + 1, g1b, -1.0f);
}

// Blocks against the parts: only the exact classes count (a LongBlock,
// derived from LargeBlock, passes through).
TEST(Stage1Parts, BlocksHitThePartsByTheirExactClass) {
    bosstest::Harness h;
    enum Kind { Medium, Large, Long };
    struct Case {
        const char* part;
        Kind block;
        float partLoss;   // -1: destroyed
        float blockLoss;  // -1: destroyed
    };
    const Case cases[] = {
        {"generator", Medium, 8, -1},  {"generator", Large, 15, -1}, {"generator", Long, 0, 0},
        {"blade", Medium, 15, 3},      {"blade", Large, -1, 5},      {"blade", Long, 0, 0},
        {"guard", Medium, -1, 3},      {"guard", Large, -1, 3},      {"guard", Long, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string part = c.part;
        BasicEnemy* enemyPart = nullptr;
        Breakable<IEnemy>* breakable = nullptr;
        if (part == "generator") {
            auto* g = new Boss::GeneratorCollision(new Boss::Generator());
            breakable = g;
        } else if (part == "blade") {
            enemyPart = new Boss::Blade();
        } else {
            enemyPart = new Boss::WallGuard();
        }
        GameObject* p = enemyPart ? static_cast<GameObject*>(enemyPart) : breakable;
        auto life = [&] { return enemyPart ? enemyPart->getLife() : breakable->getLife(); };
        MediumBlock* block = c.block == Medium ? new MediumBlock() : c.block == Large ? new LargeBlock() : new LongBlock();
        block->setPosition(vek::vector4(400.0f, 300.0f, 0.0f));   // clear of the part: this message only
        h.frame();
        const float partLife = life(), blockLife = block->getLife();
        CollideMessage m;
        m.from = block;
        m.to = p;
        static_cast<HaveMessageQueue<Object>*>(p)->onCollide(&m);
        h.frame();
        const std::string what = part + " / block " + std::to_string(c.block);
        if (c.partLoss < 0) EXPECT_TRUE(p->isDestroyed()) << what;
        else EXPECT_EQ(partLife - life(), c.partLoss) << what;
        if (c.blockLoss < 0) EXPECT_TRUE(block->isDestroyed()) << what;
        else EXPECT_EQ(blockLife - block->getLife(), c.blockLoss) << what;
        h.game->destroyAllObjects();
    }
}

// A bound laser turns back off terrain, destroys itself on its 21st bounce,
// and one that leaves the screen is killed without effects.
TEST(Stage1Parts, TheBoundLaserBouncesTwentyTimesThenGoes) {
    bosstest::Harness h;
    setScroll(0.0f, 0.0f, 0.0f);
    for (float x : {-60.0f, 60.0f}) {
        StaticGround* wall = new StaticGround();
        wall->setBox(vek::Box(vek::vector4(20.0f, 200.0f, 50.0f)));
        wall->setPosition(vek::vector4(x, 0.0f, 0.0f));
    }
    auto* laser = new Boss::BoundLaser(nullptr, vek::vector4(0.0f, 150.0f, 0.0f), vek::vector4(3.0f, 0.0f, 0.0f, 0.0f));   // clear of the ship
    const int32_t serial = laser->getSerial();
    int frames = 0, turns = 0;
    float vx = 3.0f;
    while (liveBySerial(serial) && frames < 2000) {
        h.frame();
        ++frames;
        if (GameObject* o = liveBySerial(serial)) {
            const float v = static_cast<Boss::BoundLaser*>(o)->getVelocity().x;
            if ((v > 0) != (vx > 0)) ++turns;
            vx = v;
            EXPECT_LT(std::fabs(o->getPosition().x), 40.0f) << "inside the walls";
        }
    }
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(turns, 20) << "the 21st bounce destroys it";

    auto* away = new Boss::BoundLaser(nullptr, vek::vector4(0.0f, 250.0f, 0.0f), vek::vector4(0.0f, 3.0f, 0.0f, 0.0f));
    int n = 0;
    while (!away->isDead() && n < 2000) {
        h.frame();
        ++n;
    }
    EXPECT_TRUE(away->isDead());
    EXPECT_FALSE(away->isDestroyed()) << "killed, not destroyed";
}

// The fighters fly their curve to its end, mirrored on demand, and are
// killed there.
TEST(Stage1Parts, TheFightersFlyTheirCurvesToTheEnd) {
    bosstest::Harness h;
    setScroll(0.0f, 0.0f, 0.0f);
    const struct { bool cross, mx, my; float endX, endY; } cases[] = {
        {false, false, false, 0, -240}, {false, true, true, 0, 240},
        {true, false, false, -1000, -240}, {true, true, false, 1000, -240}, {true, false, true, -1000, 240}};
    for (const auto& c : cases) {
        RefPtr<IControler> ctl;
        if (c.cross) ctl = RefPtr<IControler>(new stage1::Fighter_Cross(c.mx, c.my));
        else ctl = RefPtr<IControler>(new stage1::Fighter_Turn(c.mx, c.my));
        Fighter* f = new Fighter(ctl);
        const float y0 = c.my ? -300.0f : 300.0f;   // clear of the ship
        f->setPosition(vek::vector4(0.0f, y0, 0.0f));
        vek::vector4 last;
        int n = 0;
        while (!f->isDead() && n < 2000) {
            last = f->getPosition();
            h.frame();
            ++n;
        }
        EXPECT_TRUE(f->isDead()) << c.cross << c.mx << c.my;
        EXPECT_NEAR(last.x, c.endX, 4.0f) << c.cross << c.mx << c.my;
        EXPECT_NEAR(last.y - y0, c.endY, 4.0f) << c.cross << c.mx << c.my;
        h.game->destroyAllObjects();
    }
}

// A wall drifts left, slides along against its direction ever faster, and
// a touch of the arms' group steps it one unit along its direction instead.
TEST(Stage1Parts, AWallDriftsAndIsPushedByTheArms) {
    bosstest::Harness h;
    setScroll(0.0f, 0.0f, 0.0f);
    const int32_t armsGroup = Solid::newGroup();
    auto* wall = new Boss::Wall(vek::vector4(0.0f, 1.0f, 0.0f, 0.0f), armsGroup);
    wall->setPosition(vek::vector4(300.0f, 0.0f, 0.0f));
    auto* arm = new Boss::Arm();
    arm->setBox(vek::Box(vek::vector4(5.0f, 5.0f, 5.0f)));
    arm->setPosition(vek::vector4(0.0f, -300.0f, 0.0f));
    auto* stranger = new Boss::Arm();
    stranger->setBox(vek::Box(vek::vector4(5.0f, 5.0f, 5.0f)));
    stranger->setPosition(vek::vector4(0.0f, -400.0f, 0.0f));
    h.frames(2);
    EXPECT_NEAR(wall->getRelativePosition().x, 299.2f, 1e-4f);
    EXPECT_NEAR(wall->getRelativePosition().y, -0.3f, 1e-5f);
    CollideMessage m;
    m.from = stranger;
    wall->onCollide(&m);
    h.frame();
    EXPECT_NEAR(wall->getRelativePosition().y, -0.6f, 1e-5f) << "another group does not push";
    arm->setGroup(armsGroup);
    m.from = arm;
    wall->onCollide(&m);
    h.frame();
    EXPECT_NEAR(wall->getRelativePosition().y, 0.4f, 1e-5f);
    h.frame();
    EXPECT_NEAR(wall->getRelativePosition().y, 0.3f, 1e-5f);
}

// Blocks and fragments thrown into the core count 1.5 times, as plain
// damage that the invincible core still refuses.
TEST_F(Stage1Boss, TheCoreTakesBlocksOneAndAHalfTimes) {
    Boss::Core* core = boss->getStage1Core();
    MediumBlock* block = new MediumBlock();
    h.frame();
    const float life = core->getLife();
    messenger()->damage(nullptr, core, 10.0f, block);
    h.frames(3);
    EXPECT_EQ(core->getLife(), life) << "invincible in the entry";
    core->setCoreInvincible(false);
    messenger()->damage(nullptr, core, 10.0f, block);
    h.frame();
    h.frame();
    EXPECT_EQ(core->getLife(), life - 15.0f);
}

// A player in the core's clamp box: the jaws flash red, close from their
// opening to 160 over 90 frames, hold 100 frames, then reopen; a player
// still inside starts the next close at once.
TEST_F(Stage1Boss, TheClampClosesOnAPlayerInsideAndReopens) {
    enterAttack();
    IPlayer* p = h.game->getPlayer(0);
    ASSERT_NE(p, nullptr);
    p->setInvincible(100000);
    auto keepInside = [&] { p->setPosition(boss->getCore()->getPosition()); };
    keepInside();
    h.frame();
    ASSERT_EQ(boss->getClampState(), 1);
    EXPECT_GT(boss->getArm(0)->emission.x, 0.9f);
    // Frames the clamp stays in a sub-state.
    auto framesIn = [&](int32_t state) {
        int n = 0;
        while (boss->getClampState() == state && n < 200) {
            keepInside();
            h.frame();
            ++n;
        }
        return n;
    };
    EXPECT_EQ(framesIn(1), 90);
    EXPECT_EQ(boss->getArmLayer()->getOpening(), 160.0f);
    EXPECT_EQ(framesIn(2), 100);
    keepInside();
    h.frame();
    EXPECT_EQ(boss->getClampState(), 1) << "a player still inside";
}

} // namespace
