/*
 * Drives coins, credits and buttons through a fake board. The tests set the fake's counter and
 * switch words, frame() polls them into the shared input record and runs one coin pass, and the
 * credit state then shows the result. Payments go the other way, from TakeCredit through polling
 * to the board, where the fake notes each decrease, so they are looked for only after a further
 * frame(). Two tests run the coin pass on a second thread.
 */
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/arcade/frontend/bookkeeping/fixture.h"

namespace {

// Counts lines that contain the text, each once however often it occurs in them. A file that
// cannot be opened gives 0.
int lines(const std::string& file, const std::string& what) {
    std::ifstream in(file, std::ios::binary);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) n += l.find(what) != std::string::npos;
    return n;
}

} // namespace

// Coins become credits by the groups; a start takes one and pays its coins back.
TEST_F(FrontEndTest, CoinsCreditsAndPaymentFollowTheGroups) {
    struct Case {
        int coinsPerGroup, creditsPerGroup, coins;
        int credits;           // after the coins
        int starts;
        std::vector<int> paid; // decreases sent to the I/O
    } cases[] = {
        {2, 1, 1, 0, 0, {}},
        {2, 1, 2, 1, 1, {2}},
        {1, 3, 1, 3, 3, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coinsPerGroup) + "/" + std::to_string(c.creditsPerGroup));
        CreditState::Destroy();
        CreditState::Create();
        // Assigning in place resets the counters but keeps the object's address, so the cabinet
        // link still points at this fake.
        io = FakeIO();
        // INSERT COIN lines of an earlier case must not be counted again. The name is copied
        // before the delete, and the file goes after it because the log writes its END line when
        // it is destroyed.
        if (LogSystem* old = GetLogSystem()) {
            const std::string name = old->FileName();
            delete old;
            std::remove(name.c_str());
        }
        GetLogSystem() = new LogSystem();
        coinGroups(c.coinsPerGroup, c.creditsPerGroup);
        frame();
        for (int i = 0; i < c.coins; ++i) {
            ++io.coinCounter;
            frame();
        }
        CreditState* cs = GetCreditState();
        EXPECT_EQ(cs->GetCredits(), c.credits);
        EXPECT_EQ(lines(GetLogSystem()->FileName(), "INSERT COIN"), c.coins);
        for (int i = 0; i < c.starts; ++i) {
            ASSERT_TRUE(cs->CanStart());
            cs->TakeCredit();
            frame();
            // AddCoinCounter of the fake only records the decrease, so the test lowers the counter
            // itself. The next frame then shows that a falling counter is not taken for new coins.
            io.coinCounter -= io.added.empty() ? 0 : io.added.back();   // the board pays down
            frame();
        }
        EXPECT_FALSE(cs->CanStart());
        EXPECT_EQ(io.added, c.paid);
        EXPECT_EQ(lines(GetLogSystem()->FileName(), "INSERT COIN"), c.coins) << "paying down logs nothing";
        EXPECT_EQ(cs->GetCredits(), 0);
    }
}

// A pass turns at most one group into credits: with one coin a credit, a counter of 3 gives 1,
// then 2, then 3, and the fourth pass adds nothing.
TEST_F(FrontEndTest, ThreeCoinsInOnePassMakeOneCreditAPass) {
    coinGroups(1, 1);
    io.coinCounter = 3;
    frame();
    EXPECT_EQ(GetCreditState()->GetCredits(), 1);
    frame();
    EXPECT_EQ(GetCreditState()->GetCredits(), 2);
    frame();
    frame();
    EXPECT_EQ(GetCreditState()->GetCredits(), 3);
}

