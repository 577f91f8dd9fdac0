#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/net/orbsys_message_manager.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"
#include "tests/arcade/io/jvs_fixture.h"

namespace {

class CoinOverlayTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        ScreenHost& h = GetScreenHost();
        h.gameExists = [this] { return gameExists; };
        h.gameIsLive = [this] { return gameLive; };
        h.pauseGame = [this](bool on) { pauses += on, resumes += !on; };
        h.muteSound = [this] { ++mutes; };
        h.unmuteSound = [this] { ++unmutes; };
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
    int pauses = 0, mutes = 0, unmutes = 0, resumes = 0;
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

int logLines(const std::string& what) {
    std::ifstream in(GetLogSystem()->FileName(), std::ios::binary);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) n += l.find(what) != std::string::npos;
    return n;
}

// The error lasts while the I/O is closed; once it answers again (its bus
// starts again by itself) the screen, sound, buttons and service link return.
TEST_F(CoinOverlayTest, ClosedIOBlanksPausesMutesAndBlocksUntilItAnswersAgain) {
    GetLogSystem() = new LogSystem();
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

    EXPECT_EQ(1, logLines("I/O ERROR"));

    // Still closed: more coins change nothing on screen.
    io.coinCounter = 9;
    for (int i = 0; i < 5; ++i) coin->update();
    EXPECT_EQ(SceneCoin::kIOError, coin->GetErrorKind());
    EXPECT_EQ(4, coin->ErrorCoins());
    EXPECT_EQ(6, coin->ErrorFrames());
    EXPECT_EQ(6, pauses);   // every frame while a Game exists
    EXPECT_EQ(1, mutes);
    EXPECT_EQ(0, unmutes);

    io.status = 0;  // answering again (the first status exchange)
    coin->update();
    EXPECT_EQ(SceneCoin::kNoError, coin->GetErrorKind());
    EXPECT_EQ(SceneCoin::kNoError, GetCoinOverlayErrorKind());
    EXPECT_FALSE(GetArcadeInput()->testBlocked);
    EXPECT_EQ(1, unmutes);
    EXPECT_EQ(1, resumes);
    EXPECT_EQ(6, pauses);
    if (OrbsysMessageManager* m = OrbsysMessageManager::Instance()) {
        EXPECT_FALSE(m->IsClosing());
    }
    io.status = 1;
    for (int i = 0; i < 3; ++i) coin->update();
    EXPECT_EQ(SceneCoin::kNoError, coin->GetErrorKind());
    EXPECT_EQ(1, unmutes);
    EXPECT_EQ(1, logLines("I/O READY"));
    EXPECT_EQ(1, logLines("I/O ERROR"));

    // A coin fault found as the I/O returns follows as its own error.
    io.status = -1;
    coin->update();
    io.status = 1;
    io.coinCondition = 1;
    coin->update();
    EXPECT_EQ(SceneCoin::kCoinError, coin->GetErrorKind());
    EXPECT_FALSE(GetArcadeInput()->testBlocked);
    EXPECT_EQ(2, logLines("I/O ERROR"));
}

// The cabinet I/O object on the bus and a register file: a node that stops
// answering turns the status to -1 and the overlay to its error; once the
// node answers again the bus starts again by itself, the status is ready
// and the error screen goes.
TEST_F(CoinOverlayTest, BusNodeThatStopsAndComesBack) {
    GetLogSystem() = new LogSystem();
    FastClock clock;
    zelbaio::RegisterFile regs;
    regs.setBoardStatus(0, true);
    zelbaio::InstallRegisterFile(&regs);
    jvssim::JvsSim sim({jvssim::NodeKind::Reader}, &clock);
    ASSERT_TRUE(sim.start());
    platform::setSerialPortOverride("COM2", sim.devicePath(), sim.linesPath());
    JvsSetClock(&clock);
    IOrbIO* real = CreateOrbIO("COM2", 0);
    ASSERT_EQ(real->Open(), 0);
    GetCabinetIOLink().io = real;
    // Frames until the test holds (a budget that only catches hangs); each
    // after the bus answered the last one.
    auto frames = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (JvsBusTest::waitState([](int s) { return s == JVS_STATE_DONE || s < 0; }) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            coin->update();
        }
        return done();
    };
    auto resets = [&] {
        int n = 0;
        for (const jvssim::LogEntry& e : sim.log())
            n += e.kind == jvssim::LogEntry::Packet && e.address == 0xFF && e.data[0] == 0xF0;
        return n;
    };
    ASSERT_TRUE(frames([&] { return real->GetStatus() == 1; }));
    EXPECT_EQ(SceneCoin::kNoError, coin->GetErrorKind());

    sim.injectFault(jvssim::Fault::Silence, 1 << 30);
    EXPECT_TRUE(frames([&] { return coin->GetErrorKind() == SceneCoin::kIOError; }));
    EXPECT_EQ(-1, real->GetStatus());
    EXPECT_EQ(1, GetArcadeInput()->ioClosed.load());
    // Gone for a while: attempt after attempt, the error stays.
    const int before = resets();
    EXPECT_TRUE(frames([&] {
        EXPECT_EQ(SceneCoin::kIOError, coin->GetErrorKind());
        return resets() >= before + 2;
    }));

    sim.clearFaults();
    EXPECT_TRUE(frames([&] { return coin->GetErrorKind() == SceneCoin::kNoError; }));
    EXPECT_TRUE(frames([&] { return real->GetStatus() == 1; }));
    EXPECT_FALSE(GetArcadeInput()->testBlocked);
    EXPECT_EQ(1, logLines("I/O ERROR"));
    EXPECT_EQ(1, logLines("I/O READY"));

    GetCabinetIOLink().io = &io;
    real->Release();
    JvsSetClock(nullptr);
    sim.stop();
    platform::setSerialPortOverride("COM2", "");
    zelbaio::InstallRegisterFile(nullptr);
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
