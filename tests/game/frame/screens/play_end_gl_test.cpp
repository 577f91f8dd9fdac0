// The end of a play of two ships: when both are out of ships and lives, the
// game-over band shows over the play field, then the title comes back.
#include "game/objects/overlays.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {
namespace {

GameOver* gameOverOf(Game* game) {
    for (GameObject* o : game->getObjects())
        if (auto* g = dynamic_cast<GameOver*>(o)) return g;
    return nullptr;
}

// The attract demo is a replay: this one has two sessions, so two ships.
TEST_F(ScreensTest, TwoShipsOutShowTheGameOverBand) {
    makeReplay("record/demo_stg1.dat", "mode 1\nstage 0\nscene 1\nsession one\nnone*1700\nsession two\nnone*1700\n");
    ASSERT_TRUE(framesUntil([] { return GamePanel::current() != nullptr; }, 2000)) << "the attract demo";
    Game* game = GamePanel::current()->getGame();
    ASSERT_EQ(game->getPlayerCount(), 2);
    // Each ship is lost as soon as it flies, until no life is left.
    GameOver* over = nullptr;
    for (int f = 0; f < 1200 && !over; ++f) {
        frame();
        game->waitParallelPhase();
        for (int i = 0; i < 2; ++i)
            if (IPlayer* p = game->getPlayer(i)) {
                game->getThreadSpecificMethod()->kill(nullptr, p);
                p->processMessages();
            }
        over = gameOverOf(game);
    }
    ASSERT_NE(over, nullptr) << "no game-over band";
    EXPECT_EQ(game->getPlayerRecords()[0].lives, 0);
    EXPECT_EQ(game->getPlayerRecords()[1].lives, 0);
    // the text's pixels in the middle of the band
    auto lit = [](const vek::Bitmap& b) {
        int n = 0;
        for (int y = 238; y < 262; ++y)
            for (int x = 280; x < 360; ++x) n += at(b, x, y).r > 120;
        return n;
    };
    app->draw();
    EXPECT_EQ(lit(grabBackBuffer()), 0) << "nothing typed yet";
    while (over->getAge() < 70) frame();   // the band at full height, the text typed
    game->waitParallelPhase();
    screenshot("game_over");
    EXPECT_GT(lit(grabBackBuffer()), 12) << "the text \"game over\"";

    // Over a grey field the band's 60 rows darken it, and nothing else does.
    new Backdrop;
    frame();
    game->waitParallelPhase();
    screenshot("game_over_band");
    const vek::Bitmap grey = grabBackBuffer();
    EXPECT_NEAR(at(grey, 40, 240).r, 26, 6) << "0.2 of the grey inside the band";
    EXPECT_NEAR(at(grey, 600, 215).r, 26, 6);
    EXPECT_NEAR(at(grey, 40, 205).r, 128, 3) << "above the band";
    EXPECT_NEAR(at(grey, 40, 275).r, 128, 3) << "below the band";

    // After 360 frames the title.
    EXPECT_TRUE(framesUntil([] { return TitlePanel::current() != nullptr; }, 600));
}

} // namespace
} // namespace screenstest
