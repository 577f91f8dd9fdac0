// The stage 3 boss in a Game with a player: its entry with the guards, the
// block throws of its own random source, the rising cell wall, the damage
// rules, the laser patterns, the phase switch and the end states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage3.h"
#include "game/enemies/blocks.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage3::Boss;
using strivalon::stage3::CellBlock;
using strivalon::stage3::CellGround;

using bosstest::countLive;
using bosstest::newObjects;

namespace {

class Stage3Boss : public ::testing::Test {
protected:
    void SetUp() override {
        setScroll(0.0f, 0.0f, 0.0f);
        boss = dynamic_cast<Boss*>(stage3::createBoss());
        ASSERT_NE(boss, nullptr);
        if (IPlayer* p = h.game->getPlayer(0)) p->setInvincible(1000000);
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    int framesUntilDead(int limit) { return h.framesUntilDead(boss, limit); }
    // Through the entry (240 frames) into the first attack, and on until
    // the core can be hurt.
    void enterAttack() {
        h.frames(241);
        ASSERT_TRUE(boss->inAttack1());
        h.frames(120);
        ASSERT_FALSE(boss->getStage3Core()->isCoreInvincible());
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

// The body glides in to x = 250 in 180 frames, the guards come at frame
// 180, the first attack begins at 240 and sets the scroll going up; the
// core is invincible (and the escape timer stands) until attack frame 120.
TEST_F(Stage3Boss, TheEntryGlidesInAndTheCoreOpensAtAttackFrame120) {
    Boss::Core* core = boss->getStage3Core();
    EXPECT_EQ(core->getLife(), 2400.0f);   // level 1
    h.frames(180);
    EXPECT_NEAR(boss->getBodyLayer()->getRelativePosition().x, 250.0f, 1e-3f);
    for (int i = 0; i < 4; ++i) EXPECT_NE(boss->getGuard(i), nullptr) << i;
    ASSERT_NE(boss->getGuardLayer2(), nullptr);
    EXPECT_EQ(boss->getGuardLayer2()->getParent(), boss->getGuardLayer());
    h.frames(59);
    EXPECT_TRUE(boss->inEntry());
    h.frame();
    EXPECT_TRUE(boss->inAttack1());
    EXPECT_EQ(boss->getStateFrame(), 0);
    h.frame();
    EXPECT_EQ(scrollStep.y, 0.7f);
    for (int f = 2; f < 120; ++f) h.frame();
    h.expectCoreOpensNextFrame(boss, core);
}

// Every throw (a large block every 220 boss frames, a medium one every 200)
// comes from the boss's own source seeded with 2: the same blocks, placed,
// sped and turned alike, however the Game's source stands.
TEST(Stage3Blocks, ThrowsRepeatWhateverTheGameSourceDid) {
    struct Throw {
        bool large;
        vek::vector4 position, velocity, axis;
    };
    auto throws = [](int gameDraws) {
        bosstest::Harness h;
        setScroll(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < gameDraws; ++i) gameRandom();
        stage3::createBoss();
        std::vector<Throw> out;
        int32_t last = 0;
        for (int f = 0; f < 660; ++f) {
            h.frame();
            for (MediumBlock* b : newObjects<MediumBlock>(*h.game, last))
                out.push_back(Throw{dynamic_cast<LargeBlock*>(b) != nullptr, b->getRelativePosition(), b->getVel(),
                                    b->getAxis()});
        }
        return out;
    };
    const std::vector<Throw> a = throws(0), b = throws(7);
    ASSERT_EQ(a.size(), 6u);   // 200, 220, 400, 440, 600, 660
    ASSERT_EQ(b.size(), a.size());
    const bool large[6] = {false, true, false, true, false, true};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].large, large[i]) << i;
        EXPECT_EQ(a[i].large, b[i].large) << i;
        for (const auto& v : {std::make_pair(a[i].position, b[i].position), std::make_pair(a[i].velocity, b[i].velocity),
                              std::make_pair(a[i].axis, b[i].axis)}) {
            EXPECT_EQ(v.first.x, v.second.x) << i;
            EXPECT_EQ(v.first.y, v.second.y) << i;
            EXPECT_EQ(v.first.z, v.second.z) << i;
        }
        // From above the field, falling.
        EXPECT_GT(a[i].position.y, 440.0f) << i;
        EXPECT_LT(a[i].velocity.y, 0.0f) << i;
    }
}

// Rows of 17 cells come only with a vertical scroll, one each 60 units of
// it, at the bottom of the field under the top layer in the boss's group.
TEST_F(Stage3Boss, CellRowsComeOnlyWithAVerticalScroll) {
    const struct {
        float x, y;
        int rows;
    } cases[] = {{0.0f, 0.0f, 0}, {3.0f, 0.0f, 0}, {0.0f, 0.7f, 2}, {0.0f, -0.7f, 2}, {0.5f, 1.0f, 3}};
    for (const auto& c : cases) {
        // Within the entry, which leaves the scroll alone.
        setScroll(c.x, c.y, 0.0f);
        int32_t last = 0;
        int cells = 0;
        for (int f = 0; f < 200; ++f) {
            h.frame();
            const std::vector<CellBlock*> row = newObjects<CellBlock>(*h.game, last);
            if (row.empty()) continue;
            cells += static_cast<int>(row.size());
            ASSERT_EQ(row.size(), 17u) << c.x << "," << c.y;
            for (size_t i = 0; i < row.size(); ++i) {
                EXPECT_EQ(row[i]->getParent(), boss->getTopLayer());
                EXPECT_EQ(row[i]->getGroup(), boss->getGroup());
                EXPECT_NEAR(row[i]->getRelativePosition().x, 60.0f * static_cast<float>(i) - 480.0f, 1.0f);
                EXPECT_NEAR(row[i]->getRelativePosition().y, -540.0f, 2.0f);
            }
        }
        EXPECT_EQ(boss->getRowCount(), c.rows) << c.x << "," << c.y;
        EXPECT_EQ(cells, 17 * c.rows) << c.x << "," << c.y;
        EXPECT_TRUE(boss->inEntry());
        h.game->destroyAllObjects();
        setScroll(0.0f, 0.0f, 0.0f);
        boss = dynamic_cast<Boss*>(stage3::createBoss());
    }
}

// A guard cannot be hit while it fades in: a block held inside it is first
// touched in the frame after its opacity passes 0.5.
TEST_F(Stage3Boss, GuardsCannotBeHitUntilHalfVisible) {
    h.frames(180);
    Boss::Guard* g = boss->getGuard(0);
    ASSERT_NE(g, nullptr);
    MediumBlock* block = new MediumBlock();
    int touched = -1, opened = -1;
    for (int f = 0; f < 400 && touched < 0; ++f) {
        block->setPosition(g->getCenter());
        block->setVel(vek::vector4(0.0f, 0.0f, 0.0f, 0.0f));
        const float life = block->getLife();
        const bool wasOpen = g->getOpacity() > 0.5f;
        h.frame();
        if (opened < 0 && g->getOpacity() > 0.5f) opened = f;
        if (block->getLife() < life) {
            touched = f;
            EXPECT_TRUE(wasOpen) << f;
            EXPECT_NEAR(life - block->getLife(), 0.4f, 1e-4f);
        }
    }
    EXPECT_GT(opened, 150);
    EXPECT_EQ(touched, opened + 1);
    EXPECT_LT(g->getOpacity(), 0.8f);
}

// Below 35 % life the core glides to (0, -150) in 240 frames while it cannot
// be hurt, then the second attack opens it at its frame 100, eases the
// scroll toward 0.45 from frame 480 and turns the top layer.
TEST_F(Stage3Boss, ThePhaseSwitchesBelow35PercentLife) {
    enterAttack();
    Boss::Core* core = boss->getStage3Core();
    core->setLife(0.35f * 2400.0f);
    h.frames(5);
    EXPECT_TRUE(boss->inAttack1());
    core->setLife(0.3499f * 2400.0f);
    h.frame();
    EXPECT_TRUE(boss->inTransform());
    EXPECT_TRUE(core->isCoreInvincible());
    h.frames(240);
    EXPECT_TRUE(boss->inAttack2());
    EXPECT_EQ(boss->getStateFrame(), 0);
    EXPECT_NEAR(boss->getBodyLayer()->getRelativePosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(boss->getBodyLayer()->getRelativePosition().y, -150.0f, 1e-3f);
    h.frames(99);
    EXPECT_TRUE(core->isCoreInvincible());
    h.frame();
    EXPECT_FALSE(core->isCoreInvincible());
    h.frames(379);
    EXPECT_EQ(scrollStep.y, 0.7f);
    h.frames(200);
    EXPECT_LT(scrollStep.y, 0.7f);
    EXPECT_GT(scrollStep.y, 0.45f);
    EXPECT_GT(boss->getTopLayer()->getRotateSpeed(), 0.0f);
    EXPECT_LT(boss->getTopLayer()->getRotateSpeed(), 0.04f);
}

// Only from the switch on do two cells of every fifth row stand as
// grounds: cells 5 and 11 in rows 10, 20, ...; 4 and 12 in rows 5, 15, ...
TEST_F(Stage3Boss, TheSecondHalfRaisesHardCellsInEveryFifthRow) {
    enterAttack();
    // A row a frame (the rows leave their bound within 25 frames).
    setScroll(0.0f, 61.0f, 0.0f);
    // The cells of the rows raised over n frames, by row number.
    auto rows = [&](int frames) {
        std::vector<std::pair<int32_t, std::vector<int>>> out;
        int32_t lastBlock = 0, lastGround = 0;
        newObjects<CellBlock>(*h.game, lastBlock);
        newObjects<CellGround>(*h.game, lastGround);
        for (int f = 0; f < frames; ++f) {
            h.frame();
            const std::vector<CellBlock*> blocks = newObjects<CellBlock>(*h.game, lastBlock);
            const std::vector<CellGround*> grounds = newObjects<CellGround>(*h.game, lastGround);
            if (blocks.empty() && grounds.empty()) continue;
            EXPECT_EQ(blocks.size() + grounds.size(), 17u);
            std::vector<int> hard;
            for (CellGround* g : grounds) {
                EXPECT_EQ(g->getParent(), boss->getTopLayer());
                hard.push_back(static_cast<int>(std::lround((g->getRelativePosition().x + 480.0f) / 60.0f)));
            }
            out.emplace_back(boss->getRowCount(), hard);
        }
        return out;
    };
    const auto first = rows(25);
    ASSERT_EQ(first.size(), 25u);
    for (const auto& r : first) EXPECT_TRUE(r.second.empty()) << "row " << r.first;
    boss->getStage3Core()->setLife(0.1f * 2400.0f);
    h.frame();
    ASSERT_TRUE(boss->inTransform());
    const auto second = rows(25);
    ASSERT_EQ(second.size(), 25u);
    int hardRows = 0;
    for (const auto& r : second) {
        std::vector<int> want;
        if (r.first % 10 == 0) want = {5, 11};
        else if (r.first % 10 == 5) want = {4, 12};
        EXPECT_EQ(r.second, want) << "row " << r.first;
        hardRows += want.empty() ? 0 : 1;
    }
    EXPECT_EQ(hardRows, 5);
}

// A defeat clears the field at once, lets the guards go one by one and
// ends with the kill at destroyed frame 400, the core blown up and the
// seconds left recorded.
TEST_F(Stage3Boss, TheDestroyedStateEndsAt400) {
    enterAttack();
    h.frames(300);
    ASSERT_GT(countLive<CellBlock>(*h.game), 0);
    const int32_t timer = boss->getEscapeTimer();
    Boss::Core* core = boss->getStage3Core();
    const int32_t coreSerial = core->getSerial();
    core->setLife(0.0f);
    h.game->setBossTimeLeft(-1);
    int32_t gone[4] = {0, 0, 0, 0};
    bool coreDestroyed = false;
    int n = 0;
    while (!boss->isDead() && n < 1000) {
        h.frame();
        ++n;
        if (n == 3) {
            EXPECT_EQ(countLive<CellBlock>(*h.game), 0);
            EXPECT_EQ(countLive<Boss::Guard>(*h.game), 4);
        }
        for (int i = 0; i < 4; ++i)
            if (!gone[i] && !boss->getGuard(i)) gone[i] = boss->getStateFrame();
        if (GameObject* c = liveBySerial(coreSerial)) coreDestroyed |= c->isDestroyed();
    }
    EXPECT_EQ(n, 401);   // state frames 0 to 400
    const int32_t expected[4] = {361, 321, 241, 281};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gone[i], expected[i]) << "guard " << i;
    EXPECT_EQ(h.game->getBossTimeLeft(), secondsLeft(timer));
    h.frames(2);
    EXPECT_TRUE(coreDestroyed || liveBySerial(coreSerial) == nullptr);
}

// Destroyed within the entry, before the guards exist: the same plan.
TEST_F(Stage3Boss, ADefeatBeforeTheGuardsRunsTheDestroyedStateWithoutThem) {
    h.frames(100);
    messenger()->destroy(nullptr, boss, 0);
    EXPECT_EQ(framesUntilDead(1000), 401);   // handled before the update of its frame: state frames 0 to 400
    EXPECT_EQ(countLive<Boss::Guard>(*h.game), 0);
}

// The escape moves the top layer 1000 along +x (t^2 over 180 frames after
// frame 60), ends at its frame 240 without time left, and a defeat during
// it does not interrupt it.
TEST_F(Stage3Boss, TheEscapeEndsAt240AndIsNotInterrupted) {
    enterAttack();
    boss->setEscapeTimer(1);
    h.game->setBossTimeLeft(-1);
    h.frame();
    ASSERT_TRUE(boss->inEscapeState());
    const float x0 = boss->getTopLayer()->getRelativePosition().x;
    h.frames(150);
    EXPECT_NEAR(boss->getTopLayer()->getRelativePosition().x - x0, 250.0f, 1e-2f);
    boss->getStage3Core()->setLife(0.0f);
    EXPECT_EQ(framesUntilDead(1000), 90);
    EXPECT_EQ(h.game->getBossTimeLeft(), -1);
}

// Whatever hits the core or a guard: the ship's rays and laser do nothing;
// other damage reaches the core (90 % of it through a guard) once it is
// not invincible.
TEST_F(Stage3Boss, RaysAndTheLaserDoNothingToTheCore) {
    h.frames(200);
    Boss::Core* core = boss->getStage3Core();
    GameObject* ship = h.game->getPlayer(0);
    enum To { ToCore, ToGuard };
    enum Source { None, ARay, ALaser, ABlock };
    const struct {
        const char* what;
        To to;
        Source source;
        bool invincible;
        float loss;
    } cases[] = {
        {"ray", ToCore, ARay, false, 0.0f},
        {"laser", ToCore, ALaser, false, 0.0f},
        {"ray at a guard", ToGuard, ARay, false, 0.0f},
        {"laser at a guard", ToGuard, ALaser, false, 0.0f},
        {"block", ToCore, ABlock, false, 10.0f},
        {"plain", ToCore, None, false, 10.0f},
        {"plain, invincible", ToCore, None, true, 0.0f},
        {"block at a guard", ToGuard, ABlock, false, 9.0f},
        {"at a guard, invincible", ToGuard, None, true, 0.0f},
    };
    for (const auto& c : cases) {
        core->setCoreInvincible(c.invincible);
        const float life = core->getLife();
        // Made afresh: the source is read when the message is handled.
        GameObject* source = nullptr;
        if (c.source == ARay) source = new Ray(ship, vek::vector4(0.0f, 400.0f, 0.0f), vek::vector4(0.0f, 1.0f, 0.0f, 0.0f), nullptr);
        else if (c.source == ALaser) source = new GLaser(ship);
        else if (c.source == ABlock) {
            MediumBlock* block = new MediumBlock();
            block->setPosition(vek::vector4(-400.0f, 400.0f, 0.0f));
            source = block;
        }
        messenger()->damage(ship, c.to == ToCore ? static_cast<GameObject*>(core) : boss->getGuard(1), 10.0f, source);
        h.frames(3);
        EXPECT_NEAR(life - core->getLife(), c.loss, 1e-3f) << c.what;
    }
}

// Cells against blocks and fragments: a large block crushes a cell, a
// medium one deals 7, each block taking 1; a fragment's hit counts 2.5
// times. A cell ground takes nothing.
TEST(Stage3Cells, BlocksAndFragmentsAgainstTheCells) {
    bosstest::Harness h;
    setScroll(0.0f, 0.0f, 0.0f);
    enum Kind { Medium, Large, Long };
    const struct {
        Kind block;
        float cellLoss;   // -1: destroyed
        float blockLoss;
    } cases[] = {{Medium, 7, 1}, {Large, -1, 1}, {Long, 0, 0}};
    for (const auto& c : cases) {
        CellBlock* cell = new CellBlock();
        cell->setPosition(vek::vector4(400.0f, -300.0f, 0.0f));
        MediumBlock* block = c.block == Medium ? new MediumBlock() : c.block == Large ? new LargeBlock() : new LongBlock();
        block->setPosition(vek::vector4(-400.0f, 300.0f, 0.0f));   // apart: this message only
        h.frame();
        const float cellLife = cell->getLife(), blockLife = block->getLife();
        CollideMessage m;
        m.from = block;
        m.to = cell;
        cell->onCollide(&m);
        h.frame();
        if (c.cellLoss < 0) EXPECT_TRUE(cell->isDestroyed()) << c.block;
        else EXPECT_EQ(cellLife - cell->getLife(), c.cellLoss) << c.block;
        EXPECT_EQ(blockLife - block->getLife(), c.blockLoss) << c.block;
        h.game->destroyAllObjects();
    }

    CellBlock* cell = new CellBlock();
    cell->setPosition(vek::vector4(400.0f, -300.0f, 0.0f));
    h.frame();
    // A fragment of the ship's making (any fragment cube) as the source.
    GameObject* fragment = nullptr;
    spawnFractions(1, vek::Box(vek::vector4(1.0f, 1.0f, 1.0f)), vek::matrix44());
    h.frame();
    for (GameObject* o : h.game->getObjects())
        if (isFraction(o) && !o->isDead()) fragment = o;
    ASSERT_NE(fragment, nullptr);
    h.game->getThreadSpecificMethod()->damage(nullptr, cell, 2.0f, fragment);
    h.frames(2);
    EXPECT_EQ(cell->getLife(), 12.5f - 5.0f);
}

// Each pattern's first volleys, seen from a core at (300, 0) aiming at
// the origin (A = -x): the bits' offsets from the core, their directions,
// how many a volley places, how often, and how many volleys.
TEST(Stage3Lasers, ThePatternsPlaceTheirVolleys) {
    struct Bit {
        float dx, dy, ax, ay;   // offset of the destination, direction
        int32_t delay;
    };
    const float r = std::sqrt(0.5f);
    const struct {
        const char* name;
        int every, volleys, perVolley;
        std::vector<Bit> first;   // the first volley (and the second's first bit)
    } cases[] = {
        {"1", 10, 13, 1, {{50, 360, -1, 0, 40}, {50, 300, -1, 0, 40}}},
        {"1 set", 10, 13, 1, {{50, -360, -1, 0, 40}, {50, -300, -1, 0, 40}}},
        {"2", 20, 5, 4, {{-50, -20, -1, 0, 30}, {-50, 20, -1, 0, 30}, {100, -50, -1, 0, 120}, {100, 50, -1, 0, 120}}},
        {"3", 10, 13, 1, {{125 * r + 120 * r, -125 * r + 120 * r, -r, r, 40}}},
        {"3 set", 10, 13, 1, {{125 * r + 120 * r, 125 * r - 120 * r, -r, -r, 40}}},
        {"4", 15, 9, 2, {{-50, -340, -1, 0, 60}, {50, 340, -1, 0, 60}}},
        {"11", 10, 4, 2, {{-50, 0, -1, 0, 60}, {-25, -50, -1, 0, 60}}},
        {"12", 8, 44, 1, {}},
        {"13", 5, 24, 1, {{0, 80, 0, 1, 40}, {80 * std::cos(1.8326f), 80 * std::sin(1.8326f), std::cos(1.8326f),
                                           std::sin(1.8326f), 40}}},
        {"13 set", 5, 24, 1, {{0, -80, 0, -1, 40}, {80 * std::cos(-1.8326f), 80 * std::sin(-1.8326f),
                                             std::cos(-1.8326f), std::sin(-1.8326f), 40}}},
    };
    for (const auto& c : cases) {
        bosstest::Harness h;
        setScroll(0.0f, 0.0f, 0.0f);
        auto* core = new Boss::Core();
        core->setPosition(vek::vector4(300.0f, 0.0f, 0.0f));
        h.frame();
        const vek::vector4 target(0.0f, 0.0f, 0.0f);
        const std::string n = c.name;
        auto make = [&]() -> GameObject* {
            if (n == "1" || n == "1 set") return new Boss::ShootPararelLaser1(target, core, n == "1 set");
            if (n == "2") return new Boss::ShootPararelLaser2(target, core);
            if (n == "3" || n == "3 set") return new Boss::ShootPararelLaser3(target, core, n == "3 set");
            if (n == "4") return new Boss::ShootPararelLaser4(target, core);
            if (n == "11") return new Boss::ShootPararelLaser11(target, core, 4);
            if (n == "12") return new Boss::ShootPararelLaser12(target, core);
            return new Boss::ShootPararelLaser13(target, core, n == "13 set");
        };
        GameObject* p = make();
        int32_t last = 0;
        std::vector<int> volleyFrames;
        // Read when placed: a bit is gone a while after it has fired.
        struct Placed {
            vek::vector4 destination, direction;
            int32_t delay;
            GameObject* owner;
        };
        std::vector<Placed> bits;
        int frames = 0;
        while (!p->isDead() && frames < 500) {
            h.frame();
            ++frames;
            const std::vector<LaserBit*> placed = newObjects<LaserBit>(*h.game, last);
            if (placed.empty()) continue;
            volleyFrames.push_back(frames);
            // The first volley of "11" has one bit, the rest two.
            const size_t want = n == "11" && volleyFrames.size() == 1 ? 1u : static_cast<size_t>(c.perVolley);
            EXPECT_EQ(placed.size(), want) << n << " volley " << volleyFrames.size();
            for (LaserBit* b : placed) bits.push_back(Placed{b->destination, b->getDirection(), b->travel, b->getOwner()});
        }
        ASSERT_EQ(static_cast<int>(volleyFrames.size()), c.volleys) << n;
        for (size_t i = 1; i < volleyFrames.size(); ++i)
            EXPECT_EQ(volleyFrames[i] - volleyFrames[i - 1], c.every) << n << " volley " << i;
        if (n == "12") EXPECT_EQ(frames, 350) << "dead when its counter reaches 350";
        else EXPECT_EQ(frames, volleyFrames.back()) << n << ": dead in the update of its last volley";
        for (size_t i = 0; i < c.first.size(); ++i) {
            const Bit& b = c.first[i];
            EXPECT_NEAR(bits[i].destination.x - 300.0f, b.dx, 1e-3f) << n << " bit " << i;
            EXPECT_NEAR(bits[i].destination.y, b.dy, 1e-3f) << n << " bit " << i;
            EXPECT_NEAR(bits[i].direction.x, b.ax, 1e-3f) << n << " bit " << i;
            EXPECT_NEAR(bits[i].direction.y, b.ay, 1e-3f) << n << " bit " << i;
            EXPECT_EQ(bits[i].delay, b.delay) << n << " bit " << i;
            EXPECT_EQ(bits[i].owner, core) << n;
        }
        if (n == "12")
            for (const Placed& b : bits) {
                EXPECT_LE(b.destination.x - 300.0f, 150.0f);
                EXPECT_GE(b.destination.x - 300.0f, 0.0f);
                EXPECT_LE(std::fabs(b.destination.y), 400.0f);
            }
    }
}

// A pattern ends in the update in which its core falls, mid-series; a
// volley due in that update is still placed.
TEST(Stage3Lasers, APatternEndsInTheUpdateInWhichTheCoreFalls) {
    for (int fallAt : {35, 41, 42}) {   // after a volley, at one (frame 41 = counter 41), after
        bosstest::Harness h;
        setScroll(0.0f, 0.0f, 0.0f);
        auto* core = new Boss::Core();
        core->setPosition(vek::vector4(300.0f, 0.0f, 0.0f));
        h.frame();
        auto* p = new Boss::ShootPararelLaser1(vek::vector4(0.0f, 0.0f, 0.0f), core, false);
        int32_t last = 0;
        int frames = 0, volleys = 0;
        while (!p->isDead() && frames < 200) {
            if (frames + 1 == fallAt) core->setLife(0.0f);
            h.frame();
            ++frames;
            volleys += static_cast<int>(newObjects<LaserBit>(*h.game, last).size());
        }
        EXPECT_EQ(frames, fallAt);
        EXPECT_EQ(volleys, fallAt >= 41 ? 5 : 4) << fallAt;
    }
}

} // namespace
