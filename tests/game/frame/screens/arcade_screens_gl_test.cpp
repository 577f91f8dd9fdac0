// One run on the desk's cabinet, from the company logo through the title's
// credits and a play to the practice end and a cabinet fault; the pictures
// are kept in build/tests (screens_arcade_*.png).
#include <algorithm>
#include <chrono>
#include <thread>

#include "arcade/frontend/screens/scene_allclear.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/scene_corplogo.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/io/desktop_cabinet.h"
#include "game/frame/play/game.h"
#include "platform/zelbaio/register_file.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

class ArcadeScreensTest : public ScreensTest {
protected:
    ArcadeScreensTest() {
        desktopCabinet = true;
        waitForTitle = false;
    }
    void TearDown() override {
        ScreensTest::TearDown();
        // The bus thread reads the cabinet's lines: the I/O closes first (the
        // program's own shutdown, which the exit hook would run too late).
        strivalon::shutDown();
        DesktopCabinet::StopDefault();
    }
    // Frames with a little wall time for the coin thread, which counts coins
    // on its own clock; false when `done` never holds.
    bool waitFor(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A key of the desk's cabinet, held until the cabinet input shows it
    // (the bus runs on its own thread) and then released the same way.
    void cabinetKey(SDLKey k) {
        ArcadeInput* in = GetArcadeInput();
        const int coins = in->coinCounter;
        auto seen = [in, k, coins] { return k == SDLK_5 ? in->coinCounter != coins : (in->buttons & 0x10) != 0; };
        pushKey(k, true);
        EXPECT_TRUE(waitFor(seen, 1000)) << "key " << k << " not seen";
        pushKey(k, false);
        EXPECT_TRUE(waitFor([in] { return (in->buttons & 0x10) == 0; }, 1000));
        for (int i = 0; i < 2; ++i) frame();
    }
    // A picture of the shown blink phase of the coin overlay.
    vek::Bitmap shot(const std::string& name) {
        SceneCoin* coin = SceneCoin::GetInstance();
        if (coin) waitFor([coin] { return coin->BlinkShown(); });
        screenshot(name);
        vek::Bitmap b;
        b.load(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_" + name + ".png");
        return b;
    }
    // Pixels of a picture rectangle with a channel above `level`.
    static int lit(const vek::Bitmap& b, int x0, int y0, int x1, int y1, int level = 60) {
        int n = 0;
        for (int y = y0; y < y1 && y < static_cast<int>(b.getHeight()); ++y)
            for (int x = x0; x < x1 && x < static_cast<int>(b.getWidth()); ++x)
                n += std::max({b(x, y).r, b(x, y).g, b(x, y).b}) > level;
        return n;
    }
    // The credit display's corner of the picture (656, 560 of the arcade space),
    // text brighter than the title's 3D backdrop ever is (its lit boxes stay
    // below 150 in every channel).
    static int creditArea(const vek::Bitmap& b) { return lit(b, 520, 440, 636, 476, 160); }
    // The part of it right of the credit digit, where a coin fraction shows.
    static int fractionArea(const vek::Bitmap& b) { return lit(b, 600, 440, 636, 476, 160); }
};

TEST_F(ArcadeScreensTest, LogoTitleCreditsPlayPracticeEndAndCabinetFault) {
    DesktopCabinet* cabinet = DesktopCabinet::Instance();
    ASSERT_NE(cabinet, nullptr);
    SceneCorplogo* logo = SceneCorplogo::GetInstance();
    SceneCoin* coin = SceneCoin::GetInstance();
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(coin, nullptr);
    settings->coinsPerGroup = 3;
    settings->creditsPerGroup = 1;
    settings->course = 0;   // practice

    // The logo plays with the overlay hidden until "SUCCESS".
    ASSERT_TRUE(waitFor([logo] { return logo->State() == 2; }));
    for (int i = 0; i < 60; ++i) frame();
    const vek::Bitmap logoShot = shot("arcade_1_logo");
    EXPECT_TRUE(coin->CreditsHidden());
    EXPECT_TRUE(coin->MessageHidden());
    EXPECT_GT(lit(logoShot, 100, 180, 540, 300), 500) << "no logo";
    EXPECT_EQ(creditArea(logoShot), 0);
    const float success = static_cast<float>(logo->SuccessFrame());
    ASSERT_TRUE(waitFor([logo, success] { return logo->Instance() && logo->Instance()->Frame() >= success; }));
    frame();
    EXPECT_FALSE(coin->CreditsHidden());
    EXPECT_TRUE(coin->MessageHidden());

    // Without a credit the logo plays to its end; then the title with the
    // centre message and "CREDIT 0".
    ASSERT_TRUE(waitFor([] { return TitlePanel::current() != nullptr; }, 400));
    // The closed logo shows every part of the overlay as it goes.
    EXPECT_TRUE(waitFor([coin] { return !coin->MessageHidden() && !coin->InfoHidden(); }, 10));
    EXPECT_EQ(SceneCorplogo::GetInstance(), nullptr);
    const vek::Bitmap credit0 = shot("arcade_2_title_credit0");
    EXPECT_GT(creditArea(credit0), 50);
    EXPECT_GT(lit(credit0, 240, 260, 480, 310), 50) << "no centre message";
    // The hidden phase blanks both.
    ASSERT_TRUE(waitFor([coin] { return !coin->BlinkShown(); }));
    screenshot("arcade_2b_title_blink_off");
    vek::Bitmap off;
    off.load(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_arcade_2b_title_blink_off.png");
    EXPECT_EQ(creditArea(off), 0);

    // COIN=3: two coins show "0 2/3", the third a credit.
    cabinetKey(SDLK_5);
    cabinetKey(SDLK_5);
    ASSERT_TRUE(waitFor([] { return GetCreditState()->GetTotalCoins() == 2; }));
    const vek::Bitmap twoThirds = shot("arcade_3_two_of_three");
    SceneCoin::CreditDigits d = SceneCoin::ReadCreditDigits();
    EXPECT_EQ(0, d.credits);
    EXPECT_EQ(2, d.remainder);
    EXPECT_EQ(fractionArea(credit0), 0);
    EXPECT_GT(fractionArea(twoThirds), 10) << "the fraction beside the digit";
    cabinetKey(SDLK_5);
    ASSERT_TRUE(waitFor([] { return GetCreditState()->GetCredits() == 1; }));
    const vek::Bitmap credit1 = shot("arcade_4_credit1");
    EXPECT_GT(creditArea(credit1), 50);
    EXPECT_EQ(fractionArea(credit1), 0) << "the group is paid";

    // Start, a quick tap (down and up before the next frame): a play with the
    // head-up display's eight digits.
    pushKey(SDLK_1, true);
    pushKey(SDLK_1, false);
    // Mode select decides by its two timers.
    ASSERT_TRUE(waitFor([] { return GamePanel::current() != nullptr && GamePanel::current()->getGame(); }, 5000));
    EXPECT_TRUE(IsPlayInProgress());
    for (int i = 0; i < 30; ++i) frame();
    const vek::Bitmap hud = shot("arcade_6_play_hud");
    EXPECT_GT(lit(hud, 60, 10, 150, 36), 80) << "no score digits";
    EXPECT_GT(creditArea(hud), 50) << "during a play the credit display stays on";
    EXPECT_EQ(SceneCoin::ReadCreditDigits().credits, 0);
    EXPECT_EQ(fractionArea(hud), 0) << "CREDIT 0";
    ASSERT_NE(SceneGameSub::PlayPart::Instance(), nullptr);

    // The practice course's end scene: the practice-end form, the HUD fading.
    AllClearRequest practice;
    ASSERT_NE(SceneAllClear::Create(kgui::View::getRoot(), practice), nullptr);
    SceneGameSub::PlayPart::Instance()->FadeOutHud();
    for (int i = 0; i < 80; ++i) frame();
    const vek::Bitmap end = shot("arcade_7_practice_end");
    EXPECT_FLOAT_EQ(0, SceneGameSub::PlayPart::Instance()->hudAlpha);
    EXPECT_EQ(lit(end, 60, 10, 150, 36), 0) << "the HUD is gone";
    EXPECT_GT(lit(end, 200, 60, 440, 100), 100) << "no title logo";
    ASSERT_TRUE(waitFor([] { return SceneAllClear::GetInstance() == nullptr; }, 400));

    // The cabinet I/O fails: a blank screen with the message, the game paused,
    // the buttons blocked; coins afterwards change nothing.
    Game* game = GamePanel::current() ? GamePanel::current()->getGame() : nullptr;
    ASSERT_NE(game, nullptr);
    cabinet->Registers().setBoardStatus(0, false);
    ASSERT_TRUE(waitFor([coin] { return coin->GetErrorKind() == SceneCoin::kIOError; }));
    frame();
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(GetArcadeInput()->testBlocked);
    const int coins = coin->ErrorCoins();
    EXPECT_EQ(0, coins);   // three coins in, one group paid
    // The message shows 30 frames, hides 30.
    ASSERT_TRUE(waitFor([coin] { return coin->ErrorFrames() >= 60 && (coin->ErrorFrames() / 30) % 2 == 0; }));
    screenshot("arcade_8_io_error");
    vek::Bitmap fault;
    fault.load(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_arcade_8_io_error.png");
    EXPECT_EQ(lit(fault, 0, 0, 640, 200), 0) << "the screen is not blank";
    EXPECT_GT(lit(fault, 160, 220, 480, 260), 100) << "no I/O error message";
    EXPECT_EQ(creditArea(fault), 0);
    cabinet->Registers().setBoardStatus(0, true);
    pushKey(SDLK_5, true);
    for (int i = 0; i < 10; ++i) frame();
    pushKey(SDLK_5, false);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(SceneCoin::kIOError, coin->GetErrorKind());
    EXPECT_EQ(coins, coin->ErrorCoins());
}

// Free play, set before the coin thread starts (it reads the settings).
TEST_F(ArcadeScreensTest, FreePlayShowsOnTheCreditDisplay) {
    settings->coinsPerGroup = 0;
    settings->creditsPerGroup = 0;
    ASSERT_TRUE(waitFor([] { return TitlePanel::current() != nullptr; }, 3000));
    const vek::Bitmap free = shot("arcade_5_freeplay");
    EXPECT_TRUE(SceneCoin::ReadCreditDigits().freePlay);
    EXPECT_GT(creditArea(free), 50);
}

} // namespace
} // namespace screenstest
