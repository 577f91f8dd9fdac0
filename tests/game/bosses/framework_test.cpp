// The skeleton every boss shares, on a probe boss in a real Game: the update
// order, the escape timer, the destroyed and escape plans, the clean-up and
// the gauge colour.
#include <gtest/gtest.h>

#include <vector>

#include "game/bosses/framework.h"
#include "game/enemies/blocks.h"
#include "game/frame/play/messenger.h"
#include "tests/game/bosses/harness.h"

using namespace strivalon;

namespace {

class ProbeCore : public BossCore<HaveInvincibleMode<Enemy>> {
public:
    explicit ProbeCore(BossId id) : BossCore(id) { setBox(vek::Box(vek::vector4(20.0f, 20.0f, 20.0f))); }
    void checkBound() override {}
};

// Fights in one state; the end states log their frames and end at the
// table's frames.
class ProbeBoss : public BossBase {
public:
    explicit ProbeBoss(BossId id) : BossBase(id, colour()) {
        core = new ProbeCore(id);
        setCore(core);
        core->setInvincible(false);
        setEndStates(&ProbeBoss::stateDestroyed, &ProbeBoss::stateEscape);
        setState(&ProbeBoss::stateFight);
    }
    static vek::vector4& colour() {
        static vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
        return c;
    }
    void stateFight() {}
    void stateDestroyed() {
        const int32_t f = getStateFrame();
        destroyedFrames.push_back(f);
        if (f == 1) beginDestroyed();
        destroyedGlow(f);
        if (f == numbers_.destroyedEnd && f > 0) killSelf();
    }
    void stateEscape() {
        const int32_t f = getStateFrame();
        escapeFrames.push_back(f);
        if (f == 1) beginEscape();
        if (f == numbers_.escapeEnd && f > 0) killSelf();
    }
    bool escapeCountdownRuns() override { return countdown; }
    bool keepsEnemy(GameObject* o) override { return o == kept; }
    bool clearsGround(GameObject* o) override { return o == doomedGround; }

