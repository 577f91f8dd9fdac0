// Title to a play and back, as a person at a desk meets it.
#include "arcade/frontend/playlog.h"
#include "game/frame/app/standin_calls.h"
#include "game/frame/config/config.h"
#include "kgui/button.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

TEST_F(ScreensTest, TitleStartPauseContinueAndBackToTheTitle) {
    screenshot("1_title");
    // F10 opens the configuration dialog; 30FPS there reaches the pacing.
    key(SDLK_F10);
    ASSERT_NE(ConfigDialog::current(), nullptr);
    auto* fps30 = dynamic_cast<kgui::ToggleButton*>(ConfigDialog::current()->findChild(158));
    ASSERT_NE(fps30, nullptr);
    fps30->toggle();
    frame();
    EXPECT_TRUE(app->is30fpsOn());
    fps30->toggle();
    frame();
    EXPECT_FALSE(app->is30fpsOn());
    key(SDLK_F10);
    EXPECT_EQ(ConfigDialog::current(), nullptr);

    // Two credits; start pressed twice during the fade takes one.
    GetCreditState()->AddCredits(2);
    pressStart();
    ASSERT_NE(FadeoutWindow::current(), nullptr);
    pressStart();
    EXPECT_EQ(GetCreditState()->GetCredits(), 1);
    EXPECT_TRUE(GetArcadeSystem()->playing);
    ASSERT_TRUE(framesUntil([] { return SceneModeSelect::GetInstance() != nullptr; }, 200));
    // Without input mode select decides by its timers.
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }));
    Game* game = GamePanel::current()->getGame();
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 30; ++i) frame();
    screenshot("2_game");

    // Escape pauses and the pause stays (the key's release that opened the
    // panel does not resume it); a second Escape resumes after 50 ms.
    key(SDLK_ESCAPE);
    ASSERT_TRUE(framesUntil([] { return PausePanel::current() != nullptr; }, 10));
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_NE(PausePanel::current(), nullptr) << "still paused 340 ms later";
    EXPECT_FALSE(PausePanel::current()->closing());
    EXPECT_TRUE(game->isPaused());
    screenshot("3_pause");
    key(SDLK_ESCAPE);
    ASSERT_TRUE(framesUntil([] { return PausePanel::current() == nullptr; }, 20));
    EXPECT_FALSE(game->isPaused());

    // The last life lost: the continue panel; its count runs out into game over.
    IPlayer* p = game->getPlayer(0);
    ASSERT_NE(p, nullptr);
    game->waitParallelPhase();
    game->getThreadSpecificMethod()->kill(nullptr, p);
    p->processMessages();
    ASSERT_TRUE(framesUntil([] { return ContinuePanel::current() != nullptr; }, 400));
    EXPECT_TRUE(game->isPaused());
    for (int i = 0; i < 10; ++i) frame();
    screenshot("4_continue");
    ASSERT_TRUE(framesUntil([] { return ContinuePanel::current() == nullptr; }, 1000));
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() == nullptr; }, 200)) << "fade to the ranking";
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 800)) << "ranking, then the title";
    EXPECT_FALSE(GetArcadeSystem()->playing) << "the ranking reported the end of the play";
    screenshot("5_title_again");
}

// At a desk the keyboard steers the arcade screens (the program is not in
// arcade mode, so their menu mask is the frame's input word).
TEST_F(ScreensTest, TheDesksKeysSteerModeSelect) {
    ASSERT_FALSE(IsArcadeMode());
    GetCreditState()->AddCredits(1);
    pressStart();
    ASSERT_TRUE(framesUntil([] { return SceneModeSelect::GetInstance() != nullptr; }, 200));
    SceneModeSelect* ms = SceneModeSelect::GetInstance();
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 600));
    ASSERT_FALSE(ms->PracticeChosen());
    int numKeys = 0;
    Uint8* keys = SDL_GetKeyState(&numKeys);
    ASSERT_GT(numKeys, SDLK_z);
    const auto hold = [&](SDLKey k) {   // as SDL's key table shows a held key
        keys[k] = 1;
        frame();
        frame();
        keys[k] = 0;
        frame();
    };
    hold(SDLK_UP);
    EXPECT_TRUE(ms->PracticeChosen()) << "the up key moves the cursor";
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 100));
    hold(SDLK_DOWN);
    EXPECT_FALSE(ms->PracticeChosen());
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 100));
    hold(SDLK_z);   // key0: button 1 decides the course
    ASSERT_TRUE(framesUntil([&] { return ms->Phase() == 1 && ms->State() == 7; }, 600));
    EXPECT_EQ(ms->Timer().framesLeft, 1800);
}