// One real coin and one service coin make the two that a credit costs. On payment the service coin
// is used up first, so the board is asked for 2 - 1 = 1.
TEST_F(FrontEndTest, ServiceCoinsCountOncePerPressAndPayFirst) {
    coinGroups(2, 1);
    io.coinCounter = 1;
    frame();
    io.words[0] = 0x4000;   // service switch held over two frames: one coin
    frame();
    frame();
    io.words[0] = 0;
    frame();
    CreditState* cs = GetCreditState();
    EXPECT_EQ(cs->GetServiceCoins(), 1);
    EXPECT_EQ(cs->GetCredits(), 1);
    cs->TakeCredit();
    frame();
    EXPECT_EQ(cs->GetServiceCoins(), 0);
    EXPECT_EQ(io.added, std::vector<int>{1}) << "the service coin covers one of the two";
}

// Decreases add up while the board is busy: two plays at one coin each go out as a single decrease
// of 2 once the state is 0 again.
TEST_F(FrontEndTest, CreditsPaidWhileTheBoardIsBusyAreAllSent) {
    coinGroups(1, 1);
    io.coinCounter = 2;
    frame();
    frame();
    ASSERT_EQ(GetCreditState()->GetCredits(), 2);
    io.counterState = 1;   // the board has not finished an earlier decrease
    GetCreditState()->TakeCredit();
    frame();
    GetCreditState()->TakeCredit();
    frame();
    EXPECT_TRUE(io.added.empty());
    io.counterState = 0;
    frame();
    EXPECT_EQ(io.added, std::vector<int>{2});
}

// Groups of 0 and 0 mean free play: the credit count reads -1, HasCredit is true throughout, and
// CanStart waits for the start bit 0x8000. Taking a credit sends no decrease.
TEST_F(FrontEndTest, FreePlayCountsNothingAndStartsOnTheStartButton) {
    coinGroups(0, 0);
    io.coinCounter = 5;
    frame();
    frame();
    CreditState* cs = GetCreditState();
    EXPECT_EQ(cs->GetCredits(), -1);
    EXPECT_TRUE(cs->HasCredit());
    EXPECT_FALSE(cs->CanStart());
    io.words[0] = 0x8000;
    frame();
    EXPECT_TRUE(cs->CanStart());
    cs->TakeCredit();
    frame();
    EXPECT_TRUE(io.added.empty());
}

// The fake still holds coins and a pressed button, but with the link's pointer null neither gets
// into the input record.
TEST_F(FrontEndTest, WithoutCabinetIONothingIsSeen) {
    coinGroups(1, 1);
    GetCabinetIOLink().io = nullptr;
    io.coinCounter = 4;
    io.words[0] = 0x8000;
    frame();
    frame();
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    EXPECT_EQ(GetArcadeInput()->buttons, 0u);
}

TEST_F(FrontEndTest, ButtonsSwitchesAndBlocks) {
    io.words[0] = 0x2000 | 0x0400 | 0x8000 | 0x0200 | 0x0010;
    io.switch0 = 0x80;
    frame();
    ArcadeInput& in = *GetArcadeInput();
    EXPECT_EQ(in.buttons, 0x1u | 0x8u | 0x10u | 0x20u | 0x400u);
    EXPECT_TRUE(in.testSwitch);
    SetArcadeMode(true);
    // In arcade mode the menu sees only part of the word: 0x20 and 0x400 are dropped from what was
    // polled.
    EXPECT_EQ(ReadMenuButtons(), 0x01u | 0x08u | 0x10u);
    SetArcadeMode(false);
    // Outside arcade mode the buttons come from the pad, cut to the low six bits: 0x7f becomes
    // 0x3f.
    frame(0x3f | 0x40);
    EXPECT_EQ(ReadMenuButtons(), 0x3fu);
    // The fake's switches are still down, so the zeros come from the block alone.
    in.testBlocked = true;
    frame();
    EXPECT_EQ(in.buttons, 0u);
    EXPECT_FALSE(in.testSwitch);
    io.status = -1;
    frame();
    EXPECT_EQ(in.ioClosed, 1);
}

