// The screens without cabinet I/O: the attract loop with no input, and the
// play's road when the layouts are missing. The road of a credit on the
// desk's cabinet with the simulated services: cabinet_session_gl_test.
#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/screens/how_to_play.h"
#include "tests/arcade/frontend/screens/play_flow.h"

namespace screenstest {
namespace {

using namespace strivalon;

// The run directory with the shipped default ranking pictures.
class AttractTest : public PlayFlowTest {
protected:
    void startPeers() override {
        const std::string shipped = std::string(STRIVALON_BINARY_DIR) + "/game/ranking";
        ASSERT_EQ(symlink(shipped.c_str(), "ranking"), 0);
    }
};

// No credit: title, the shipped demo with its how-to-play, the attract
// ranking with the shipped pictures, the title again; a coin during the
// attract ranking ends it at once.
TEST_F(AttractTest, AttractLoopWithTheShippedDemo) {
    std::filesystem::copy_file(std::string(STRIVALON_BINARY_DIR) + "/game/record/demo_stg1.dat", "record/demo_stg1.dat");
    ASSERT_FALSE(DemoData().empty()) << "demo00.dat loaded at start";
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() && GamePanel::current()->getGame(); }, 700));
    ASSERT_TRUE(GamePanel::current()->getGame()->isReplay());
    ASSERT_TRUE(framesUntil([] { return GamePanel::current()->getHowToPlay() != nullptr; }, 10));
    ASSERT_TRUE(framesUntil([] { return GamePanel::current()->getHowToPlay()->WindowFade() == 3; }, 200));
    for (int i = 0; i < 60; ++i) frame();
    screenshot("howtoplay");
    EXPECT_EQ(GamePanel::current()->getReplayLimit(), 1800);
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current() != nullptr; }, 2200));
    EXPECT_EQ(SceneRanking::current()->Mode(), 0);
    EXPECT_EQ(SceneRanking::current()->Pictures(), 5) << "the default pictures";
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current()->State() == 3; }, 200));
    screenshot("attract_ranking");
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 800));

    // The next round: a coin while the attract ranking shows.
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current() != nullptr; }, 3000));
    for (int i = 0; i < 60; ++i) frame();
    GetCreditState()->AddCredits(1);
    frame();
    ASSERT_NE(FadeoutWindow::current(), nullptr) << "the fade to the title at once";
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 100));
}

// Without "modeselect.ldt" and "gameover.ldt" the screens still run: mode
// select decides by its timers (normal, two buttons: a type set in the
// settings becomes 9), the continue counts into game over.
TEST_F(PlayFlowTest, MissingLayoutsNeverStopThePlay) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(STRIVALON_BINARY_DIR) / "game" / "resource";
    fs::remove("resource");
    fs::create_directories("resource");
    for (const auto& e : fs::directory_iterator(built))
        if (e.path().filename() != "arcade") fs::create_symlink(e.path(), fs::path("resource") / e.path().filename());
    fs::create_directories("resource/arcade");
    for (const auto& e : fs::directory_iterator(built / "arcade"))
        if (e.path().filename() != "modeselect" && e.path().filename() != "gameover")
            fs::create_symlink(e.path(), fs::path("resource/arcade") / e.path().filename());

    testing::internal::CaptureStderr();
    settings->inputType = 3;
    GetCreditState()->AddCredits(1);
    pressStart();
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 4500));
    EXPECT_EQ(settings->course, 1);
    EXPECT_EQ(settings->inputType, 9);
    Game* game = GamePanel::current()->getGame();
    ASSERT_NE(game, nullptr);
    loseShip(game);
    ASSERT_TRUE(framesUntil([] { return SceneContinue::current() == nullptr; }, 900));
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current() != nullptr; }, 600));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("modeselect/modeselect.ldt"), std::string::npos) << err;
    EXPECT_NE(err.find("gameover/gameover.ldt"), std::string::npos) << err;
}

}  // namespace
}  // namespace screenstest
