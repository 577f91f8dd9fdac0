// The stage 2 boss in a Game with a player: its entry and the first attack's
// patterns, the corridor it lays, the plates' damage, the bouncing mine, the
// shock waves, the phase switch with the second attack and the end states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage2.h"
#include "game/enemies/blocks.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/fraction.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage2::Boss;
using strivalon::stage2::BoundBurstMine;
using strivalon::stage2::Burst;
using strivalon::stage2::Burst2;
using strivalon::stage2::LGround;
using strivalon::stage2::VBoundBlock;

using bosstest::countLive;
using bosstest::newObjects;

namespace {

class Stage2Boss : public ::testing::Test {
protected:
    void SetUp() override {
        setScroll(0.0f, 0.0f, 0.0f);
        boss = dynamic_cast<Boss*>(stage2::createBoss());
        ASSERT_NE(boss, nullptr);
        if (IPlayer* p = h.game->getPlayer(0)) p->setInvincible(1000000);
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    // Through the 480-frame entry into the first attack.
    void enterAttack() {
        h.frames(480);
        ASSERT_TRUE(boss->inAttack1());
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

// The base glides 250 right over entry frames 181 to 480, the core
// invincible (and the escape timer standing) until the first attack, which
// opens with pattern 1: four heavy fighters and four waves each with five
// fighters, no blocks; pattern 0 follows with its twelve blocks and six waves.
TEST_F(Stage2Boss, TheEntryGlidesInAndPatternOneRunsFirst) {
    Boss::Core* core = boss->getStage2Core();
    EXPECT_EQ(core->getLife(), 1600.0f);   // level 1
    EXPECT_EQ(boss->getBaseLayer()->getRelativePosition().x, -600.0f);
    h.frames(479);
    EXPECT_TRUE(boss->inEntry());
    EXPECT_TRUE(core->isCoreInvincible());
    EXPECT_EQ(boss->getEscapeTimer(), 7200);
    h.frame();
    EXPECT_TRUE(boss->inAttack1());
    EXPECT_FALSE(core->isCoreInvincible());
    EXPECT_NEAR(boss->getBaseLayer()->getRelativePosition().x, -350.0f, 1e-2f);

    int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    newObjects<HeavyFighter>(*h.game, s1);
    newObjects<Fighter>(*h.game, s2);
    newObjects<Burst>(*h.game, s3);
    newObjects<MediumBlock>(*h.game, s4);
    struct Count {
        int heavies, fighters, bursts, blocks;
    };
    auto run = [&](int frames) {
        Count c{0, 0, 0, 0};
        for (int f = 0; f < frames; ++f) {
            h.frame();
            c.heavies += static_cast<int>(newObjects<HeavyFighter>(*h.game, s1).size());
            c.fighters += static_cast<int>(newObjects<Fighter>(*h.game, s2).size());
            c.bursts += static_cast<int>(newObjects<Burst>(*h.game, s3).size());
            c.blocks += static_cast<int>(newObjects<MediumBlock>(*h.game, s4).size());
        }
        return c;
    };
    EXPECT_EQ(Boss::getPattern(), 1);
    const Count p1 = run(1060);
    EXPECT_EQ(Boss::getPattern(), 0);
    EXPECT_EQ(p1.heavies, 4);
    EXPECT_EQ(p1.fighters, 20);
    EXPECT_EQ(p1.bursts, 4);
    EXPECT_EQ(p1.blocks, 0);
    const Count p0 = run(1250);
    EXPECT_EQ(Boss::getPattern(), 1);
    EXPECT_EQ(p0.heavies, 0);
    EXPECT_EQ(p0.fighters, 0);
    EXPECT_EQ(p0.bursts, 6);
    EXPECT_EQ(p0.blocks, 12);
    EXPECT_EQ(boss->getEscapeTimer(), 7200 - 1060 - 1250);
}

// The scroll gathers speed to 3 a frame leftward; the corridor lays a floor
// and a ceiling piece (lit from kind 1, three blocks each) every 180 units
// of scroll, through the entry and the attack, and none once the boss has
// fallen or is escaping.
TEST_F(Stage2Boss, TheCorridorLaysAPairEvery180UnitsUntilTheEnd) {
    float scrolled = 0.0f;
    int pairs = 0;
    int32_t serial = 0;
    for (int f = 1; f <= 900; ++f) {
        h.frame();
        scrolled += scrollStep.x;
        const std::vector<LGround*> pieces = newObjects<LGround>(*h.game, serial);
        if (pieces.empty()) continue;
        ASSERT_EQ(pieces.size(), 2u) << f;
        ++pairs;
        for (LGround* g : pieces) {
            EXPECT_EQ(g->getLightDirection(), 1);
            int blocks = 0;
            for (GameObject* o : h.game->getObjects())
                if (dynamic_cast<VBoundBlock*>(o) && o->getParent() == g) ++blocks;
            EXPECT_EQ(blocks, 3);
        }
        EXPECT_GT(pieces[0]->getPosition().y, 0.0f) << "the ceiling first";
        EXPECT_LT(pieces[1]->getPosition().y, 0.0f);
    }
    EXPECT_EQ(scrollStep.x, -3.0f);
    EXPECT_EQ(scrollStep.w, 0.0f);
    // Two at once to fill the screen, then one every 180 units.
    const float offset = boss->getCorridorOffset().x;
    EXPECT_NEAR(-500.0f + scrolled + 180.0f * static_cast<float>(pairs), offset, 0.05f);
    EXPECT_GE(offset, -180.0f);
    EXPECT_LT(offset, 0.0f);
    EXPECT_GT(pairs, 10);

}

// No corridor piece once the boss has fallen or while it escapes.
TEST(Stage2Corridor, NoPiecesOnceTheBossFallsOrEscapes) {
    enum End { Destroyed, Escape };
    for (End end : {Destroyed, Escape}) {
        bosstest::Harness h;
        setScroll(0.0f, 0.0f, 0.0f);
        auto* b = static_cast<Boss*>(stage2::createBoss());
        h.frames(480);
        if (end == Destroyed) {
            b->getCore()->setLife(0.0f);
        } else {
            b->setEscapeTimer(1);
        }
        int32_t s = 0;
        newObjects<LGround>(*h.game, s);
        h.frame();
        EXPECT_TRUE(end == Destroyed ? b->inDestroyedState() : b->inEscapeState()) << end;
        h.frames(170);
        EXPECT_TRUE(newObjects<LGround>(*h.game, s).empty()) << end;
    }
}

// A plate takes nothing itself: it posts the hit to the core, doubled when
// the source is a fragment cube or a block, and the invincible core refuses
// even that.
TEST_F(Stage2Boss, PlatesPassTheirHitsToTheCoreDoubledForFragmentsAndBlocks) {
    enum Source { Fragment, Medium, Large, None };
    // Made just before the hit, so that it still lives when it lands.
    auto make = [&](Source k) -> GameObject* {
        GameObject* o = nullptr;
        if (k == Fragment) {
            spawnFractions(1, vek::Box(vek::vector4(1.0f, 1.0f, 1.0f)), vek::matrix44());
        } else if (k != None) {
            MediumBlock* b = k == Medium ? new MediumBlock() : new LargeBlock();
            b->setPosition(vek::vector4(200.0f, 350.0f, 0.0f));
            o = b;
        }
        h.frame();
        if (k == Fragment)
            for (GameObject* f : h.game->getObjects())
                if (isFraction(f) && !f->isDead()) o = f;
        return o;
    };
    Boss::Core* core = boss->getStage2Core();
    Boss::CoreParts* plate = boss->getPlate(3);
    ASSERT_NE(plate, nullptr);
    const struct {
        const char* what;
        Source source;
        bool invincible;
        float loss;
    } cases[] = {
        {"fragment", Fragment, false, 20.0f}, {"medium block", Medium, false, 20.0f},
        {"large block", Large, false, 20.0f}, {"no source", None, false, 10.0f},
        {"fragment, invincible", Fragment, true, 0.0f},
    };
    for (const auto& c : cases) {
        GameObject* source = make(c.source);
        if (c.source != None) {
            ASSERT_NE(source, nullptr) << c.what;
        }
        core->setCoreInvincible(c.invincible);
        const float life = core->getLife();
        messenger()->damage(nullptr, plate, 10.0f, source);
        h.frames(2);
        EXPECT_EQ(life - core->getLife(), c.loss) << c.what;
        EXPECT_EQ(plate->getLife(), 9999.0f) << c.what;
    }
}

// The bouncing mine counts one bounce a frame however many grounds it
// touches, bounces back once and bursts into two waves running apart only
// on its second bounce; destroyed in any other way it makes none.
TEST_F(Stage2Boss, TheBouncingMineBurstsOnlyOnItsSecondBounce) {
    LGround* ground = new LGround();
    ground->setPosition(vek::vector4(0.0f, -400.0f, 0.0f));
    ground->setBox(vek::Box(vek::vector4(0.0f, -50.0f, -40.0f), vek::vector4(179.0f, 0.0f, 40.0f)));
    auto touch = [&](BoundBurstMine* mine) {
        CollideMessage m;
        m.from = ground;
        m.to = mine;
        m.point = vek::vector4(40.0f, -400.0f, 0.0f, 1.0f);
        m.normal = vek::vector4(0.0f, 1.0f, 0.0f, 0.0f);
        mine->onCollide(&m);
    };
    auto newMine = [&] {
        BoundBurstMine* mine = new BoundBurstMine();
        mine->setPosition(vek::vector4(40.0f, -300.0f, 0.0f));
        mine->setVel(vek::vector4(1.5f, -5.0f, 0.0f, 0.0f));
        h.frame();
        return mine;
    };

    BoundBurstMine* mine = newMine();
    int32_t serial = 0;
    newObjects<Burst2>(*h.game, serial);
    const vek::vector4 v = mine->getVel();
    touch(mine);
    touch(mine);
    EXPECT_EQ(mine->getBounces(), 1);
    EXPECT_FLOAT_EQ(mine->getVel().x, 0.6f * v.x);
    EXPECT_FLOAT_EQ(mine->getVel().y, -0.6f * v.y);
    h.frame();
    EXPECT_FALSE(mine->isDead());
    EXPECT_TRUE(newObjects<Burst2>(*h.game, serial).empty());
    touch(mine);
    h.frame();
    EXPECT_TRUE(mine->isDestroyed());
    const std::vector<Burst2*> waves = newObjects<Burst2>(*h.game, serial);
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(waves[0]->getVel().x + waves[1]->getVel().x, 0.0f);
    for (Burst2* w : waves) {
        EXPECT_EQ(std::fabs(w->getVel().x), 12.0f * 0.975f);
        EXPECT_EQ(std::fabs(w->getDirection().y), 1.0f);
        EXPECT_NEAR(w->getPosition().y, -400.0f, 1e-3f);
    }

    for (int bounces : {0, 1}) {
        BoundBurstMine* other = newMine();
        for (int i = 0; i < bounces; ++i) touch(other);
        messenger()->destroy(nullptr, other, 0);
        h.frame();
        EXPECT_TRUE(other->isDestroyed()) << bounces;
        EXPECT_TRUE(newObjects<Burst2>(*h.game, serial).empty()) << bounces;
    }
}

// A wave from the core rolls until it meets a ground, then runs along it
// and kicks the blocks it touches away from that ground.
TEST_F(Stage2Boss, AWaveOnTheGroundKicksTheBlocks) {
    LGround* ceiling = new LGround();
    ceiling->setPosition(vek::vector4(0.0f, 100.0f, 0.0f));
    ceiling->setBox(vek::Box(vek::vector4(0.0f, 0.0f, -40.0f), vek::vector4(179.0f, 200.0f, 40.0f)));
    VBoundBlock* block = new VBoundBlock();
    block->setParent(ceiling);
    block->setGroup(0);
    block->setPosition(vek::vector4(90.0f, -30.0f, 0.0f));
    Burst* wave = new Burst(vek::vector4(0.0f, 1.0f, 0.0f, 0.0f), 5.0f);
    wave->setPosition(vek::vector4(60.0f, 60.0f, 0.0f));
    int frames = 0;
    while (wave->getState() == 0 && frames < 200) {
        h.frame();
        ++frames;
    }
    ASSERT_EQ(wave->getState(), 1) << "it met the ceiling";
    h.frames(2);   // the kick is a message of the next frame
    EXPECT_LT(block->getVel().y, -4.0f) << "kicked down, away from the ceiling";
}

// The heavy fighter's run drops two burst mines at its frame 210 from each
// of its first two hulls that it still has; the fighters' turn is a quarter
// turn on the spot after 180 frames, to the left or the right (in an open
// field: the corridor's pieces crush hulls).
TEST(Stage2Fighters, TheRunDropsMinesFromTheHullsLeftAndTheTurnIsAQuarter) {
    for (int lost : {-1, 0, 1}) {
        bosstest::Harness h;
        IThreadSpecificMethod* messenger = h.game->getThreadSpecificMethod();
        HeavyFighter* f = new HeavyFighter(RefPtr<IControler>(new stage2::HeavyFighter_Run(lost == 1)));
        f->setPosition(vek::vector4(-400.0f, lost == 1 ? -110.0f : 110.0f, 0.0f));
        h.frames(100);
        if (lost >= 0) messenger->destroy(nullptr, f->getPart(lost), 1);
        int32_t serial = 0;
        newObjects<BurstMine>(*h.game, serial);
        int mines = 0;
        for (int i = 100; i < 210; ++i) {
            h.frame();
            mines += static_cast<int>(newObjects<BurstMine>(*h.game, serial).size());
        }
        EXPECT_EQ(mines, lost >= 0 ? 2 : 4) << lost;
        ASSERT_FALSE(f->isDead()) << lost;
        EXPECT_EQ(f->getRoll(), 0.0f) << "rolled level";
    }
    for (bool left : {false, true}) {
        bosstest::Harness h;
        Fighter* f = new Fighter(RefPtr<IControler>(new stage2::Fighter_Turn(left)));
        f->setPosition(vek::vector4(-420.0f, 80.0f, 0.0f));
        f->setDirection(vek::vector4(1.0f, 0.0f, 0.0f, 0.0f));
        h.frames(210);
        ASSERT_FALSE(f->isDead()) << left;
        EXPECT_NEAR(f->getDirection().x, 0.0f, 2e-3f) << left;
        EXPECT_NEAR(f->getDirection().y, left ? 1.0f : -1.0f, 2e-3f) << left;
        EXPECT_NEAR(f->getRelativePosition().x, -420.0f + 180.0f * 3.5f, 1e-2f) << left;
    }
}

// Below 45 % of its life the core turns invincible while the boss changes,
// then the second attack repeats every 180 frames: the base levels with the
// player, a bouncing mine at its frame 120, a gravity mine at 330 of every
// 360, a block every 90.
TEST_F(Stage2Boss, BelowFortyFivePercentTheSecondAttackCycles) {
    enterAttack();
    Boss::Core* core = boss->getStage2Core();
    core->setLife(0.45f * boss->getMaxLife());
    h.frame();
    EXPECT_TRUE(boss->inAttack1());
    core->setLife(0.45f * boss->getMaxLife() - 1.0f);
    h.frame();
    EXPECT_TRUE(boss->inTransform());
    EXPECT_TRUE(core->isCoreInvincible());
    h.frames(299);
    EXPECT_TRUE(boss->inTransform());
    h.frame();
    EXPECT_NEAR(boss->getSpinLayer(1)->getRotateSpeed(), 0.7f, 1e-4f);
    EXPECT_TRUE(boss->inAttack2());
    EXPECT_FALSE(core->isCoreInvincible());

    IPlayer* p = h.game->getPlayer(0);
    ASSERT_NE(p, nullptr);
    int32_t s1 = 0, s2 = 0, s3 = 0;
    newObjects<BoundBurstMine>(*h.game, s1);
    newObjects<GravityMine>(*h.game, s2);
    newObjects<MediumBlock>(*h.game, s3);
    std::vector<int> bounding, gravity;
    int blocks = 0;
    for (int f = 1; f <= 720; ++f) {
        p->setPosition(vek::vector4(-100.0f, 90.0f, 0.0f));
        h.frame();
        if (!newObjects<BoundBurstMine>(*h.game, s1).empty()) bounding.push_back(f);
        if (!newObjects<GravityMine>(*h.game, s2).empty()) gravity.push_back(f);
        blocks += static_cast<int>(newObjects<MediumBlock>(*h.game, s3).size());
        if (f == 120) {
            EXPECT_NEAR(boss->getBaseLayer()->getRelativePosition().y, 90.0f, 1.0f);
        }
    }
    EXPECT_EQ(bounding, (std::vector<int>{120, 300, 480, 660}));
    EXPECT_EQ(gravity, (std::vector<int>{330, 690}));
    EXPECT_EQ(blocks, 8);
    EXPECT_TRUE(boss->inAttack2());
}

// The destroyed state ends at frame 400 with the core destroyed and the
// plates gone with it.
TEST_F(Stage2Boss, TheDestroyedStateEndsAt400WithThePlates) {
    enterAttack();
    Boss::Core* core = boss->getStage2Core();
    const int32_t serial = core->getSerial();
    core->setLife(0.0f);
    EXPECT_EQ(h.framesUntilDead(boss, 1000), 401);   // state frames 0 to 400
    EXPECT_EQ(liveBySerial(serial), nullptr);
    h.frames(2);
    EXPECT_EQ(countLive<Boss::CoreParts>(*h.game), 0);

}

// The escape flies the base back to the left and ends at its frame 180.
TEST(Stage2End, TheEscapeFliesTheBaseLeftAndEndsAt180) {
    bosstest::Harness h;
    setScroll(0.0f, 0.0f, 0.0f);
    auto* b = static_cast<Boss*>(stage2::createBoss());
    h.frames(480);
    b->setEscapeTimer(1);
    h.frame();
    ASSERT_TRUE(b->inEscapeState());
    const float x = b->getBaseLayer()->getRelativePosition().x;
    h.frames(179);
    EXPECT_LT(b->getBaseLayer()->getRelativePosition().x, x - 400.0f);
    EXPECT_FALSE(b->isDead());
    h.frame();
    EXPECT_TRUE(b->isDead());
}

} // namespace