// Counts up from 0 while held and down from -1 while released, so 0 marks the frame of the press
// and -1 that of the release. It stops at 9999 and -9999 and cannot wrap.
TEST_F(FrontEndTest, HoldCountersCountPressAndRelease) {
    const struct { bool held; int16_t expect; } steps[] = {
        {true, 0}, {true, 1}, {true, 2}, {false, -1}, {false, -2}, {true, 0},
    };
    int16_t c = -1;
    for (const auto& s : steps) {
        c = StepHoldCounter(c, s.held);
        EXPECT_EQ(c, s.expect);
    }
    EXPECT_EQ(StepHoldCounter(9999, true), 9999);
    EXPECT_EQ(StepHoldCounter(-9999, false), -9999);
}

TEST_F(FrontEndTest, UserSelectExitNeedsStartAndButtonHeldWithoutCoinsOrPlay) {
    coinGroups(1, 1);
    TestModeLauncher launcher;
    settings->userSelectEnable = true;
    io.words[0] = 0x8000;
    // The first frame leaves the hold counters at 0, which is too fresh to count as held; the
    // second brings them to 1 and the exit is allowed.
    frame(0x10);
    EXPECT_FALSE(CheckUserExit(launcher)) << "pressed in this frame";
    frame(0x10);
    EXPECT_TRUE(CheckUserExit(launcher));
    GetArcadeSystem()->SetPlaying(true);
    EXPECT_FALSE(CheckUserExit(launcher));
    GetArcadeSystem()->SetPlaying(false);
    io.coinCounter = 1;
    frame(0x10);
    EXPECT_FALSE(CheckUserExit(launcher));
    settings->userSelectEnable = false;
    io.coinCounter = 0;
    frame(0x10);
    EXPECT_FALSE(CheckUserExit(launcher));
}

// The coin thread itself: a coin arrives while it runs, with a sound.
TEST_F(FrontEndTest, CoinThreadTurnsCoinsIntoCreditsAndSounds) {
    coinGroups(1, 2);
    std::atomic<int> sounds{0};
    CreditState::SetCoinSound([&] { ++sounds; });
    GetCreditState()->StartCoinThread();
    io.coinCounter = 1;
    PollCabinetIO(*GetArcadeInput());
    // The running thread makes the coin passes here, so the test polls once and waits, for about
    // two seconds at most (400 times 5 ms).
    for (int i = 0; i < 400 && GetCreditState()->GetCredits() < 2; ++i) usleep(5000);
    EXPECT_EQ(GetCreditState()->GetCredits(), 2);
    CreditState::Destroy();   // joins the thread
    // The callback refers to a local variable, so it is removed before that goes, and after the
    // join so that the thread cannot be calling it.
    CreditState::SetCoinSound(nullptr);
    EXPECT_EQ(sounds.load(), 1);
    CreditState::Create();
}

// Service coins counted by the coin thread while plays are paid: every coin is
// either still counted or went into a payment.
TEST_F(FrontEndTest, ServiceCoinsAddedWhilePlaysArePaidAreNeverLost) {
    coinGroups(2, 1);
    CreditState* cs = GetCreditState();
    ArcadeInput* in = GetArcadeInput();
    const int presses = 100000, plays = 100000;
    std::thread coins([&] {
        for (int i = 0; i < presses; ++i) {
            in->serviceSwitch = true;
            cs->CoinPass();
            in->serviceSwitch = false;
            cs->CoinPass();
        }
    });
    // No polling runs meanwhile, so coinDecrease keeps the whole sum owed to the board. A play
    // costs 2 coins and what service coins did not cover lands there: if it ends at 130000, then
    // 200000 - 130000 = 70000 came from service coins and 30000 must still be counted.
    for (int i = 0; i < plays; ++i) cs->PayForPlay();
    coins.join();
    std::lock_guard<std::mutex> l(in->lock);
    const int fromService = plays * 2 - in->coinDecrease;
    EXPECT_EQ(cs->GetServiceCoins() + fromService, presses);
}
