// One credit's road through the screens: mode select, a continue, game over,
// the name entry and the ranking file it leaves.
#include <fstream>
#include <iterator>

#include "arcade/frontend/demo_data.h"
#include "arcade/frontend/screens/how_to_play.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/ranking_store.h"
#include "arcade/frontend/screens/scene_continue.h"
#include "arcade/frontend/screens/scene_modeselect.h"
#include "arcade/frontend/screens/scene_ranking.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

class PlayFlowTest : public ScreensTest {
protected:
    // Menu buttons of the cabinet (up 0x01, down 0x02, button 1 0x20) for one frame, then none.
    void press(uint32_t buttons) {
        GetArcadeInput()->buttons = buttons;
        frame();
        GetArcadeInput()->buttons = 0;
        frame();
    }
    void loseShip(Game* game) {
        IPlayer* p = game->getPlayer(0);
        ASSERT_NE(p, nullptr);
        game->waitParallelPhase();
        game->getThreadSpecificMethod()->kill(nullptr, p);
        p->processMessages();
        ASSERT_TRUE(framesUntil([] { return SceneContinue::current() != nullptr; }, 400));
        ASSERT_TRUE(framesUntil([] { return SceneContinue::current()->state == 4; }, 100));
    }
};

TEST_F(PlayFlowTest, ModeSelectContinueGameOverAndNameEntry) {
    SetArcadeMode(true);
    GetCreditState()->AddCredits(1);
    pressStart();
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    ASSERT_TRUE(framesUntil([] { return SceneModeSelect::GetInstance() != nullptr; }, 200));
    SceneModeSelect* ms = SceneModeSelect::GetInstance();
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 600));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(ms->Timer().framesLeft / 60, 29) << "the timer counts down from 30";
    screenshot("modeselect");

    // Down while normal is chosen does nothing; up chooses practice, down normal again.
    press(0x02);
    EXPECT_FALSE(ms->PracticeChosen());
    EXPECT_EQ(ms->State(), 7);
    press(0x01);
    EXPECT_TRUE(ms->PracticeChosen());
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 100));
    press(0x02);
    EXPECT_FALSE(ms->PracticeChosen());
    ASSERT_TRUE(framesUntil([&] { return ms->State() == 7; }, 100));
    press(0x20);
    ASSERT_TRUE(framesUntil([&] { return ms->Phase() == 1 && ms->State() == 7; }, 600));
    EXPECT_EQ(ms->Timer().framesLeft, 1800 - 0) << "a fresh timer for the type";
    settings->inputType = 3;
    press(0x20);
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 600));
    EXPECT_EQ(settings->course, 1);
    EXPECT_EQ(settings->inputType, 9) << "two buttons";
    Game* game = GamePanel::current()->getGame();
    ASSERT_NE(game, nullptr);
    game->addScore(200000.0f);

    // Lost: the count restarts at 9 on a coin, start with the credit continues.
    loseShip(game);
    SceneContinue* sc = SceneContinue::current();
    ASSERT_TRUE(framesUntil([&] { return sc->Frame() >= 400; }, 600)) << "the count shows 3";
    screenshot("continue");
    GetCreditState()->AddCredits(1);
    frame();
    frame();
    EXPECT_LT(sc->Frame(), 100) << "back at 9";
    pressStart();
    ASSERT_TRUE(framesUntil([] { return SceneContinue::current() == nullptr; }, 20));
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    EXPECT_EQ(game->getContinueCount(), 1);

    // Lost again: no credit, the count runs out into game over and the ranking.
    frame();
    loseShip(game);
    sc = SceneContinue::current();
    ASSERT_TRUE(framesUntil([&] { return sc->GameOver(); }, 900));
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current() != nullptr; }, 600));
    SceneRanking* rk = SceneRanking::current();
    EXPECT_EQ(rk->Mode(), 1);
    ASSERT_TRUE(framesUntil([&] { return rk->State() == 3; }, 200));
    // "B", "C" (the letter goes on from "B"), right to the end mark: "BC".
    press(0x02);
    press(0x20);
    press(0x02);
    press(0x20);
    press(0x08);
    EXPECT_EQ(rk->Entry().Cursor(), 3);
    screenshot("name_entry");
    press(0x20);
    EXPECT_TRUE(rk->Entry().Finished());
    EXPECT_EQ(rk->Entry().GetName(), "BC");
    // Without a credit the attract ranking follows, then the title.
    ASSERT_TRUE(framesUntil([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
    screenshot("ranking");
    ASSERT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 800));
    EXPECT_EQ(SceneRanking::current(), nullptr);
    EXPECT_FALSE(GetArcadeSystem()->playing);

    const std::string file = dir + "/data/ranking/sv_ranking_total_lv" + std::to_string(settings->difficulty) + "0000.bin";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 584u);
    LocalRankingEntry t[kRankingEntries];
    PictureInfo info;
    ASSERT_TRUE(ParseRankingFile(bytes.data(), bytes.size(), settings->difficulty, t, info));
    EXPECT_EQ(std::string(t[0].name, 4), "BC  ");
    EXPECT_EQ(t[0].score, 2000000u + 1u);
    EXPECT_EQ(std::string(t[1].name, 4), "AAA ");
    SetArcadeMode(false);

    // The play log: the start with course, difficulty and type, one continue, one game over.
    std::ifstream logFile(GetLogSystem()->FileName());
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("GAME START,1," + std::to_string(settings->difficulty) + ",9"), 1u) << log;
    EXPECT_EQ(count("GAME COUNTINUE"), 1u) << log;
    EXPECT_EQ(count("GAME OVER"), 1u) << log;
}

// No credit: title, the shipped demo with its how-to-play, the attract
// ranking, the title again; a coin during the attract ranking ends it at once.
TEST_F(PlayFlowTest, AttractLoopWithTheShippedDemo) {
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
// select decides by its timers, the continue counts into game over.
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
    GetCreditState()->AddCredits(1);
    pressStart();
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 4500));
    EXPECT_EQ(settings->course, 1);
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