    ProbeCore* core;
    bool countdown = true;
    GameObject* kept = nullptr;
    GameObject* doomedGround = nullptr;
    std::vector<int32_t> destroyedFrames, escapeFrames;
};

class Framework : public ::testing::Test {
protected:
    bosstest::Harness h;
    IThreadSpecificMethod* messenger() { return h.game->getThreadSpecificMethod(); }
};

void expectColour(const vek::vector4& c, const vek::vector4& want) {
    EXPECT_EQ(c.x, want.x);
    EXPECT_EQ(c.y, want.y);
    EXPECT_EQ(c.z, want.z);
    EXPECT_EQ(c.w, want.w);
}

TEST(BossNumbers, SecondsLeftRoundUp) {
    const struct { int32_t timer, seconds; } cases[] = {{7199, 120}, {61, 2}, {60, 1}, {59, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(secondsLeft(c.timer), c.seconds) << c.timer;
}

TEST(BossGauge, RedOnAHitBlueWhileInvincibleAndBackToWhite) {
    vek::vector4 c(1.0f, 1.0f, 1.0f, 0.5f);
    stepGaugeColour(c, true, false);
    expectColour(c, vek::vector4(1.0f, 0.0f, 0.0f, 0.9f));
    stepGaugeColour(c, false, false);
    EXPECT_FLOAT_EQ(c.y, 0.05f);
    EXPECT_FLOAT_EQ(c.w, 0.9f + (0.5f - 0.9f) * 0.05f);
    stepGaugeColour(c, true, true);
    expectColour(c, vek::vector4(0.1f, 0.1f, 1.0f, 0.9f));
}

// A DestroyMessage to the boss plays the whole destroyed state (frame 0 in
// the update that sees the defeat, then 1, 2, ...), records the seconds
// left, and only its last frame kills it.
TEST_F(Framework, ADestroyMessageRunsTheWholeDestroyedStateBeforeTheKill) {
    ProbeBoss* boss = new ProbeBoss(BossId::Stage1);
    h.frames(10);
    messenger()->destroy(nullptr, boss, 0);
    int frames = 0;
    while (!boss->isDead() && frames < 1000) {
        h.frame();
        ++frames;
    }
    ASSERT_TRUE(boss->isDead());
    const int32_t end = bossNumbers(BossId::Stage1).destroyedEnd;
    ASSERT_EQ(boss->destroyedFrames.size(), static_cast<size_t>(end + 1));
    EXPECT_EQ(boss->destroyedFrames.front(), 0);
    EXPECT_EQ(boss->destroyedFrames.back(), end);
    EXPECT_TRUE(boss->escapeFrames.empty());
    EXPECT_EQ(h.game->getBossTimeLeft(), secondsLeft(boss->getEscapeTimer()));
    EXPECT_EQ(h.game->getBossTimeLeft(), 120);
}

// The countdown stands while its condition fails; the timer and a defeat in
// the same update go to the destroyed state.
TEST_F(Framework, TimerAndDefeatInOneFrameGoToTheDestroyedState) {
    ProbeBoss* boss = new ProbeBoss(BossId::Stage2);
    boss->countdown = false;
    h.frames(3);
    EXPECT_EQ(boss->getEscapeTimer(), 7200);
    boss->countdown = true;
    boss->setEscapeTimer(2);
    h.frame();
    EXPECT_EQ(boss->getEscapeTimer(), 1);
    boss->core->setLife(0.0f);
    h.frame();
    EXPECT_TRUE(boss->inDestroyedState());
    EXPECT_TRUE(boss->escapeFrames.empty());
    EXPECT_EQ(boss->destroyedFrames, std::vector<int32_t>{0});
}

// A defeat during an escape: only the bosses of the table switch; the
// seconds left are then 0.
TEST_F(Framework, ADefeatDuringTheEscapeSwitchesOnlyForTheNamedBosses) {
    const struct { BossId id; bool switches; } cases[] = {
        {BossId::Stage1, true}, {BossId::Stage2, false}, {BossId::Stage3, false}, {BossId::Stage4, false},
        {BossId::Stage5, false}, {BossId::Stage2ex, true}, {BossId::Stage4ex, false}};
    for (const auto& c : cases) {
        ProbeBoss* boss = new ProbeBoss(c.id);
        boss->setEscapeTimer(1);
        h.frames(5);
        ASSERT_TRUE(boss->inEscapeState());
        EXPECT_EQ(boss->escapeFrames, (std::vector<int32_t>{0, 1, 2, 3, 4})) << static_cast<int>(c.id);
        h.game->setBossTimeLeft(-1);
        boss->core->setLife(0.0f);
        h.frames(2);
        EXPECT_EQ(boss->inDestroyedState(), c.switches) << static_cast<int>(c.id);
        if (c.switches) {
            EXPECT_EQ(h.game->getBossTimeLeft(), 0);
        }
        messenger()->kill(nullptr, boss);
        messenger()->kill(nullptr, boss->core);
        h.frame();
    }
}

// The clean-up at frame 1 of the end states: every enemy but the core and
// the kept ones, and the grounds named, without fragments.
TEST_F(Framework, TheCleanUpSparesTheCoreAndTheKeptParts) {
    ProbeBoss* boss = new ProbeBoss(BossId::Stage3);
    Enemy* other = new MediumBlock();
    Enemy* kept = new MediumBlock();
    StaticGround* spared = new StaticGround();
    StaticGround* doomed = new StaticGround();
    for (BasicGround* g : {static_cast<BasicGround*>(spared), static_cast<BasicGround*>(doomed)})
        g->setBox(vek::Box(vek::vector4(10.0f, 10.0f, 10.0f)));
    boss->kept = kept;
    boss->doomedGround = doomed;
    h.frame();
    boss->setEscapeTimer(1);
    // The timer runs out and the escape's clean-up destroys them all in one
    // frame; the Game disposes of the destroyed a frame later, so they are
    // read frame by frame until the clean-up has run.
    for (int i = 0; i < 5 && !other->isDestroyed(); ++i) h.frame();
    EXPECT_TRUE(other->isDestroyed());
    EXPECT_TRUE(doomed->isDestroyed());
    EXPECT_FALSE(kept->isDestroyed());
    EXPECT_FALSE(spared->isDestroyed());
    EXPECT_FALSE(boss->core->isDestroyed());
    EXPECT_TRUE(boss->core->isCoreInvincible());
}

} // namespace