TEST_F(ScreensTest, ContinueWithACreditRespawnsAndCounts) {
    GetCreditState()->AddCredits(2);
    pressStart();
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }));
    Game* game = GamePanel::current()->getGame();
    IPlayer* p = game->getPlayer(0);
    game->waitParallelPhase();
    game->getThreadSpecificMethod()->kill(nullptr, p);
    p->processMessages();
    ASSERT_TRUE(framesUntil([] { return ContinuePanel::current() != nullptr; }, 400));
    for (int i = 0; i < 60; ++i) frame();
    pressStart();
    ASSERT_TRUE(framesUntil([] { return ContinuePanel::current() == nullptr; }, 10));
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    EXPECT_EQ(game->getContinueCount(), 1);
    EXPECT_FALSE(game->isPaused());
    frame();
    EXPECT_NE(game->getPlayer(0), nullptr) << "a new ship";
    EXPECT_EQ(GamePanel::current()->getGame(), game);
}

// Paid play without credits: the demo at the 420th title frame, the ranking
// after 1800 demo frames; a credit during the demo returns to the title.
TEST_F(ScreensTest, AttractDemoTimingAndACreditCutsItShort) {
    makeReplay("record/demo_stg1.dat", "mode 1\nstage 0\nscene 1\nsession demo\nright*2400\n");
    int titleFrames = 0;
    while (!FadeoutWindow::current() && titleFrames < 1000) {
        frame();
        ++titleFrames;
    }
    EXPECT_EQ(TitlePanel::current() ? TitlePanel::current()->getFrameCount() : 0, 420);
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 200));
    Game* game = GamePanel::current()->getGame();
    ASSERT_TRUE(game->isReplay());
    ASSERT_TRUE(framesUntil([] { return FadeoutWindow::current() != nullptr; }, 2000));
    EXPECT_EQ(GamePanel::current()->getReplayFrames(), 1800);
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() == nullptr; }, 200));
    EXPECT_TRUE(framesUntil([] { return SceneRanking::current() != nullptr; }, 10));
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 800));

    // the next demo, cut short by a coin
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 600));
    for (int i = 0; i < 100; ++i) frame();
    GetCreditState()->AddCredits(1);
    frame();
    ASSERT_NE(FadeoutWindow::current(), nullptr);
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 100));
    EXPECT_EQ(GetCreditState()->GetCredits(), 1);
    for (int i = 0; i < 500; ++i) frame();
    EXPECT_EQ(GamePanel::current(), nullptr) << "with a credit the demo never starts";
}

TEST_F(ScreensTest, ABrokenDemoShowsTheErrorAndTheTitleComesBack) {
    makeReplay("record/demo_stg1.dat", "version 104\nsession demo\nnone*100\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(framesUntil([] { return FadeoutWindow::current() != nullptr; }, 500));
    ASSERT_TRUE(framesUntil([] { return FadeoutWindow::current() == nullptr; }, 200));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("不正な形式のリプレイデータです。"), std::string::npos) << err;
    frame();
    EXPECT_NE(TitlePanel::current(), nullptr);
    EXPECT_EQ(GamePanel::current(), nullptr);
    EXPECT_EQ(getGame(), nullptr) << "no half-started Game";
}

} // namespace
} // namespace screenstest
