#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>

#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/ranking_parts.h"
#include "arcade/frontend/screens/scene_corplogo.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"
#include "tests/support/gl/gl_context.h"

namespace {

// The company logo from the built layout, in the game's run directory.
class CorplogoTest : public FrontEndTest {
protected:
    void SetUp() override {
        std::string why;
        if (!openGLWindow(why)) GTEST_SKIP() << why;
        FrontEndTest::SetUp();
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir((std::string(STRIVALON_BINARY_DIR) + "/game").c_str()), 0);
        GetScreenHost().openTitle = [this] { ++titles; };
        coin = SceneCoin::Create(nullptr);
        coinGroups(1, 1);
    }
    void TearDown() override {
        if (!coin) return;
        if (logo) logo->release();
        coin->release();
        GetScreenHost() = ScreenHost();
        ASSERT_EQ(chdir(old), 0);
        FrontEndTest::TearDown();
    }
    // Frames (update and draw) until the title was opened; the count.
    int runToTitle(int limit = 600, uint32_t buttonsFrom = 0, int pressAt = -1) {
        for (int f = 1; f <= limit; ++f) {
            if (f == pressAt) GetArcadeInput()->buttons = buttonsFrom;
            logo->update();
            if (titles) return f;
            logo->draw();
        }
        return -1;
    }
    void start() {
        logo = SceneCorplogo::Create(nullptr);
        ASSERT_NE(logo, nullptr);
    }

    char old[4096];
    SceneCoin* coin = nullptr;
    SceneCorplogo* logo = nullptr;
    int titles = 0;
};

TEST_F(CorplogoTest, WithoutCreditPlaysToItsEndWithTheOverlayHiddenUntilSuccess) {
    start();
    int f = 0;
    while (logo->State() != 2 && f < 20) logo->update(), ++f;
    ASSERT_EQ(2, logo->State()) << "layout not ready";
    ASSERT_GT(logo->SuccessFrame(), 0);
    logo->update();
    EXPECT_TRUE(coin->MessageHidden() && coin->CreditsHidden() && coin->StatusHidden() && coin->InfoHidden());
    GetArcadeInput()->buttons = 0x10;   // start before "SUCCESS" and without credit: nothing
    const float end = InstanceEndFrame(logo->Instance());
    EXPECT_GT(end, logo->SuccessFrame());
    const int frames = runToTitle();
    EXPECT_GE(frames + f, static_cast<int>(end));
    EXPECT_FALSE(coin->CreditsHidden());
    EXPECT_TRUE(coin->MessageHidden());
    EXPECT_EQ(1, titles);
    // Closed: a further update opens nothing more.
    logo->update();
    EXPECT_EQ(1, titles);
    logo->release();
    logo = nullptr;
    // Its end shows every part of the overlay.
    EXPECT_FALSE(coin->MessageHidden() || coin->CreditsHidden() || coin->StatusHidden() || coin->InfoHidden());
}

TEST_F(CorplogoTest, ACreditEndsItAtSuccess) {
    GetCreditState()->AddCredits(1);
    start();
    const int frames = runToTitle();
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, logo->SuccessFrame() + 8);   // a few frames load the layout first
    EXPECT_GE(frames, logo->SuccessFrame());
}

TEST_F(CorplogoTest, FreePlayEndsWhenStartIsPressedAfterSuccess) {
    coinGroups(0, 0);
    start();
    const int frames = runToTitle(600, 0x10, 200);
    ASSERT_GT(frames, 0);
    EXPECT_GE(frames, 200);
    EXPECT_LE(frames, 203);
}

TEST_F(CorplogoTest, MissingLayoutGoesOnToTheTitle) {
    ASSERT_EQ(chdir(dir.c_str()), 0);   // no resource folder here
    start();
    EXPECT_TRUE(logo->LayoutFailed());
    EXPECT_EQ(1, runToTitle(5));
}

// Overlays drawn from the built sheets, read back from the picture.
class OverlayDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!openGLWindow(why)) GTEST_SKIP() << why;
        LoadArcadeTextures(GetArcadeTextureMap(), std::string(STRIVALON_BINARY_DIR) + "/game/" + kArcadeTextureDir);
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Lit pixels of a rectangle of the picture (y from the top).
    int lit(int x0, int y0, int x1, int y1) {
        glFinish();
        std::vector<uint8_t> px(640 * 480 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &px[((479 - y) * 640 + x) * 4];
                n += (p[0] | p[1] | p[2]) > 60;
            }
        return n;
    }
};

TEST_F(OverlayDrawTest, WarningAndResultAtTheirPlacesInTheArcadeSpace) {
    SceneGameSub::PlayPart part;
    part.warning.Reset();
    part.warning.SetBossName("\"main\"");
    for (int i = 0; i < 80; ++i) part.warning.Update();
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    part.warning.Draw();
    // The windows drawn after the overlay find the state they left.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // Banner at (400, 276), name at (400, 356): picture (320, 221) and (320, 285).
    EXPECT_GT(lit(220, 205, 420, 237), 200);
    EXPECT_GT(lit(220, 275, 420, 296), 100);
    EXPECT_EQ(0, lit(0, 0, 640, 150));

    glClear(GL_COLOR_BUFFER_BIT);
    part.result.Start(1234, 5678, 9);
    for (int i = 0; i < 150; ++i) part.result.Update();
    part.result.Draw();
    // First label at (400, 172), bonus digits at y 278: picture y 138 and 222.
    EXPECT_GT(lit(240, 125, 400, 150), 100);
    EXPECT_GT(lit(290, 212, 350, 234), 50);
}

TEST_F(OverlayDrawTest, NameEntryAndTimerDrawTheirCells) {
    SceneNameEntry entry;
    entry.x = 300, entry.y = 300;
    for (int i = 0; i < 25; ++i) entry.UpdateWith(0);   // the cursor's pulse well up
    Begin2DOverlay();
    entry.Draw();
    End2DOverlay();
    // Letters at x 300..372 of the arcade space: picture 240..298, y 240.
    EXPECT_GT(lit(236, 236, 300, 266), 50);
    glClear(GL_COLOR_BUFFER_BIT);
    SceneRankingParts::TimerObj timer;
    Begin2DOverlay();
    timer.Draw(false);   // "30" at (120, 522)
    End2DOverlay();
    EXPECT_GT(lit(92, 414, 140, 450), 30);
    timer.hidden = true;
    glClear(GL_COLOR_BUFFER_BIT);
    Begin2DOverlay();
    timer.Draw(false);
    End2DOverlay();
    EXPECT_EQ(0, lit(0, 0, 640, 480));
}

} // namespace
