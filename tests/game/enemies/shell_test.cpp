/*
 * Follows a shell through the flight its controller gives it, counting frames from the spawn. The
 * Blaster controller opens the pods and fires at set frames; the launcher controllers go through
 * exit, aim, hold, turn and dive and launch one missile. Other tests cover how damage passes from
 * tip to pod and what a wall does. Shells fly under a turned layer, so their own headings must go
 * through toWorld before they are compared with world values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/blocks.h"
#include "game/enemies/missiles.h"
#include "game/enemies/shell.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/launch.h"

using namespace strivalon;
using test::near;

namespace {

struct Shells : ::testing::Test, test::LaunchBench {
    // Under the turned layer at (0, 0, 0) of it, heading +x there.
    Shell* spawn(IControler* c, float x = 0.0f) {
        Shell* s = new Shell(RefPtr<IControler>(c));
        s->setParent(layer);
        s->setPosition(vek::vector4(x, 0, 0, 1));
        s->setDirection(vek::vector4(1, 0, 0));
        return s;
    }
    // Damage without attacker or weapon. Each call also uses up one frame, which callers must
    // include in their frame counts.
    void hit(GameObject* o, float amount) {
        game.messenger()->damage(nullptr, o, amount, nullptr);
        run(1);
    }
};

TEST_F(Shells, BlasterFiresAt280360And440Only) {
    for (bool podsShotOff : {false, true}) {
        SCOPED_TRACE(podsShotOff ? "pods shot off" : "whole");
        const int opened = played("se024");
        // On screen while it fires.
        Shell* s = spawn(new Shell_Blaster, -300.0f);
        EXPECT_EQ(s->getLife(), 5.0f);
        EXPECT_EQ(s->getCredit(), 20.0f);
        if (podsShotOff) {
            hit(s->getPod(0), 12.0f);
            hit(s->getPod(1), 12.0f);
            run(1);
            EXPECT_EQ(s->getPod(0), nullptr);
            EXPECT_EQ(s->getTip(1), nullptr);
        }
        // Two hits and one run have already used three frames, so f counts from the spawn in both
        // passes.
        const int start = podsShotOff ? 3 : 0;
        std::vector<int> shots;
        size_t n = count<Blaster>();
        // A shot is noticed by the growth of the blaster count. n also follows the count down, so
        // a blaster that has gone does not hide the next shot.
        for (int f = start + 1; f <= 700; ++f) {
            run(1);
            const std::vector<Blaster*> b = all<Blaster>();
            if (b.size() > n) {
                shots.push_back(f);
                // 15 ahead along the heading turned by the layer (plus its first step).
                const vek::vector4 d = toWorld(s->getDirection());
                EXPECT_TRUE(near(b.back()->getPosition(), s->getPosition() + d * 15.02f, 1e-2f));
            }
            n = b.size();
            // Frames 249 and 250 straddle the change from speed 1.3 to 0.4. Twelve frames later
            // the pods stand 12 out to either side, and by frame 562 the first one is back at 0.
            if (f == 249) {
                EXPECT_NEAR(s->getVel().length(), 1.3f, 1e-5f);
            }
            if (f == 250) {
                EXPECT_NEAR(s->getVel().length(), 0.4f, 1e-5f);
            }
            if (f == 262 && !podsShotOff) {
                EXPECT_EQ(s->getPod(0)->getRelativePosition().y, 12.0f);
                EXPECT_EQ(s->getPod(1)->getRelativePosition().y, -12.0f);
            }
            if (f == 550) {
                EXPECT_NEAR(s->getVel().length(), 2.0f, 1e-5f);
            }
            if (f == 562 && !podsShotOff) {
                EXPECT_EQ(s->getPod(0)->getRelativePosition().y, 0.0f);
            }
        }
        EXPECT_EQ(shots, (std::vector<int>{280, 360, 440}));
        // The pods open once, whether or not they are still there.
        EXPECT_EQ(played("se024") - opened, 1);
        EXPECT_EQ(static_cast<Shell_Blaster*>(s->getControler().get())->getShotsLeft(), 0);
        // Both passes share one bench, so the shell and its blasters are removed before the next
        // pass. The sound count is compared as a difference for the same reason.
        s->kill();
        for (Blaster* b : all<Blaster>()) game.messenger()->kill(nullptr, b);
        run(2);
    }
}

// The stages give the shot count; the firing frames stay where they are.
TEST_F(Shells, BlasterFiresItsCountOfShots) {
    struct Case {
        int32_t shots;
        std::vector<int> frames;
    } cases[] = {{1, {280}}, {2, {280, 360}}, {6, {280, 360, 440, 520}}};
    // Shots are 80 frames apart from frame 280 on. A count of 6 still gives only four: the next
    // step, 520 + 80 = 600, brings none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shots);
        Shell* s = spawn(new Shell_Blaster(c.shots), -300.0f);
        EXPECT_EQ(growthFrames<Blaster>(600), c.frames);
        s->kill();
        for (Blaster* b : all<Blaster>()) game.messenger()->kill(nullptr, b);
        run(2);
    }
}

TEST_F(Shells, TipDamageGoesToItsPod) {
    addPlayer(vek::vector4(0, -300, 0, 1));
    Shell* s = spawn(new Shell_Blaster);
    Shell::Tip* tip = s->getTip(0);
    Shell::Parts* pod = s->getPod(0);
    // The tip hands each hit on; the pod takes it in the next frame.
    for (int i = 0; i < 3; ++i) game.messenger()->damage(game.player, tip, 3.0f, nullptr);
    run(2);
    EXPECT_EQ(pod->getLife(), 3.0f);
    EXPECT_EQ(tip->getDamage(), 9.0f);
    EXPECT_EQ(tip->getLife(), 1.0f);
    EXPECT_FALSE(pod->isDead());
    game.messenger()->damage(game.player, tip, 3.0f, nullptr);
    run(2);
    // Last use of the raw pod pointer. From the next frame on, the shell's getter answers null for
    // it, and a frame later for the tip as well.
    EXPECT_TRUE(pod->isDestroyed());
    run(1);
    // The tip follows its pod; the shell flies on.
    EXPECT_EQ(s->getPod(0), nullptr);
    run(1);
    EXPECT_EQ(s->getTip(0), nullptr);
    EXPECT_NE(s->getPod(1), nullptr);
    EXPECT_FALSE(s->isDead());
}

TEST_F(Shells, LauncherFiresOneMissile61FramesAfterItsExit) {
    addPlayer(vek::vector4(-200, -300, 0, 1));
    for (bool gravity : {false, true}) {
        SCOPED_TRACE(gravity ? "gravity" : "burst");
        const int launches = played("se021");
        Shell* s = gravity ? spawn(new Shell_GravityMissile(false)) : spawn(new Shell_BurstMissile(false));
        Shell_Launcher* c = static_cast<Shell_Launcher*>(s->getControler().get());
        const int32_t group = s->getGroup();
        // Frame 32 is the last one checked in EXIT and frame 33 starts AIM. The pods begin to move
        // 30 frames after that, at frame 63.
        run(32);
        EXPECT_EQ(c->getPhase(), Shell_Launcher::EXIT);
        run(1);
        // 100 along the heading in 33 frames, then a group of its own.
        EXPECT_TRUE(near(s->getRelativePosition(), s->getDirection() * 100.0f, 1e-3f));
        EXPECT_EQ(c->getPhase(), Shell_Launcher::AIM);
        EXPECT_NE(s->getGroup(), group);
        EXPECT_EQ(s->getPod(0)->getGroup(), s->getGroup());
        run(29);
        EXPECT_FALSE(s->isPodMotion());
        run(1);
        EXPECT_TRUE(s->isPodMotion());
        std::vector<int> launched;
        Missile* m = nullptr;
        // 32 + 1 + 29 + 1 = 63 frames have run, so the loop goes on at 64 and the launch is
        // expected at 94.
        for (int f = 64; f <= 200; ++f) {
            const size_t before = count<Missile>();
            run(1);
            if (count<Missile>() <= before) continue;
            launched.push_back(f);
            m = all<Missile>().back();
            EXPECT_EQ(dynamic_cast<GravityMissile*>(m) != nullptr, gravity);
            // The missile takes the group the shell got on leaving, not the one it was spawned
            // with.
            EXPECT_EQ(m->getGroup(), s->getGroup());
            EXPECT_EQ(m->getParent(), getGlobals());
            // The shell's world place and heading (it flies under the root).
            EXPECT_TRUE(near(m->getDirection(), toWorld(s->getDirection()), 1e-4f));
            // Killing the missile at once keeps it from flying on into later checks; the count is
            // taken afresh before each frame, so the drop does no harm.
            m->kill();
        }
        EXPECT_EQ(launched, (std::vector<int>{33 + 61}));
        EXPECT_EQ(played("se021") - launches, 1);
        s->kill();
        run(2);
    }
}

// The stages' longer exit: 300 along the heading in 100 frames.
TEST_F(Shells, LauncherExitOfTheStagesLength) {
    Shell* s = spawn(new Shell_BurstMissile(300.0f, false));
    Shell_Launcher* c = static_cast<Shell_Launcher*>(s->getControler().get());
    // 300 in 100 frames is 3 a frame, close to the 100 in 33 of the short exit. One frame earlier
    // the phase must still be EXIT.
    run(99);
    EXPECT_EQ(c->getPhase(), Shell_Launcher::EXIT);
    run(1);
    EXPECT_TRUE(near(s->getRelativePosition(), s->getDirection() * 300.0f, 1e-3f));
    EXPECT_EQ(c->getPhase(), Shell_Launcher::AIM);
}

TEST_F(Shells, LauncherTurnsAwayAndDives) {
    addPlayer(vek::vector4(-200, -300, 0, 1));
    Shell* s = spawn(new Shell_BurstMissile(false));
    Shell_Launcher* c = static_cast<Shell_Launcher*>(s->getControler().get());
    // Frame 94 is the launch frame and already reads HOLD. The hold lasts through frame 123, the
    // turn begins at 124, and the dive at 184.
    run(94);
    EXPECT_EQ(c->getPhase(), Shell_Launcher::HOLD);
    run(29);
    EXPECT_EQ(c->getPhase(), Shell_Launcher::HOLD);
    run(1);
    EXPECT_EQ(c->getPhase(), Shell_Launcher::TURN_AWAY);
    const vek::vector4 d0 = s->getDirection();
    run(60);
    EXPECT_EQ(c->getPhase(), Shell_Launcher::DIVE);
    // For unit headings, a dot product between -1 and 0 means the shell turned by more than 90 but
    // less than 180 degrees.
    EXPECT_GT(dot(s->getDirection(), d0), -1.0f);
    EXPECT_LT(dot(s->getDirection(), d0), 0.0f);
    run(1);
    EXPECT_NEAR(s->getVel().length(), 0.1f, 1e-5f);
}

TEST_F(Shells, AWallDestroysItWithNoOneCredited) {
    test::TestPlayer* p = addPlayer(vek::vector4(0, -300, 0, 1));
    StaticGround* g = new StaticGround;
    Shell* s = spawn(new Shell_Blaster);
    Shell* t = spawn(new Shell_Blaster);
    run(1);
    collide(g, s, vek::vector4(1, 0, 0, 0));
    collide(g, t->getPod(1), vek::vector4(1, 0, 0, 0));
    run(1);
    EXPECT_TRUE(s->isDestroyed());
    // One explosion sound for the two losses: the shell itself and the other shell's pod. Losing a
    // pod leaves its shell alive.
    EXPECT_EQ(played("explosion2"), 1);
    EXPECT_TRUE(t->getPod(1)->isDestroyed());
    EXPECT_FALSE(t->isDead());
    // A shell is worth 20, so a credited kill would show up in the player's charge.
    EXPECT_EQ(p->charge, 0.0f);
}

} // namespace
