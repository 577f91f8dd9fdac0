// The stage04 boss in a Game with a player: its drum, launchers, sub-cores
// and lock ring driven directly, and small scripts of the tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "game/bosses/bosses.h"
#include "game/bosses/stage4ex.h"
#include "game/enemies/fighter.h"
#include "game/frame/play/messenger.h"
#include "game/objects/laser.h"
#include "game/objects/lockon.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;
using strivalon::stage4ex::Boss;

namespace {

const char* const kNoScript = "/nonexistent/boss4ex.nut";

using bosstest::ScriptFile;

// The script's first steps, then body once the entry is over.
std::string afterEntry(const std::string& body) {
    return "Config = { max_life = { 1000, 1000, 1000, 1000, 1000 } }\nsuspend()\nsuspend()\n"
           "while SyncAppear() do suspend() end\n" +
           body + "\nwhile true do suspend() end\n";
}

bool collides(Boss::Core* o) { return o->getCollisionModel()->getType() != 0; }

class Stage4exBoss : public ::testing::Test {
protected:
    Boss* build(const std::string& path = kNoScript) {
        boss = new Boss(path.c_str());
        core = boss->getStage4exCore();
        return boss;
    }
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
    template <class T>
    int countOf() {
        int n = 0;
        for (GameObject* o : h.game->getObjects()) n += !o->isDead() && dynamic_cast<T*>(o) ? 1 : 0;
        return n;
    }
    // Distinct objects of class T seen over n frames.
    template <class T>
    int seenOver(int n) {
        std::set<int32_t> seen;
        for (int f = 0; f < n; ++f) {
            h.frame();
            for (GameObject* o : h.game->getObjects())
                if (dynamic_cast<T*>(o)) seen.insert(o->getSerial());
        }
        return static_cast<int>(seen.size());
    }
    // A sub-core 100 to the left of the drum's centre, flying at it.
    Boss::SubCore* ram(float speed) {
        auto* s = new Boss::SubCore(core);
        const vek::vector4 c = core->getCenter();
        s->setPosition(vek::vector4(c.x - 100.0f, c.y, 0.0f));
        s->setVel(vek::vector4(speed, 0.0f, 0.0f, 0.0f));
        return s;
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
    Boss::Core* core = nullptr;
};

} // namespace

// The factory builds this boss; without a script it only enters, turns its
// first phase on at 360, slows the drum from 15.5 to 0.5 degrees a frame and
// counts its 12600-frame escape from the start.
TEST_F(Stage4exBoss, WithoutAScriptOnlyTheDefaultsAct) {
    boss = dynamic_cast<Boss*>(stage4ex::createBoss());
    ASSERT_NE(boss, nullptr);
    core = boss->getStage4exCore();
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::NotLoaded);
    EXPECT_EQ(core->getLife(), 4400.0f);   // level 1
    EXPECT_FALSE(core->isInvincible());
    EXPECT_TRUE(collides(core));
    for (int f = 1; f <= 400; ++f) {
        h.frame();
        ASSERT_EQ(boss->inEntry(), f < 360) << f;
        ASSERT_EQ(boss->getEscapeTimer(), 12600 - f) << f;
    }
    EXPECT_TRUE(boss->inPhase1());
    EXPECT_EQ(core->getRotateSpeed(), 0.5f);
    EXPECT_EQ(countOf<Boss::SubCore>(), 0);
}

// The player's laser, rays and ray lasers do nothing to the drum; a sub-core
// rammed into it faster than 3.4 units a frame takes 250 off and breaks (no
// longer counted); a slow one bounces off and does nothing.
TEST_F(Stage4exBoss, OnlyAFastSubCoreHurtsTheCore) {
    build();
    h.frame();
    const float full = core->getLife();
    GameObject* weapons[] = {new Laser(core), new GLaser(core),
                             new Ray(core, core->getPosition(), vek::vector4(1, 0, 0, 0), core)};
    for (GameObject* w : weapons) messenger()->damage(nullptr, core, 100.0f, w);
    h.frames(2);
    EXPECT_EQ(core->getLife(), full);

    Boss::SubCore* slow = ram(1.0f);
    EXPECT_EQ(Boss::subCoreCount(), 1);
    h.frames(200);
    EXPECT_EQ(core->getLife(), full);
    EXPECT_FALSE(slow->isDead());
    messenger()->kill(nullptr, slow);
    h.frame();
    EXPECT_EQ(Boss::subCoreCount(), 0);

    Boss::SubCore* fast = ram(6.0f);
    EXPECT_LT(h.framesUntilDead(fast, 100), 100);
    h.frame();
    EXPECT_EQ(core->getLife(), full - 250.0f);
    EXPECT_EQ(Boss::subCoreCount(), 0);
}

