#include <gtest/gtest.h>

#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/net/orbsys_message_manager.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"

namespace {

class CoinOverlayTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        ScreenHost& h = GetScreenHost();
        h.gameExists = [this] { return gameExists; };
        h.gameIsLive = [this] { return gameLive; };
        h.pauseGame = [this](bool on) { pauses += on; };
        h.muteSound = [this] { ++mutes; };
        coin = SceneCoin::Create(nullptr);
        ASSERT_NE(nullptr, coin);
    }
    void TearDown() override {
        coin->release();
        GetScreenHost() = ScreenHost();
        SetCoinOverlayErrorKind(0);
        FrontEndTest::TearDown();
    }

    SceneCoin* coin = nullptr;
    bool gameExists = false, gameLive = false;
    int pauses = 0, mutes = 0;
};

TEST_F(CoinOverlayTest, StartsHiddenAndBlinksSixtyOnFortyOff) {
    EXPECT_EQ(coin, SceneCoin::GetInstance());
    EXPECT_TRUE(coin->MessageHidden() && coin->CreditsHidden() && coin->StatusHidden() && coin->InfoHidden());
    std::vector<int> flips;
    bool shown = coin->BlinkShown();
    for (int f = 1; f <= 200; ++f) {
        coin->update();
        if (coin->BlinkShown() != shown) flips.push_back(f), shown = coin->BlinkShown();
    }
    EXPECT_EQ((std::vector<int>{60, 100, 160, 200}), flips);
}

TEST_F(CoinOverlayTest, CreditDigitsWithCoinsShortOfAGroup) {
    coinGroups(3, 1);
    io.coinCounter = 2;
    frame();
    SceneCoin::CreditDigits d = SceneCoin::ReadCreditDigits();
    EXPECT_FALSE(d.freePlay);
    EXPECT_EQ(0, d.credits);
    EXPECT_EQ(2, d.remainder);
    EXPECT_EQ(3, d.group);
    io.coinCounter = 3;
    frame();
    frame();
    d = SceneCoin::ReadCreditDigits();
    EXPECT_EQ(1, d.credits);
    EXPECT_EQ(0, d.remainder);
    GetCreditState()->AddCredits(20);
    EXPECT_EQ(9, SceneCoin::ReadCreditDigits().credits);
}

TEST_F(CoinOverlayTest, NoGroupSizeShowsNoFraction) {
    coinGroups(0, 1);   // not free play (CREDIT is set), no coin group
    io.coinCounter = 2;
    frame();
    const SceneCoin::CreditDigits d = SceneCoin::ReadCreditDigits();
    EXPECT_FALSE(d.freePlay);
    EXPECT_EQ(0, d.remainder);
}

TEST_F(CoinOverlayTest, FreePlay) {
    coinGroups(0, 0);
    EXPECT_TRUE(SceneCoin::ReadCreditDigits().freePlay);
}

TEST_F(CoinOverlayTest, ClosedIOBlanksPausesMutesAndBlocksForGood) {
    coinGroups(1, 1);
    io.coinCounter = 4;
    frame();
    gameExists = true;
    coin->update();
    EXPECT_EQ(SceneCoin::kNoError, coin->GetErrorKind());
    EXPECT_EQ(0, pauses);

    io.status = -1;
    coin->update();
    EXPECT_EQ(SceneCoin::kIOError, coin->GetErrorKind());
    EXPECT_EQ(SceneCoin::kIOError, GetCoinOverlayErrorKind());
    EXPECT_EQ(4, coin->ErrorCoins());
    EXPECT_TRUE(GetArcadeInput()->testBlocked);
    EXPECT_EQ(1, mutes);
    EXPECT_EQ(1, pauses);
    if (OrbsysMessageManager* m = OrbsysMessageManager::Instance()) {
        EXPECT_TRUE(m->IsClosing());
    }

    // The I/O back and more coins change nothing: the error lasts.
    io.status = 1;
    io.coinCounter = 9;
    for (int i = 0; i < 5; ++i) coin->update();
    EXPECT_EQ(SceneCoin::kIOError, coin->GetErrorKind());
    EXPECT_EQ(4, coin->ErrorCoins());
    EXPECT_EQ(6, coin->ErrorFrames());
    EXPECT_EQ(6, pauses);   // every frame while a Game exists
    EXPECT_EQ(1, mutes);
}

TEST_F(CoinOverlayTest, CoinMechanismFaultBlocksButtonsButNotTheTestSwitch) {
    io.coinCondition = 1;
    coin->update();
    EXPECT_EQ(SceneCoin::kCoinError, coin->GetErrorKind());
    EXPECT_TRUE(GetArcadeInput()->inputBlocked);
    EXPECT_FALSE(GetArcadeInput()->testBlocked);
    EXPECT_EQ(0, pauses);   // no Game
}

TEST_F(CoinOverlayTest, PlayInProgressFromTheStartPressOrALiveGame) {
    EXPECT_FALSE(IsPlayInProgress());
    SetPlayStarted(true);
    EXPECT_TRUE(IsPlayInProgress());
    SetPlayStarted(false);
    gameExists = true;
    EXPECT_FALSE(IsPlayInProgress());   // a replay is the attract demo
    gameLive = true;
    EXPECT_TRUE(IsPlayInProgress());
    // A new overlay clears the flag.
    SetPlayStarted(true);
    SceneCoin* other = SceneCoin::Create(nullptr);
    EXPECT_FALSE(IsPlayStarted());
    other->release();
}

TEST_F(CoinOverlayTest, UploadNoticeOnlyDuringAPlay) {
    ArcadeSystem* sys = GetArcadeSystem();
    sys->rankingState = 1;
    coin->update();
    EXPECT_EQ(SceneCoin::kInfoNone, coin->InfoModeValue());
    SetPlayStarted(true);
    coin->update();
    EXPECT_EQ(SceneCoin::kUploading, coin->InfoModeValue());
    sys->rankingState = 2;
    coin->update();
    EXPECT_EQ(SceneCoin::kUploadOk, coin->InfoModeValue());
    sys->rankingState = -1;
    coin->update();
    EXPECT_EQ(SceneCoin::kUploadNg, coin->InfoModeValue());
    // The info alpha rises only while the info part is shown.
    EXPECT_FLOAT_EQ(0, coin->InfoAlpha());
    coin->SetInfoHidden(false);
    coin->update();
    EXPECT_GT(coin->InfoAlpha(), 0);
    // After the play the notice goes.
    SetPlayStarted(false);
    coin->update();
    EXPECT_EQ(SceneCoin::kInfoNone, coin->InfoModeValue());
}

} // namespace

namespace {

TEST(MaintenanceCountdown, FiveMinutesCountDownAndANewValueRestarts) {
    MaintenanceCountdown c;
    EXPECT_EQ(5, c.Step(5));
    c.Reset();   // the notice's first frame from none resets the count
    EXPECT_EQ(5, c.Step(5));
    int shown = 0;
    for (int f = 1; f <= 3600; ++f) shown = c.Step(5);
    EXPECT_EQ(4, shown);
    for (int f = 0; f < 3599; ++f) shown = c.Step(5);
    EXPECT_EQ(4, shown);
    EXPECT_EQ(3, c.Step(5));
    EXPECT_EQ(2, c.Step(2));   // a new value from the service
    for (int f = 0; f < 7200; ++f) shown = c.Step(2);
    EXPECT_EQ(0, shown);
    EXPECT_EQ(0, c.Step(2));   // stays 0 below zero
}

} // namespace
