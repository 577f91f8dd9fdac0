#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>

#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/scene_corplogo.h"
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

} // namespace