// faceLauncher turns the drum the short way to 0, 90, 180 or 270 in 60
// frames; indexes outside 0-3 leave it alone.
TEST_F(Stage4exBoss, FaceLauncherTurnsTheShortWay) {
    build();
    const struct {
        float from;
        int64_t index;
        float start, end;
    } cases[] = {{350.0f, 0, -10.0f, 0.0f}, {10.0f, 3, 370.0f, 270.0f}, {100.5f, 1, 100.0f, 90.0f},
                 {725.0f, 0, 5.0f, 0.0f}};
    for (const auto& c : cases) {
        core->setRotate(c.from);
        core->faceLauncher(c.index);
        EXPECT_EQ(static_cast<float>(core->getStartAngle()), c.start) << c.from;
        const float lo = std::min(c.start, c.end), hi = std::max(c.start, c.end);
        for (int f = 0; f <= 60; ++f) {
            h.frame();
            ASSERT_GE(core->getRotate(), lo) << c.from << " " << f;
            ASSERT_LE(core->getRotate(), hi) << c.from << " " << f;
        }
        EXPECT_EQ(core->getRotate(), c.end) << c.from;
    }
    core->setMovement(&Boss::Core::holdAngle);
    for (int64_t bad : {-1, 4, 1000}) {
        core->faceLauncher(bad);
        EXPECT_TRUE(core->inMovement(&Boss::Core::holdAngle)) << bad;
    }
}

// A ring replaces the last at once, LockPlayer(0) only clears it, more than
// eight blocks are refused; the ring goes 300 frames after it starts
// closing in, taking only the blocks still alive.
TEST_F(Stage4exBoss, TheLockRing) {
    build();
    Boss::LockBlockManager& ring = boss->getRing();
    const vek::vector4 p(-100.0f, 0.0f, 0.0f);
    const struct {
        int64_t n;
        int live;
    } calls[] = {{4, 4}, {6, 6}, {9, 6}, {-1, 6}, {0, 0}};
    for (const auto& c : calls) {
        ring.lockPlayer(c.n, p);
        h.frame();
        EXPECT_EQ(countOf<Boss::LockBlock>(), c.live) << c.n;
    }

    ring.lockPlayer(3, p);
    messenger()->destroy(nullptr, ring.getBlock(0), 1);
    h.frame();
    EXPECT_EQ(ring.getBlock(0), nullptr);
    EXPECT_EQ(ring.liveBlocks(), 2);
    int frames = 1;
    while (ring.getPhase() != 4 && frames < 1000) {
        h.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 30 + 300 + 1);
    h.frame();
    EXPECT_EQ(countOf<Boss::LockBlock>(), 0);
}

// Two seconds of each launcher's attack, its barrel raised: 4 mines, one
// laser that fades after 60 frames, 12 rays, 12 blasters; the drum holds
// its angle.
TEST_F(Stage4exBoss, EachLauncherFiresItsAttackForTwoSeconds) {
    build();
    h.frames(2);
    const int launched[4] = {4, 1, 12, 12};
    for (int i = 0; i < 4; ++i) {
        core->getLauncher(i)->raiseBarrel(0.5f);
        h.frames(31);
        EXPECT_EQ(core->getLauncher(i)->getRotate(), 180.0f) << i;
        core->getLauncher(i)->startShooting(2.0f);
        EXPECT_TRUE(core->inMovement(&Boss::Core::holdAngle));
        int n = 0;
        switch (i) {
        case 0: n = seenOver<stage4ex::BurstMine>(140); break;
        case 1: n = seenOver<Boss::CoreLauncher::TimerLaser>(140); break;
        case 2: n = seenOver<RedRay>(140); break;
        default: n = seenOver<Blaster>(140); break;
        }
        EXPECT_EQ(n, launched[i]) << i;
        EXPECT_TRUE(core->getLauncher(i)->inState(&Boss::CoreLauncher::idle)) << i;
        h.frames(400);
    }
    EXPECT_EQ(countOf<Boss::CoreLauncher::TimerLaser>(), 0);
}

// The second phase shuts the drum's collision until the script opens it
// with SetInvincible(false); natives with launcher indexes, fighter kinds
// or ring sizes out of range do nothing and leave the script running.
TEST_F(Stage4exBoss, ThePhaseChangeAndOutOfRangeArguments) {
    ScriptFile script(afterEntry(
        "LauncherShoot(7, 1.0) LauncherUp(-1, 1.0) LauncherExpload(4) BodyUp(9, 0.0)\n"
        "Type04(4, 300.0, 0.0, 1.0, 0.0) Type04(-1, 300.0, 0.0, 1.0, 0.0) LockPlayer(9)\n"
        "while not SyncPhase2() do suspend() end\n"
        "for i = 1, 30 do suspend() end\n"
        "SetInvincible(false)"));
    build(script.path);
    ASSERT_EQ(core->getLife(), 1000.0f);
    h.frames(362);
    EXPECT_TRUE(boss->inPhase1());
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
    EXPECT_EQ(countOf<Fighter>(), 0);
    EXPECT_EQ(countOf<Boss::LockBlock>(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(core->getLauncher(i)->inState(&Boss::CoreLauncher::idle)) << i;
        EXPECT_FALSE(core->getLauncher(i)->isBroken()) << i;
    }
    messenger()->damage(nullptr, core, 460.0f, nullptr);
    h.frames(2);
    ASSERT_TRUE(boss->inPhase2());
    EXPECT_FALSE(collides(core));
    h.frames(28);
    EXPECT_FALSE(collides(core));
    h.frames(3);
    EXPECT_TRUE(collides(core));
    EXPECT_FALSE(core->isInvincible());
    EXPECT_EQ(boss->getScript().status(), ScriptVM::Status::Suspended);
}
