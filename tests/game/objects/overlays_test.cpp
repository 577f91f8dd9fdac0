/*
 * Steps the overlays frame by frame in a fake game and checks their bands, texts, bonus and life
 * span at exact frame counts. An overlay is created without being handed to the game, yet the
 * game's updates advance it. What it shows on the sub scene is read back from the fixture's part,
 * which is not passed to it either. Calls to run add up, so the frame totals noted beside them
 * count from the overlay's creation.
 */
#include <gtest/gtest.h>

#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/objects/overlays.h"
#include "tests/game/objects/fakegame.h"

using namespace strivalon;

namespace {

// Boss mode that swallows score as the real Game does.
struct BossModeGame : test::FakeGame {
    bool bossMode = false;
    bool isBossMode() override { return bossMode; }
    void setBossMode(bool on) override { bossMode = on; }
    void addScore(float s) override {
        if (!bossMode) score += s;
    }
};

struct Overlays : ::testing::Test {
    BossModeGame game;
    SceneGameSub::PlayPart part;

    void run(int frames) {
        for (int i = 0; i < frames; ++i) game.update();
    }
};

TEST_F(Overlays, GameOverBandAndTyping) {
    GameOver* g = createGameOver();
    run(50);
    EXPECT_FLOAT_EQ(g->getBand(), 30.0f);
    run(10);   // 60
    EXPECT_EQ(g->getTyped(), 0);
    EXPECT_FLOAT_EQ(g->getBand(), 30.0f);
    // Typing starts on frame 61 and adds one character a frame: 1 at 61, 9 at 69. After that the
    // count stays at 9.
    run(1);
    EXPECT_EQ(g->getTyped(), 1);
    run(8);    // 69
    EXPECT_EQ(g->getTyped(), 9);
    run(5);
    EXPECT_EQ(g->getTyped(), 9);
    // 74 frames have run so far, so this stops at 449, the last frame on which the overlay is
    // alive.
    run(450 - 74 - 1);
    EXPECT_FALSE(g->isDead());
    run(1);
    EXPECT_TRUE(g->isDead());
}

TEST_F(Overlays, StageResultBonusIsCountedAndShown) {
    struct Case {
        int32_t level, timeLeft;
        bool bossMode;
        float stageScore;
        int64_t bonus, scoreCount;
    } cases[] = {
        {4, 3, false, 123.4f, 2400, 1230},
        {4, 3, true, 123.6f, 2400, 1240},   // left boss mode first: still counted
        {0, 10, false, 0.0f, 200, 0},
        {2, 0, false, 5.0f, 0, 50},
    };
    for (const Case& c : cases) {
        game.level = c.level;
        game.bossMode = c.bossMode;
        game.score = 0;
        // No update follows, so the bonus, the score and the shown values must all be set during
        // creation. Boss mode has to be off before the bonus is added, or addScore would drop it.
        StageResult* r = createStageResult(c.timeLeft, 7, c.stageScore);
        EXPECT_EQ(r->getBonus(), c.bonus);
        EXPECT_FLOAT_EQ(game.score, static_cast<float>(c.bonus));
        EXPECT_FALSE(game.bossMode);
        // Scores are shown tenfold: a bonus of 2400 appears as 24000. The stage score is rounded
        // first, so 123.4 gives 1230 and 123.6 gives 1240, while the 7 passes through unscaled.
        EXPECT_EQ(part.result.values[0], c.bonus * 10);
        EXPECT_EQ(part.result.values[1], c.scoreCount);
        EXPECT_EQ(part.result.values[2], 7);
        game.destroyAllObjects();
    }
}

TEST_F(Overlays, StageResultBandAndFadeOut) {
    StageResult* r = createStageResult(1, 0, 0);
    run(50);
    EXPECT_FLOAT_EQ(r->getBand(), 100.0f);
    run(350);   // 400
    EXPECT_FLOAT_EQ(r->getBand(), 100.0f);
    for (const auto& s : part.result.slots) EXPECT_EQ(s.part.state, SceneGameSub::SubBase::kFadingOut);
    run(25);
    // Half of the full 100 is left at frame 425, with 25 of the 450 frames to go.
    EXPECT_NEAR(r->getBand(), 50.0f, 1e-3f);
    run(24);
    EXPECT_FALSE(r->isDead());
    run(1);
    EXPECT_TRUE(r->isDead());
}

TEST_F(Overlays, WarningLasts200FramesAndLeavesAt140) {
    Warning* w = new Warning(L"\"CORE\"");
    run(40);
    EXPECT_FLOAT_EQ(w->getBand(), 80.0f);
    // Stops at 139, one frame before the texts start to leave.
    run(99);
    EXPECT_NE(part.warning.banners[0].state, SceneGameSub::SubBase::kFadingOut);
    run(1);   // 140
    for (const auto& b : part.warning.banners) EXPECT_EQ(b.state, SceneGameSub::SubBase::kFadingOut);
    EXPECT_EQ(part.warning.subtitle.state, SceneGameSub::SubBase::kFadingOut);
    EXPECT_EQ(part.warning.bossName.state, SceneGameSub::SubBase::kFadingOut);
    run(40);  // 180
    // The band closes later than the texts leave: at frame 180, with 20 to go, half of its 80
    // remains.
    EXPECT_NEAR(w->getBand(), 40.0f, 1e-3f);
    run(19);
    EXPECT_FALSE(w->isDead());
    run(1);
    EXPECT_TRUE(w->isDead());
}

// The expected "?" relies on the locale a C program starts in, so nothing run earlier may have
// changed it.
TEST(OverlayText, MultiByteFallsBackForWhatTheCodePageCannotHold) {
    EXPECT_EQ(toMultiByte(L"BOSS 1"), "BOSS 1");
    EXPECT_EQ(toMultiByte(std::wstring(1, wchar_t(0x4e00))), "?");   // the C locale is ASCII
}

} // namespace
