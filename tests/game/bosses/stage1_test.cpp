// The stage 1 boss in a Game with a player: its factory, the entry, the
// escape timer under the shield, the phase switch and the end states.
#include <gtest/gtest.h>

#include "game/bosses/bosses.h"
#include "game/bosses/stage1.h"
#include "game/frame/play/messenger.h"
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
    int framesUntilDead(int limit) {
        int n = 0;
        while (!boss->isDead() && n < limit) {
            h.frame();
            ++n;
        }
        return n;
    }
    // Through the entry into the first attack.
    void enterAttack() {
        h.frames(500);
        ASSERT_TRUE(boss->inAttack1());
    }

    bosstest::Harness h;
    Boss* boss = nullptr;
};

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

// A defeat runs the destroyed state to the kill at its frame 430 with the
// seconds left; an escape ends at its frame 360 with none.
TEST_F(Stage1Boss, TheDestroyedStateEndsAt430AndTheEscapeAt360) {
    enterAttack();
    h.frames(30);
    const int32_t timer = boss->getEscapeTimer();
    boss->getStage1Core()->setLife(0.0f);
    h.game->setBossTimeLeft(-1);
    EXPECT_EQ(framesUntilDead(1000), 431);   // state frames 0 to 430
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

} // namespace
