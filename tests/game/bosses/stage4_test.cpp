// The stage 4 boss in a Game with a player: the entry, the arms built,
// shot down and built again, the child arm guarding the second arm's core,
// the phase switch, the escape that waits for both arms, and the end states.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bosses/bosses.h"
#include "game/bosses/stage4.h"
#include "game/enemies/armor.h"
#include "game/enemies/blocks.h"
#include "game/enemies/fighter.h"
#include "game/enemies/heavy.h"
#include "game/enemies/zab.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage4::ArmBase;
using strivalon::stage4::Arm1;
using strivalon::stage4::Arm2;
using strivalon::stage4::Boss;

namespace {

class Stage4Boss : public ::testing::Test {
protected:
    explicit Stage4Boss(int32_t level = 1) : h(level) {}
    void SetUp() override {
        setScroll(0.0f, 0.0f, 0.0f);
        boss = dynamic_cast<Boss*>(stage4::createBoss());
        ASSERT_NE(boss, nullptr);
        // The ship stays out of the fight.
        if (IPlayer* p = h.game->getPlayer(0)) p->setInvincible(1000000);
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    // Frames until cond holds (at most limit).
    template <class F>
    int framesUntil(F cond, int limit) {
        int n = 0;
        while (!cond() && n < limit) {
            h.frame();
            ++n;
        }
        return n;
    }
    // Through the entry and until both arms are in place.
    void armsIn() {
        h.frames(120 + 182);
        ASSERT_TRUE(boss->inAttack1());
        ASSERT_TRUE(boss->armsInPlace());
    }
    void destroyArmCore(int slot) {
        ArmBase::Core* c = boss->getArm(slot)->getCore();
        ASSERT_NE(c, nullptr);
        messenger()->destroy(nullptr, c, 0);
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

// The frame comes down 250 to y = 200 in 120 frames without arms; the first
// frame of the first phase builds both arms, right and left, mirrored; the
// core can be hurt from that phase's frame 60.
TEST_F(Stage4Boss, TheEntryEndsInAPhaseThatBuildsBothArmsAtOnce) {
    Boss::Core* core = boss->getStage4Core();
    EXPECT_EQ(core->getLife(), 1050.0f);   // level 1
    h.frames(120);
    EXPECT_TRUE(boss->inAttack1());
    EXPECT_EQ(boss->getStateFrame(), 0);
    EXPECT_NEAR(boss->getTopLayer()->getRelativePosition().y, 200.0f, 1e-3f);
    EXPECT_EQ(boss->getArm(0), nullptr);
    EXPECT_EQ(boss->getArm(1), nullptr);
    h.frame();
    for (int i = 0; i < 2; ++i) {
        auto* a = dynamic_cast<Arm1*>(boss->getArm(i));
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->isMirrored(), i == 1);
        EXPECT_EQ(a->getRelativePosition().x, i == 0 ? 150.0f : -150.0f);
        EXPECT_EQ(boss->getRebuildCounter(i), 0);
    }
    EXPECT_TRUE(core->isCoreInvincible());
    h.frames(58);
    h.expectCoreOpensNextFrame(boss, core);
}

// An arm comes down 500 along a sine in 180 frames and is then in place;
// its gear is held still until the arm's frame 120, and its turning plate
// follows the gear's angle, the mirrored arm's as well.
TEST_F(Stage4Boss, ArmsComeDownAndTheirPlatesFollowTheGears) {
    h.frames(121);
    ArmBase* right = boss->getArm(0);
    ArmBase* left = boss->getArm(1);
    h.frames(178);
    EXPECT_FALSE(right->isInPlace());
    h.frame();
    EXPECT_TRUE(right->isInPlace());
    EXPECT_EQ(right->getFrame(), 180);
    EXPECT_NEAR(right->getRelativePosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(right->getPosition().y, 200.0f, 1e-3f);
    EXPECT_NEAR(left->getPosition().x, -150.0f + boss->getTopLayer()->getPosition().x, 1e-3f);
    EXPECT_EQ(right->getGeneratorCount(), 12);
    EXPECT_NE(right->getGenerator(11)->getShutter(), nullptr) << "the first shutter comes at once";

    for (ArmBase* a : {right, left}) {
        SmallGear* g = a->getGear();
        ASSERT_NE(g, nullptr);
        g->setRotate(540.0f);
        h.frame();
        const float angle = g->getRotate();
        EXPECT_GT(angle, 500.0f) << "it turns back slowly";
        EXPECT_FLOAT_EQ(a->getTurningPlate(0)->getAngle(), angle * 0.046296295f);
        // Never past its limits.
        g->setRotateSpeed(2000.0f);
        h.frame();
        EXPECT_EQ(g->getRotate(), 1080.0f);
    }
    // The mirrored arm's parts sit on the other side of its origin.
    const vek::vector4 r = right->getGear()->getPosition(), l = left->getGear()->getPosition();
    const float cx = boss->getTopLayer()->getPosition().x;
    EXPECT_NEAR(r.x - cx, 150.0f + 130.0f, 1e-2f);
    EXPECT_NEAR(l.x - cx, -150.0f - 130.0f, 1e-2f);
}

// A shot arm core: the arm falls with its break-off plates destroyed, the
// slot is free, and 240 frames after the core's end a new arm comes; the
// fallen arm leaves the bound on its own.
TEST_F(Stage4Boss, AShotArmFallsAndANewOneComes240FramesLater) {
    armsIn();
    ArmBase* old = boss->getArm(0);
    ArmBase::Core* core = old->getCore();
    const int32_t serial = old->getSerial();
    messenger()->damage(nullptr, core, core->getLife(), nullptr);
    h.frame();
    ASSERT_TRUE(core->isDead());
    h.frame();   // the boss sees it gone
    EXPECT_EQ(boss->getArm(0), nullptr);
    EXPECT_NE(boss->getArm(1), nullptr) << "the other arm stays";
    EXPECT_EQ(boss->getRebuildCounter(0), 1);
    EXPECT_TRUE(old->isFalling());
    const float y = old->getRelativePosition().y;
    int n = 1 + framesUntil([&] { return boss->getArm(0) != nullptr; }, 400);
    EXPECT_EQ(n, 240);
    EXPECT_LT(old->getRelativePosition().y, y - 100.0f);
    EXPECT_NE(boss->getArm(0), old);
    n = framesUntil([&] { return liveBySerial(serial) == nullptr; }, 2000);
    EXPECT_LT(n, 2000) << "the fallen arm is gone";
}

// The timer running out while an arm is being rebuilt goes on below 0; the
// escape begins in the first frame in which both arms are in place, and
// ends 240 frames later 1000 higher.
TEST_F(Stage4Boss, TheEscapeWaitsUntilBothArmsAreInPlace) {
    armsIn();
    destroyArmCore(1);
    h.frames(2);
    ASSERT_EQ(boss->getArm(1), nullptr);
    boss->setEscapeTimer(1);
    h.frame();
    EXPECT_FALSE(boss->inEscapeState());
    framesUntil([&] { return boss->getArm(1) != nullptr; }, 400);
    ArmBase* fresh = boss->getArm(1);
    ASSERT_NE(fresh, nullptr);
    // In place at its frame 180 (its first is this one), seen by the boss next.
    const int n = framesUntil([&] { return boss->inEscapeState(); }, 400);
    EXPECT_EQ(n, 180);
    EXPECT_TRUE(fresh->isInPlace());
    EXPECT_LT(boss->getEscapeTimer(), -400);
    const vek::vector4 start = boss->getTopLayer()->getRelativePosition();
    h.game->setBossTimeLeft(-1);
    Layer* top = boss->getTopLayer();
    h.frames(239);
    EXPECT_FALSE(boss->isDead());
    h.frame();
    EXPECT_TRUE(boss->isDead());
    EXPECT_TRUE(top->isDead());
    EXPECT_NEAR(top->getRelativePosition().y, start.y + 1000.0f, 1e-2f);
    EXPECT_EQ(top->getRelativePosition().x, start.x);
    EXPECT_EQ(h.game->getBossTimeLeft(), -1) << "no time left for an escape";
}

// Both fight phases' arm cores keep their life through the escape's
// clean-up, and the rest of the field is cleared.
TEST_F(Stage4Boss, TheEscapeClearsAllButTheCores) {
    armsIn();
    auto* turret = new FloatingTurret(RefPtr<IControler>(new FloatingTurret_Wait()));
    turret->setPosition(vek::vector4(0.0f, -300.0f, 0.0f));
    boss->setEscapeTimer(1);
    h.frames(3);
    ASSERT_TRUE(boss->inEscapeState());
    EXPECT_TRUE(turret->isDestroyed());
    for (int i = 0; i < 2; ++i) EXPECT_NE(boss->getArm(i)->getCore(), nullptr) << i;
    EXPECT_FALSE(boss->getCore()->isDestroyed());
    EXPECT_TRUE(boss->getStage4Core()->isCoreInvincible());
}

// What hurts the core: the ship's laser and rays never; anything else once
// it is no longer invincible.
TEST_F(Stage4Boss, OnlyWhatTheShipThrowsHurtsTheCore) {
    h.frames(120 + 61);
    Boss::Core* core = boss->getStage4Core();
    ASSERT_FALSE(core->isCoreInvincible());
    enum Source { Laser, ShipRay, Block, None };
    const struct { const char* what; Source source; bool invincible; float loss; } cases[] = {
        {"laser", Laser, false, 0.0f}, {"ray", ShipRay, false, 0.0f},   {"block", Block, false, 10.0f},
        {"none", None, false, 10.0f}, {"block, invincible", Block, true, 0.0f},
    };
    for (const auto& c : cases) {
        // Made anew: a source lives while its message waits.
        GameObject* source = nullptr;
        if (c.source == Laser) source = new GLaser(nullptr);
        if (c.source == ShipRay)
            source = new Ray(nullptr, vek::vector4(0.0f, -900.0f, 0.0f), vek::vector4(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
        if (c.source == Block) {
            auto* b = new MediumBlock();
            b->setPosition(vek::vector4(900.0f, 900.0f, 0.0f));
            source = b;
        }
        core->setCoreInvincible(c.invincible);
        const float life = core->getLife();
        messenger()->damage(nullptr, core, 10.0f, source);
        h.frame();
        EXPECT_EQ(life - core->getLife(), c.loss) << c.what;
    }
}

// The second phase's arm: its core refuses damage until the child arm's
// core is gone, then takes it; the child arm falls on its own.
TEST_F(Stage4Boss, TheSecondArmsCoreIsHurtOnlyAfterItsChildArmsCore) {
    armsIn();
    boss->getStage4Core()->setLife(0.5f * boss->getMaxLife());
    h.frame();
    ASSERT_TRUE(boss->inAttack2());
    framesUntil([&] { return dynamic_cast<Arm2*>(boss->getArm(0)) && boss->getArm(1); }, 400);
    auto* arm = dynamic_cast<Arm2*>(boss->getArm(0));
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(dynamic_cast<Arm2*>(boss->getArm(1)), nullptr);
    EXPECT_EQ(boss->getRebuildCounter(0), 0);
    Arm2::ChildArm* child = arm->getChildArm();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->isMirrored(), arm->isMirrored());
    ArmBase::Core* core = arm->getCore();
    h.frames(2);
    EXPECT_TRUE(core->isInvincible());
    messenger()->damage(nullptr, core, 10.0f, nullptr);
    h.frame();
    EXPECT_EQ(core->getLife(), 50.0f);
    ArmBase::Core* childCore = child->getCore();
    ASSERT_NE(childCore, nullptr);
    EXPECT_EQ(childCore->getLife(), 30.0f);
    EXPECT_FALSE(childCore->isInvincible());
    messenger()->damage(nullptr, childCore, 30.0f, nullptr);
    h.frames(3);
    EXPECT_EQ(child->getCore(), nullptr);
    EXPECT_TRUE(child->isFalling());
    EXPECT_FALSE(arm->isFalling());
    EXPECT_FALSE(core->isInvincible());
    messenger()->damage(nullptr, core, 10.0f, nullptr);
    h.frame();
    EXPECT_EQ(core->getLife(), 40.0f);
    EXPECT_EQ(boss->getArm(0), arm);
}

// The second phase begins below 55 % of the level's life (at level 0 below
// 495); both arms are sent down and Arm2s come 240 frames later.
class Stage4BossLevel0 : public Stage4Boss {
protected:
    Stage4BossLevel0() : Stage4Boss(0) {}
};

TEST_F(Stage4BossLevel0, ThePhaseSwitchesBelow55Percent) {
    armsIn();
    Boss::Core* core = boss->getStage4Core();
    EXPECT_EQ(boss->getMaxLife(), 900.0f);
    core->setLife(495.0f);
    h.frames(3);
    EXPECT_TRUE(boss->inAttack1());
    ArmBase* arms[2] = {boss->getArm(0), boss->getArm(1)};
    core->setLife(494.9f);
    h.frame();
    EXPECT_TRUE(boss->inAttack2());
    h.frames(3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(arms[i]->isFalling()) << i;
        EXPECT_EQ(boss->getArm(i), nullptr) << i;
    }
    framesUntil([&] { return boss->getArm(0) != nullptr; }, 400);
    EXPECT_NE(dynamic_cast<Arm2*>(boss->getArm(0)), nullptr);
    EXPECT_NE(dynamic_cast<Arm2*>(boss->getArm(1)), nullptr);
}

// At exactly 55 % the first phase goes on, but an arm rebuilt then is an Arm2.
TEST_F(Stage4BossLevel0, AnArmRebuiltAt55PercentIsASecondArm) {
    armsIn();
    boss->getStage4Core()->setLife(495.0f);
    destroyArmCore(0);
    framesUntil([&] { return boss->getArm(0) == nullptr; }, 10);
    framesUntil([&] { return boss->getArm(0) != nullptr; }, 400);
    EXPECT_TRUE(boss->inAttack1());
    EXPECT_NE(dynamic_cast<Arm2*>(boss->getArm(0)), nullptr);
    EXPECT_NE(dynamic_cast<Arm1*>(boss->getArm(1)), nullptr);
}

// A turret slot refills only after its turret has died, at its next time.
TEST_F(Stage4Boss, ATurretSlotRefillsOnlyAfterItsTurretDied) {
    armsIn();
    boss->getStage4Core()->setLife(0.5f * boss->getMaxLife());
    h.frame();
    ASSERT_TRUE(boss->inAttack2());
    // The falling arms would crush the turrets.
    for (int i = 0; i < 2; ++i) messenger()->kill(nullptr, boss->getArm(i));
    framesUntil([&] { return boss->getStateFrame() == 30; }, 100);
    GameObject* first = boss->getTurret(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<FloatingTurret*>(first), nullptr);
    EXPECT_EQ(boss->getTurret(1), nullptr);
    framesUntil([&] { return boss->getStateFrame() == 230; }, 300);
    EXPECT_EQ(boss->getTurret(0), first) << "still alive: no second turret";
    messenger()->kill(nullptr, first);
    h.frames(2);
    EXPECT_EQ(boss->getTurret(0), nullptr);
    framesUntil([&] { return boss->getStateFrame() == 430; }, 300);
    EXPECT_NE(boss->getTurret(0), nullptr);
    EXPECT_NE(boss->getTurret(0), first);
}

// The first phase's timetable of 1900 frames: heavy fighters, rushing
// fighters in two rows and Zabs in threes about the frame's sway; the
// second's: Zabs from both sides every 300 frames and a falling turret
// every 250, each turret in the core's group.
TEST_F(Stage4Boss, ThePhasesSpawnOnTheirTimetables) {
    struct Spawn {
        int32_t frame;
        std::string kind;
        float x, y;
    };
    int32_t last = 0;
    auto spawned = [&] {
        std::vector<Spawn> found;
        for (GameObject* o : h.game->getObjects()) {
            if (o->getSerial() <= last) continue;
            const vek::vector4& p = o->getPosition();
            const int32_t f = boss->getStateFrame();
            if (dynamic_cast<HeavyFighter*>(o)) found.push_back({f, "heavy", p.x, p.y});
            else if (dynamic_cast<Fighter*>(o)) found.push_back({f, "fighter", p.x, p.y});
            else if (dynamic_cast<Zab*>(o)) found.push_back({f, "zab", p.x, p.y});
            else if (auto* t = dynamic_cast<FloatingTurret*>(o)) {
                found.push_back({f, "turret", p.x, p.y});
                EXPECT_EQ(t->getGroup(), boss->getCore()->getGroup());
            }
        }
        for (GameObject* o : h.game->getObjects()) last = std::max(last, o->getSerial());
        return found;
    };
    h.frames(120);
    std::vector<Spawn> one;
    for (int f = 1; f <= 1900; ++f) {
        h.frame();
        for (const Spawn& s : spawned()) one.push_back(s);
    }
    const struct { int32_t frame; const char* kind; float x, y; } firstPhase[] = {
        {250, "fighter", -70, -500},  {280, "fighter", -150, -500}, {300, "heavy", 120, -820},
        {310, "fighter", -230, -500}, {340, "fighter", -310, -500}, {800, "heavy", -120, -820},
        {850, "fighter", 70, -500},   {1300, "heavy", -750, -400},  {1500, "zab", -80, -150},
        {1700, "heavy", 750, -400},   {1899, "zab", 80, 0},
    };
    size_t zabs = 0, fighters = 0, heavies = 0;
    for (const Spawn& s : one) {
        zabs += s.kind == "zab";
        fighters += s.kind == "fighter";
        heavies += s.kind == "heavy";
    }
    EXPECT_EQ(heavies, 4u);
    EXPECT_EQ(fighters, 8u);
    EXPECT_EQ(zabs, 12u);
    for (const auto& c : firstPhase) {
        bool seen = false;
        for (const Spawn& s : one) {
            // Seen after their first frame's move; Zabs about the swaying frame.
            const float slack = s.kind == "zab" ? 85.0f : 20.0f;
            if (s.frame == c.frame && s.kind == c.kind && std::fabs(s.y - c.y) < 20.0f &&
                std::fabs(s.x - c.x) < slack)
                seen = true;
        }
        EXPECT_TRUE(seen) << c.kind << " at " << c.frame;
    }

    boss->getStage4Core()->setLife(0.5f * boss->getMaxLife());
    h.frame();
    ASSERT_TRUE(boss->inAttack2());
    // The falling arms would crush the turrets.
    for (int i = 0; i < 2; ++i) messenger()->kill(nullptr, boss->getArm(i));
    spawned();
    std::vector<Spawn> two;
    for (int f = 1; f <= 600; ++f) {
        h.frame();
        for (const Spawn& s : spawned()) two.push_back(s);
    }
    // A waiting turret's slot refills at its next time once it died.
    const float waitX[4] = {-330.0f, -190.0f, 190.0f, 330.0f};
    size_t waiting = 0, falling = 0;
    zabs = 0;
    for (const Spawn& s : two) {
        zabs += s.kind == "zab";
        if (s.kind != "turret") continue;
        if (s.y > 0.0f) {
            ++falling;
            EXPECT_EQ(s.frame % 250, 0);
            continue;
        }
        ++waiting;
        int slot = 0;
        while (slot < 3 && waitX[slot] != s.x) ++slot;
        EXPECT_EQ(waitX[slot], s.x);
        EXPECT_EQ(s.frame % 200, 30 * (slot + 1)) << s.x;
    }
    EXPECT_EQ(zabs, 8u);
    EXPECT_GE(waiting, 4u);
    EXPECT_EQ(falling, 2u);
}

// A defeat: the arms fall at once, the plates go one by one, and at frame
// 420 the core is destroyed and the boss killed, with the seconds left.
TEST_F(Stage4Boss, TheDestroyedStateEndsAt420) {
    armsIn();
    h.frames(30);
    const int32_t timer = boss->getEscapeTimer();
    ArmBase* arms[2] = {boss->getArm(0), boss->getArm(1)};
    Boss::Core* core = boss->getStage4Core();
    const int32_t coreSerial = core->getSerial();
    core->setLife(0.0f);
    h.game->setBossTimeLeft(-1);
    int32_t gone[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    while (!boss->isDead() && n < 1000) {
        h.frame();
        ++n;
        if (n == 3) {
            for (ArmBase* a : arms) EXPECT_TRUE(a->isFalling());
            EXPECT_EQ(h.game->getBossTimeLeft(), secondsLeft(timer));
        }
        for (int i = 0; i < 6; ++i)
            if (!gone[i] && !boss->getPart(i)) gone[i] = boss->getStateFrame();
    }
    EXPECT_EQ(n, 421);   // state frames 0 to 420
    const int32_t expected[6] = {401, 341, 251, 391, 371, 301};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gone[i], expected[i]) << "plate " << i;
    h.frame();
    EXPECT_EQ(liveBySerial(coreSerial), nullptr);
}

} // namespace
